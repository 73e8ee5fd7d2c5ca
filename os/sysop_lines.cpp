/*
 * Sends each of the sysop's lines to standard error, or to the system log when standard error
 * leads to the caller. The Note methods reduce a stat result to an Identity, and NotingLineOpener
 * supplies those of the lines its inner opener finds. Write compares them with error_ anew on each
 * call, so a line noted late still counts for what is written after it.
 */
#include "os/sysop_lines.h"

#include <sys/stat.h>
#include <syslog.h>

#include <algorithm>
#include <optional>

#include "os/unique_fd.h"
#include "platform/failures.h"

namespace zq {

Syslog::~Syslog() {
  if (opened_) ::closelog();
}

void Syslog::Send(std::string_view line) {
  // The log is opened by the first line sent; without one, the destructor has nothing to close.
  if (!opened_) {
    ::openlog("ZQ-3", LOG_PID, LOG_USER);
    opened_ = true;
  }
  // The ident already names the program.
  if (line.starts_with("ZQ-3: ")) line.remove_prefix(6);
  // The view need not end in a null byte, which "%s" needs. The fixed format keeps a percent sign
  // in the line from being read as a conversion.
  const std::string text(line);
  ::syslog(LOG_ERR, "%s", text.c_str());
}

void SysopLines::NoteCaller(const struct stat& info) {
  if (S_ISCHR(info.st_mode)) {
    caller_.push_back({true, info.st_rdev, 0});
  } else {
    // An inode number is unique only within its device, so both are kept.
    caller_.push_back({false, info.st_dev, info.st_ino});
  }
}

void SysopLines::NoteCallerDescriptor(int fd) {
  struct stat info {};
  if (fd >= 0 && ::fstat(fd, &info) == 0) NoteCaller(info);
}

void SysopLines::NoteCallerPath(const std::string& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) == 0) NoteCaller(info);
}

bool SysopLines::ErrorsReachCaller() const {
  struct stat info {};
  // Standard error that cannot be examined counts as not the caller's, so Write tries the
  // descriptor itself.
  if (::fstat(error_, &info) != 0) return false;
  const bool terminal = S_ISCHR(info.st_mode);
  return std::any_of(caller_.begin(), caller_.end(), [&](const Identity& line) {
    if (terminal) return line.terminal && line.device == info.st_rdev;
    return !line.terminal && line.device == info.st_dev && line.inode == info.st_ino;
  });
}

void SysopLines::Write(std::string_view line) {
  if (ErrorsReachCaller()) {
    log_.Send(line);
    return;
  }
  std::string text(line);
  text += '\n';
  std::string_view rest = text;
  while (!rest.empty()) {
    // A write may take only part: if 60 of 100 bytes go, the next round sends the other 40.
    const ssize_t put = RetryOnInterrupt([&] { return ::write(error_, rest.data(), rest.size()); });
    // Standard error gone: the line has nowhere else to go, and DPERR.LOG holds the failure.
    if (put <= 0) return;
    rest.remove_prefix(static_cast<std::size_t>(put));
  }
}

std::unique_ptr<CallerLine> NotingLineOpener::Open(std::string_view portName,
                                                   std::string_view lockedRate,
                                                   std::string_view lineFraming) {
  std::unique_ptr<CallerLine> line = inner_.Open(portName, lockedRate, lineFraming);
  NoteFound();
  return line;
}

std::unique_ptr<CallerLine> NotingLineOpener::OpenStandardIo() {
  return inner_.OpenStandardIo();
}

std::unique_ptr<CallerLine> NotingLineOpener::OpenDescriptor(int fd, bool telnet) {
  std::unique_ptr<CallerLine> line;
  try {
    line = inner_.OpenDescriptor(fd, telnet);
  } catch (const RuntimeFailure&) {
    // The failure's report must not reach the caller on it either.
    NoteFound();
    throw;
  }
  NoteFound();
  return line;
}

void NotingLineOpener::NoteFound() {
  if (inner_.Found()) lines_.NoteCaller(*inner_.Found());
}

std::unique_ptr<CallerLine> NotingLineOpener::Connect(std::string_view host, std::string_view port,
                                                      bool anyAddress, bool telnet) {
  // A connection the game makes itself is no descriptor it was handed.
  return inner_.Connect(host, port, anyAddress, telnet);
}

}  // namespace zq
