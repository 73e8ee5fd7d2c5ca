#include "league/busy_flag.h"

#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <random>
#include <string>
#include <string_view>
#include <utility>

#include "league/busy_wait.h"
#include "league/failure.h"
#include "league/league_files.h"
#include "os/unique_fd.h"
#include "platform/failures.h"

namespace zq::league {

namespace {

namespace fs = std::filesystem;

// The moment the system started, in seconds since 1970: a flag older than that was
// left by a process of an earlier boot, whatever PID it names.
std::int64_t BootTime() {
  timespec now{};
  timespec up{};
  ::clock_gettime(CLOCK_REALTIME, &now);
  ::clock_gettime(CLOCK_BOOTTIME, &up);
  return static_cast<std::int64_t>(now.tv_sec) - static_cast<std::int64_t>(up.tv_sec);
}

std::string RandomName() {
  std::random_device random;
  static constexpr char kHex[] = "0123456789abcdef";
  std::string name;
  for (int i = 0; i < 12; ++i) name += kHex[random() & 15];
  return name;
}

enum class Holder { kThisOne, kAnother, kUnknown };

// Whether the flag at `path` is the file `inode` and holds `content`; kUnknown when that
// could not be read.
Holder HolderOf(const fs::path& path, ino_t inode, std::string_view content) {
  UniqueFd fd(RetryOnInterrupt(
      [&] { return ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC); }));
  if (!fd.Valid()) return errno == ENOENT ? Holder::kAnother : Holder::kUnknown;
  struct stat info {};
  if (::fstat(fd.Get(), &info) != 0) return Holder::kUnknown;
  if (info.st_ino != inode) return Holder::kAnother;
  char text[64] = {};
  const ssize_t got = RetryOnInterrupt([&] { return ::read(fd.Get(), text, sizeof text - 1); });
  if (got < 0) return Holder::kUnknown;
  return std::string_view(text, static_cast<std::size_t>(got)) == content ? Holder::kThisOne
                                                                          : Holder::kAnother;
}

bool HoldsFlag(const fs::path& path, ino_t inode, std::string_view content) {
  return HolderOf(path, inode, content) == Holder::kThisOne;
}

// Moves a flag left by a dead process out of the way, under a lock that other zqleagues
// taking over a flag in that directory wait for. What was moved is checked (the same
// file, with the same bytes): a flag that binkd removed and another process made anew
// meanwhile goes back. True when the name is free to try again.
bool ClearDeadFlag(const fs::path& path) {
  // Takeovers in one directory are made one at a time (a lock on the directory itself):
  // a zqleague that read the dead flag a moment ago must not move the flag that another
  // has made since.
  const fs::path parent = path.has_parent_path() ? path.parent_path() : fs::path(".");
  UniqueFd directory(
      RetryOnInterrupt([&] { return ::open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); }));
  if (!directory.Valid() ||
      RetryOnInterrupt([&] { return ::flock(directory.Get(), LOCK_EX); }) != 0) {
    return false;
  }
  UniqueFd fd(RetryOnInterrupt(
      [&] { return ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC); }));
  if (!fd.Valid()) return errno == ENOENT;
  struct stat info {};
  if (::fstat(fd.Get(), &info) != 0 || !S_ISREG(info.st_mode)) return false;
  char text[64] = {};
  const ssize_t got = RetryOnInterrupt([&] { return ::read(fd.Get(), text, sizeof text - 1); });
  long pid = 0;
  for (ssize_t i = 0; i < got; ++i) {
    if (text[i] >= '0' && text[i] <= '9') {
      pid = std::strtol(text + i, nullptr, 10);
      break;
    }
    if (text[i] != ' ' && text[i] != '\t') break;
  }
  // EPERM is a live process of another user (binkd as ftn): only ESRCH means gone. A
  // flag that names no process is one its maker has not written yet, unless it has
  // stood so for longer than any maker takes: then its maker died in between.
  const bool dead =
      pid > 0 && pid <= 4194304 && ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
  const std::int64_t now = static_cast<std::int64_t>(std::time(nullptr));
  const bool abandoned = pid == 0 && info.st_mtime < now - kBusyWait.count();
  if (!dead && !abandoned && info.st_mtime >= BootTime()) return false;
  const fs::path aside = path.string() + "." + RandomName() + ".dead";
  if (::rename(path.c_str(), aside.c_str()) != 0) return errno == ENOENT;
  // The same file (an inode number alone may be that of a new file made since) with the
  // same bytes: the dead flag itself.
  if (HoldsFlag(aside, info.st_ino, std::string_view(text, got > 0 ? got : 0))) {
    ::unlink(aside.c_str());
    return true;
  }
  // Another process had taken the name over already: its flag goes back.
  if (::renameat2(AT_FDCWD, aside.c_str(), AT_FDCWD, path.c_str(), RENAME_NOREPLACE) != 0) {
    ::unlink(aside.c_str());
  }
  return false;
}

}  // namespace

