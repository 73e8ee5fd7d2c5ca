/*
 * Does the league's file work with POSIX calls and turns their failures into LeagueFailure.
 * Reading and appending go through OpenRegular, which refuses whatever is not a regular file.
 * ReplaceFile fills a temporary file beside the target and renames it into place, so that whoever
 * opens the name finds the old bytes or the new ones, not a mixture. The reason for a failure
 * travels in errno, so it has to be saved before any clean-up call can change it.
 */
#include "league/league_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <random>
#include <thread>

#include "league/failure.h"
#include "os/file_owner.h"

namespace zq::league {

namespace {

namespace fs = std::filesystem;

// Reads errno itself, so it must directly follow the call that failed.
[[noreturn]] void Fail(const fs::path& path, const char* doing) {
  throw LeagueFailure(ErrnoText(path, doing, errno));
}

// A close is never made again: on Linux the descriptor is gone even when close(2)
// returns EINTR, and the data have been flushed already by the fsync before it.
bool CloseChecked(UniqueFd& fd) {
  // Release gives the number up before the close, so that UniqueFd does not close it a second
  // time.
  const int result = ::close(fd.Release());
  return result == 0 || errno == EINTR;
}

// A write may take only part of the bytes: when 6 of 10 are taken, the next round offers the last
// 4. On false, errno holds the reason.
bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = RetryOnInterrupt([&] { return ::write(fd, bytes.data(), bytes.size()); });
    if (n < 0) return false;
    if (n == 0) {
      // A write that returns 0 sets no errno; this gives the caller a reason and ends a loop that
      // makes no progress.
      errno = EIO;
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

// The mode of a new file: readable by everyone (other programs read the bulletins, and
// the mailer the packets), group-writable in a shared set-group-ID directory.
mode_t NewFileMode(const fs::path& directory) {
  struct stat info {};
  if (::stat(directory.c_str(), &info) == 0 && (info.st_mode & S_ISGID) != 0 &&
      (info.st_mode & S_IWGRP) != 0) {
    return 0664;
  }
  return 0644;
}

fs::path DirectoryOf(const fs::path& path) {
  // A bare file name has an empty parent path, which could be neither examined nor opened; "."
  // stands for it.
  return path.has_parent_path() ? path.parent_path() : fs::path(".");
}

std::string TemporarySuffix() {
  std::random_device random;
  static constexpr char kHex[] = "0123456789abcdef";
  std::string suffix = ".zq";
  // Each round adds the low four bits of a random number as one digit. Should the name be taken
  // all the same, O_EXCL in ReplaceFile refuses it.
  for (int i = 0; i < 8; ++i) suffix += kHex[random() & 15];
  return suffix + ".tmp";
}

}  // namespace

std::string ErrnoText(const fs::path& path, const char* doing, int number) {
  return path.string() + ": " + doing + ": " + std::strerror(number);
}

void MakeDirectories(const fs::path& directory) {
  std::error_code error;
  fs::create_directories(directory, error);
  if (error) throw LeagueFailure(directory.string() + ": cannot be created: " + error.message());
}

UniqueFd OpenRegular(const fs::path& path, int flags, mode_t createMode) {
  // O_NONBLOCK makes the open of a FIFO return at once instead of waiting for its other end, and
  // O_NOCTTY keeps a terminal from becoming the controlling one.
  UniqueFd fd(RetryOnInterrupt(
      [&] { return ::open(path.c_str(), flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, createMode); }));
  if (!fd.Valid()) {
    const int number = errno;
    throw LeagueFailure(ErrnoText(path, "cannot be opened", number));
  }
  struct stat info {};
  // Examines the open descriptor and not the path, so the file checked is the file used, even if
  // the name changes hands in between.
  if (::fstat(fd.Get(), &info) != 0) Fail(path, "cannot be examined");
  if (!S_ISREG(info.st_mode)) throw LeagueFailure(path.string() + ": not a regular file");
  // F_SETFL sets the status flags as a whole, so they are read first and O_NONBLOCK alone is taken
  // out; O_APPEND, for one, stays.
  const int status = RetryOnInterrupt([&] { return ::fcntl(fd.Get(), F_GETFL); });
  if (status < 0 ||
      RetryOnInterrupt([&] { return ::fcntl(fd.Get(), F_SETFL, status & ~O_NONBLOCK); }) != 0) {
    Fail(path, "cannot be set to blocking reads");
  }
  return fd;
}

std::string ReadFileBytes(const fs::path& path, std::size_t limit) {
  UniqueFd fd = OpenRegular(path, O_RDONLY);
  struct stat info {};
  if (::fstat(fd.Get(), &info) != 0) Fail(path, "cannot be examined");
  // Refuses a large file before any memory is taken for it. The size is only a first guess, and
  // the loop below finds the real end.
  if (static_cast<std::uint64_t>(info.st_size) > limit) {
    throw LeagueFailure(path.string() + ": too large (more than " + std::to_string(limit) +
                        " bytes)");
  }
  std::string bytes;
  bytes.resize(static_cast<std::size_t>(info.st_size));
  std::size_t got = 0;
  for (;;) {
    // A file that grows while it is read is read on, up to the limit.
    if (got == bytes.size()) {
      if (bytes.size() > limit) {
        throw LeagueFailure(path.string() + ": too large (more than " + std::to_string(limit) +
                            " bytes)");
      }
      // A file of just the stated size fills the buffer, so room is added for one more read, whose
      // 0 proves the end.
      bytes.resize(bytes.size() + 64 * 1024);
    }
    const ssize_t n =
        RetryOnInterrupt([&] { return ::read(fd.Get(), bytes.data() + got, bytes.size() - got); });
    if (n < 0) Fail(path, "cannot be read");
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  bytes.resize(got);
  // The added room can let up to 64 KiB too much in, so the true size is tested once more. With a
  // limit of 100, a file of 100 bytes passes and one that grew to 101 does not.
  if (bytes.size() > limit) {
    throw LeagueFailure(path.string() + ": too large (more than " + std::to_string(limit) +
                        " bytes)");
  }
  return bytes;
}

std::string ReadSharedLocked(const fs::path& path, std::chrono::milliseconds wait) {
  // One deadline for all rounds: reopening a renamed file does not start the wait afresh. With a
  // `wait` of 0 the lock is still tried once.
  const auto deadline = std::chrono::steady_clock::now() + wait;
  for (;;) {
    UniqueFd fd = OpenRegular(path, O_RDONLY);
    struct flock request {};
    request.l_type = F_RDLCK;
    request.l_whence = SEEK_SET;
    bool locked = false;
    while (!locked) {
      // F_SETLK returns at once when the lock is held elsewhere, which lets the loop watch the
      // deadline. POSIX allows either EAGAIN or EACCES as that answer; other errors are real
      // failures.
      if (RetryOnInterrupt([&] { return ::fcntl(fd.Get(), F_SETLK, &request); }) == 0) {
        locked = true;
      } else if (errno != EAGAIN && errno != EACCES) {
        Fail(path, "cannot be locked for reading");
      } else if (std::chrono::steady_clock::now() >= deadline) {
        throw LeagueFailure(path.string() +
                            ": locked by another program (a game saving); try "
                            "again later");
      } else {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
      }
    }
    // A writer that held the lock has renamed its new file over the name: read that.
    struct stat held {};
    struct stat named {};
    if (::fstat(fd.Get(), &held) != 0) Fail(path, "cannot be examined");
    // Another inode under the name means that the lock is on the replaced file, so the round
    // starts again with the new one. If the name is gone, the file held open is read.
    if (::stat(path.c_str(), &named) == 0 && named.st_ino != held.st_ino) continue;
    std::string bytes;
    std::size_t got = 0;
    // The lock must last until the final read. A process loses its record locks on a file when it
    // closes any descriptor of it, so this path must not be opened and closed elsewhere in the
    // process meanwhile.
    for (;;) {
      if (got == bytes.size()) bytes.resize(bytes.size() + 64 * 1024);
      const ssize_t n = RetryOnInterrupt(
          [&] { return ::read(fd.Get(), bytes.data() + got, bytes.size() - got); });
      if (n < 0) Fail(path, "cannot be read");
      if (n == 0) break;
      got += static_cast<std::size_t>(n);
    }
    bytes.resize(got);
    return bytes;
  }
}

// Returns false instead of throwing, because ReplaceFile calls it when the new file is already in
// place.
bool SyncDirectory(const fs::path& directory) {
  UniqueFd fd(RetryOnInterrupt(
      [&] { return ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); }));
  if (!fd.Valid()) return false;
  return RetryOnInterrupt([&] { return ::fsync(fd.Get()); }) == 0;
}

void ReplaceFile(const fs::path& given, std::string_view bytes, const FileWarning& warn) {
  // A symbolic link (a bulletin the sysop keeps elsewhere) stays: the file it leads to
  // is replaced, in its own directory.
  fs::path path = given;
  struct stat link {};
  if (::lstat(given.c_str(), &link) == 0 && S_ISLNK(link.st_mode)) {
    std::error_code error;
    const fs::path target = fs::canonical(given, error);
    // A link that leads nowhere keeps the given path; the lstat below then finds the link itself,
    // and it is refused as not a regular file.
    if (!error) path = target;
  }
  const fs::path directory = DirectoryOf(path);
  struct stat old {};
  const bool replacing = ::lstat(path.c_str(), &old) == 0;
  if (replacing && !S_ISREG(old.st_mode)) {
    throw LeagueFailure(path.string() + ": not a regular file; it is not replaced");
  }
  // ENOENT alone means that there is no file yet. After any other error nothing is known about the
  // old one, so nothing is written.
  if (!replacing && errno != ENOENT) Fail(path, "cannot be examined");

  // Made in the target's own directory, because a rename cannot cross file systems.
  const fs::path temporary = path.string() + TemporarySuffix();
  UniqueFd fd(RetryOnInterrupt([&] {
    // Mode 0600 keeps other users out until the final mode is set, and O_EXCL refuses a name that
    // exists, even as a symbolic link.
    return ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  }));
  if (!fd.Valid()) Fail(path, "cannot be written (no file can be made beside it)");
  const auto abandon = [&](const char* doing) {
    // Saved first, as the close and the unlink may change errno. The lambda always throws, so no
    // step after a failed one is run.
    const int number = errno;
    fd.Reset();
    ::unlink(temporary.c_str());
    throw LeagueFailure(ErrnoText(path, doing, number));
  };
  // A replaced file's mode, owner and group are the tree's one rule (os/file_owner.h); a
  // new one is the league's: owned by whoever runs zqleague.
  const bool settled = replacing ? TakeOverOwnership(fd.Get(), old)
                                 : ::fchmod(fd.Get(), NewFileMode(directory)) == 0;
  if (!settled) abandon("cannot be written (its mode cannot be set)");
  if (!WriteAll(fd.Get(), bytes)) abandon("cannot be written");
  // The bytes must be on the disk before the rename; otherwise a crash could leave the name on a
  // file without its contents.
  if (RetryOnInterrupt([&] { return ::fsync(fd.Get()); }) != 0) abandon("cannot be written");
  if (!CloseChecked(fd)) {
    const int number = errno;
    ::unlink(temporary.c_str());
    throw LeagueFailure(ErrnoText(path, "cannot be written", number));
  }
  // Replaces the old file in one step; up to here it has not been touched.
  if (::rename(temporary.c_str(), path.c_str()) != 0) {
    const int number = errno;
    ::unlink(temporary.c_str());
    throw LeagueFailure(ErrnoText(path, "cannot be replaced", number));
  }
  // The new file already has its name, so a failure here is only a warning, and without `warn`
  // nothing is said.
  if (!SyncDirectory(directory) && warn) {
    warn(
        ErrnoText(directory, "written, but its directory could not be flushed to the disk", errno));
  }
}

void LinkFile(const fs::path& source, const fs::path& target) {
  if (::link(source.c_str(), target.c_str()) == 0) return;
  // A taken target is refused here, since the copy below would go through ReplaceFile and
  // overwrite it.
  if (errno == EEXIST) {
    throw LeagueFailure(ErrnoText(target, "cannot be linked", errno));
  }
  // EXDEV means another file system, and EPERM is what Linux returns where hard links are not
  // supported; both lead to a copy.
  if (errno != EXDEV && errno != EPERM) Fail(target, "cannot be linked");
  ReplaceFile(target, ReadFileBytes(source, SIZE_MAX));
}

void AppendToFile(const fs::path& path, std::string_view bytes) {
  struct stat info {};
  // Has to be asked before the open, as O_CREAT does not tell whether it made the file. An
  // existing log keeps its mode.
  const bool created = ::lstat(path.c_str(), &info) != 0;
  const mode_t mode = NewFileMode(DirectoryOf(path));
  UniqueFd fd = OpenRegular(path, O_WRONLY | O_APPEND | O_CREAT, mode);
  // The umask has had its say at the open; a new log is given its mode as a file made by
  // ReplaceFile is.
  if (created && ::fchmod(fd.Get(), mode) != 0) Fail(path, "cannot be written");
  if (!WriteAll(fd.Get(), bytes)) Fail(path, "cannot be written");
  if (!CloseChecked(fd)) Fail(path, "cannot be written");
}

}  // namespace zq::league
