// The sysop's lines of a visit (the error trap's report, a visit log that could not be
// written, signals that cannot be watched): meant for the sysop, never for the caller. A
// BBS may give the door one terminal for standard output and standard error (WWIV's STDIO
// doors do), and then standard error is where the caller's bytes go: a line written there
// would reach the caller's screen, cut short, with the game directory's path in it. Standard
// error counts as the caller's when it is the same terminal (same device number) or the same
// file, pipe or socket (same device and inode) as the caller's line; such lines go to the
// system log instead, with the ident ZQ-3. Any other standard error gets them as always.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <string>
#include <string_view>
#include <vector>

#include "os/tty_line.h"
#include "platform/caller_line.h"

namespace zq {

// Where the sysop's lines go when standard error is the caller's.
class SystemLog {
 public:
  virtual ~SystemLog() = default;
  virtual void Send(std::string_view line) = 0;
};

// syslog(3), ident "ZQ-3", facility user, priority error.
class Syslog : public SystemLog {
 public:
  ~Syslog() override;
  void Send(std::string_view line) override;

 private:
  bool opened_ = false;
};

class SysopLines {
 public:
  explicit SysopLines(SystemLog& log, int errorDescriptor = STDERR_FILENO)
      : log_(log), error_(errorDescriptor) {}

  // The caller's bytes go to this descriptor, or to the device at this path.
  void NoteCallerDescriptor(int fd);
  void NoteCallerPath(const std::string& path);
  // What fstat or stat told of it.
  void NoteCaller(const struct stat& info);

  // Whether standard error leads where the caller's bytes go.
  bool ErrorsReachCaller() const;
  // One line, without its line end: to standard error, or to the system log where
  // standard error is the caller's.
  void Write(std::string_view line);

 private:
  struct Identity {
    bool terminal;
    dev_t device;  // st_rdev for a terminal, st_dev otherwise
    ino_t inode;   // 0 for a terminal
  };

  SystemLog& log_;
  int error_;
  std::vector<Identity> caller_;
};

// The opener of the caller's line, noting each line it opens with the sysop's lines as the
// opener found it open (an inherited descriptor also when it cannot be set up). Standard
// input and output are noted by the program itself from its start.
class NotingLineOpener : public LineOpener {
 public:
  NotingLineOpener(TtyLineOpener& inner, SysopLines& lines) : inner_(inner), lines_(lines) {}

  std::unique_ptr<CallerLine> Open(std::string_view portName, std::string_view lockedRate,
                                   std::string_view lineFraming) override;
  std::unique_ptr<CallerLine> OpenStandardIo() override;
  std::unique_ptr<CallerLine> OpenDescriptor(int fd, bool telnet) override;
  std::unique_ptr<CallerLine> Connect(std::string_view host, std::string_view port, bool anyAddress,
                                      bool telnet) override;

 private:
  void NoteFound();

  TtyLineOpener& inner_;
  SysopLines& lines_;
};

}  // namespace zq