std::optional<BusyFlag> BusyFlag::Take(const fs::path& path) {
  // The flag is written whole under a name of its own and then linked to its name, which
  // fails as O_EXCL does when a flag is there: so no flag of ours is ever seen empty, and
  // a kill at any moment leaves none that names no process.
  const std::string pid = std::to_string(::getpid()) + "\n";
  const fs::path draft = path.string() + "." + std::to_string(::getpid()) + ".new";
  {
    UniqueFd fd(RetryOnInterrupt([&] {
      return ::open(draft.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
    }));
    if (!fd.Valid()) throw LeagueFailure(ErrnoText(path, "the busy flag cannot be made"));
    if (RetryOnInterrupt([&] { return ::write(fd.Get(), pid.data(), pid.size()); }) !=
        static_cast<ssize_t>(pid.size())) {
      const std::string failure = ErrnoText(path, "the busy flag cannot be written");
      ::unlink(draft.c_str());
      throw LeagueFailure(failure);
    }
  }
  struct stat info {};
  if (::stat(draft.c_str(), &info) != 0) {
    ::unlink(draft.c_str());
    throw LeagueFailure(ErrnoText(path, "the busy flag cannot be made"));
  }
  for (int attempt = 0; attempt < 3; ++attempt) {
    if (::link(draft.c_str(), path.c_str()) == 0) {
      ::unlink(draft.c_str());
      return BusyFlag(path, info.st_ino);
    }
    if (errno != EEXIST) {
      const std::string failure = ErrnoText(path, "the busy flag cannot be made");
      ::unlink(draft.c_str());
      throw LeagueFailure(failure);
    }
    if (!ClearDeadFlag(path)) break;
  }
  ::unlink(draft.c_str());
  return std::nullopt;
}

BusyFlag::BusyFlag(BusyFlag&& other) noexcept
    : path_(std::move(other.path_)), inode_(std::exchange(other.inode_, 0)) {}

BusyFlag::~BusyFlag() {
  if (inode_ == 0) return;
  // Only this process's own flag goes: never one another process holds by now. Where
  // the flag cannot be read (a failing disk), it goes all the same: a flag left behind
  // would keep binkd from the node, and another's in its place is the less likely.
  const std::string pid = std::to_string(::getpid()) + "\n";
  Holder holder = Holder::kUnknown;
  for (int attempt = 0; attempt < 3 && holder == Holder::kUnknown; ++attempt) {
    holder = HolderOf(path_, inode_, pid);
  }
  if (holder == Holder::kAnother) return;
  // A failed unlink is tried again: a flag left with this PID would keep binkd from the
  // node until the next zqleague takes it over.
  for (int attempt = 0; attempt < 3; ++attempt) {
    if (::unlink(path_.c_str()) == 0 || errno == ENOENT) return;
  }
}

}  // namespace zq::league
