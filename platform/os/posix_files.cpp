#include "platform/os/posix_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <limits>
#include <random>
#include <string>
#include <thread>
#include <utility>

#include "platform/failures.h"

namespace zq {
namespace {

namespace fs = std::filesystem;

// How long a lock held by another program is waited for, and how often it is tried.
constexpr auto kLockWait = std::chrono::seconds(3);
constexpr auto kLockRetry = std::chrono::milliseconds(50);

// What the program was doing when the call failed decides what ENOENT means.
enum class Intent { kRead, kCreate };

int ErrorNumberFor(int error, Intent intent) {
  switch (error) {
    case ENAMETOOLONG:
    case EISDIR:
    case ENOTDIR:
    case EINVAL:
      return kBadFileName;
    case ENOENT:
      return intent == Intent::kRead ? kFileNotFound : kPathNotFound;
    case EACCES:
    case EPERM:
    case EROFS:
      return kPermissionDenied;
    case ENOSPC:
    case EDQUOT:
      return kDiskFull;
    default:
      return kFileAccessError;
  }
}

[[noreturn]] void Fail(int number, int location) {
  throw RuntimeFailure{number, location};
}

[[noreturn]] void FailWithErrno(Intent intent, int location) {
  Fail(ErrorNumberFor(errno, intent), location);
}

class Descriptor {
 public:
  Descriptor() = default;
  explicit Descriptor(int fd) : fd_(fd) {}
  Descriptor(Descriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  Descriptor& operator=(Descriptor&& other) noexcept {
    if (this != &other) {
      Reset();
      fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
  }
  ~Descriptor() { Reset(); }
  int Get() const { return fd_; }
  bool Valid() const { return fd_ >= 0; }
  // Closes now and reports the failure that some file systems (NFS) only give at close.
  bool Close() { return ::close(std::exchange(fd_, -1)) == 0; }

 private:
  void Reset() {
    if (fd_ >= 0) ::close(std::exchange(fd_, -1));
  }
  int fd_ = -1;
};

int OpenRetrying(const fs::path& path, int flags, mode_t mode = 0) {
  int fd;
  do {
    fd = ::open(path.c_str(), flags | O_CLOEXEC, mode);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

fs::path Resolve(std::string_view name, const fs::path& base, int location) {
  fs::path path = ResolveDosPath(name, base);
  if (path.empty()) Fail(kBadFileName, location);
  return path;
}

// Takes a whole-file record lock, waiting a while for another program to let go of it.
// False when the file was deleted meanwhile on a network file system (its handle went
// stale): a writer replaced it, and the caller starts again with the new file.
[[nodiscard]] bool LockWithWait(int fd, short type, int location) {
  struct flock request {};
  request.l_type = type;
  request.l_whence = SEEK_SET;
  const auto deadline = std::chrono::steady_clock::now() + kLockWait;
  while (::fcntl(fd, F_SETLK, &request) != 0) {
    if (errno == EINTR) continue;
    if (errno == ESTALE) return false;
    const bool heldElsewhere = errno == EAGAIN || errno == EACCES;
    if (!heldElsewhere || std::chrono::steady_clock::now() >= deadline) {
      Fail(kPermissionDenied, location);
    }
    std::this_thread::sleep_for(kLockRetry);
  }
  return true;
}

// Whether `path` still leads to the file open on `fd`. A writer that held the file while
// this program waited for its lock has renamed a new file over the name by now.
bool StillNamed(int fd, const fs::path& path, Intent intent, int location) {
  struct stat held {};
  struct stat named {};
  if (::fstat(fd, &held) != 0) {
    if (errno == ESTALE) return false;
    FailWithErrno(intent, location);
  }
  if (::stat(path.c_str(), &named) != 0) {
    // Gone altogether: the next open says what that means.
    if (errno == ENOENT || errno == ESTALE) return false;
    FailWithErrno(intent, location);
  }
  return held.st_dev == named.st_dev && held.st_ino == named.st_ino;
}

Descriptor OpenForReading(const fs::path& path, int location) {
  Descriptor fd(OpenRetrying(path, O_RDONLY));
  if (!fd.Valid()) FailWithErrno(Intent::kRead, location);
  struct stat info {};
  if (::fstat(fd.Get(), &info) != 0) FailWithErrno(Intent::kRead, location);
  if (S_ISDIR(info.st_mode)) Fail(kBadFileName, location);
  return fd;
}

std::string ReadUpTo(int fd, std::size_t limit, int location) {
  std::string bytes;
  char buffer[64 * 1024];
  while (bytes.size() < limit) {
    const std::size_t wanted = std::min(sizeof buffer, limit - bytes.size());
    const ssize_t got = ::read(fd, buffer, wanted);
    if (got < 0) {
      if (errno == EINTR) continue;
      FailWithErrno(Intent::kRead, location);
    }
    if (got == 0) break;
    bytes.append(buffer, static_cast<std::size_t>(got));
  }
  return bytes;
}

void WriteAll(int fd, std::string_view bytes, int location) {
  while (!bytes.empty()) {
    const ssize_t put = ::write(fd, bytes.data(), bytes.size());
    if (put < 0) {
      if (errno == EINTR) continue;
      FailWithErrno(Intent::kCreate, location);
    }
    if (put == 0) Fail(kFileAccessError, location);
    bytes.remove_prefix(static_cast<std::size_t>(put));
  }
}

// A new file beside the one it will replace; removed again unless it was renamed.
class TemporaryFile {
 public:
  TemporaryFile(const fs::path& target, int location) {
    static constexpr char kLetters[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    std::random_device entropy;
    std::uniform_int_distribution<std::size_t> pick(0, sizeof kLetters - 2);
    for (int attempt = 0; attempt < 100; ++attempt) {
      fs::path candidate = target;
      candidate += ".";
      for (int i = 0; i < 6; ++i) candidate += kLetters[pick(entropy)];
      // Created like any new file, so that the umask and the directory's defaults apply.
      fd_ = Descriptor(OpenRetrying(candidate, O_WRONLY | O_CREAT | O_EXCL, 0666));
      if (fd_.Valid()) {
        path_ = std::move(candidate);
        return;
      }
      if (errno != EEXIST) FailWithErrno(Intent::kCreate, location);
    }
    Fail(kFileAccessError, location);
  }
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;
  ~TemporaryFile() {
    fd_ = Descriptor();
    if (!path_.empty()) ::unlink(path_.c_str());
  }

  int Get() const { return fd_.Get(); }
  bool Close() { return fd_.Close(); }
  const fs::path& Path() const { return path_; }
  void Kept() { path_.clear(); }

 private:
  Descriptor fd_;
  fs::path path_;
};

void SyncDirectoryOf(const fs::path& path, int location) {
  fs::path directory = path.parent_path();
  if (directory.empty()) directory = ".";
  Descriptor fd(OpenRetrying(directory, O_RDONLY | O_DIRECTORY));
  // A directory that may be written but not read cannot be synced; the rename stands.
  if (!fd.Valid()) return;
  // File systems that cannot sync a directory say EINVAL; the rename stands there too.
  if (::fsync(fd.Get()) != 0 && errno != EINVAL) FailWithErrno(Intent::kCreate, location);
}

// The file at `path` opened for reading and writing and locked against every other
// program, once the name is seen to still lead to it. For a change that may create the
// file, an invalid descriptor when there is no file yet: there is nothing to lock.
Descriptor OpenLockedForChange(const fs::path& path, Intent intent, int location) {
  for (;;) {
    Descriptor file(OpenRetrying(path, O_RDWR));
    if (!file.Valid()) {
      if (errno == ENOENT && intent == Intent::kCreate) return file;
      FailWithErrno(intent, location);
    }
    if (LockWithWait(file.Get(), F_WRLCK, location) &&
        StillNamed(file.Get(), path, intent, location)) {
      return file;
    }
  }
}

// Writes `bytes` as the new content of `path`, with the permissions of the file open on
// `old` when there is one (the caller holds its exclusive lock): the old file stays as
// it was until the rename, and the new one is on disk before it.
void WriteReplacement(const fs::path& path, std::string_view bytes, const Descriptor& old,
                      int location) {
  TemporaryFile temporary(path, location);
  WriteAll(temporary.Get(), bytes, location);
  if (old.Valid()) {
    struct stat info {};
    if (::fstat(old.Get(), &info) != 0 || ::fchmod(temporary.Get(), info.st_mode & 07777) != 0) {
      FailWithErrno(Intent::kCreate, location);
    }
  }
  if (::fsync(temporary.Get()) != 0) FailWithErrno(Intent::kCreate, location);
  if (!temporary.Close()) FailWithErrno(Intent::kCreate, location);
  if (::rename(temporary.Path().c_str(), path.c_str()) != 0) {
    FailWithErrno(Intent::kCreate, location);
  }
  temporary.Kept();
  SyncDirectoryOf(path, location);
}

}  // namespace

PosixFiles::PosixFiles(fs::path workingDirectory) : base_(std::move(workingDirectory)) {}

std::string PosixFiles::ReadAll(std::string_view name, int location, std::size_t limit) {
  const fs::path path = Resolve(name, base_, location);
  for (;;) {
    Descriptor file = OpenForReading(path, location);
    if (LockWithWait(file.Get(), F_RDLCK, location) &&
        StillNamed(file.Get(), path, Intent::kRead, location)) {
      return ReadUpTo(file.Get(), limit, location);
    }
  }
}

void PosixFiles::Replace(std::string_view name, std::string_view bytes, int location) {
  const fs::path path = Resolve(name, base_, location);
  // Closed only after the rename: whoever waits on the old file wakes to find the new one.
  const Descriptor locked = OpenLockedForChange(path, Intent::kCreate, location);
  WriteReplacement(path, bytes, locked, location);
}

void PosixFiles::Update(std::string_view name,
                        const std::function<std::string(const std::string&)>& change,
                        int location) {
  const fs::path path = Resolve(name, base_, location);
  const Descriptor locked = OpenLockedForChange(path, Intent::kRead, location);
  // The whole file, whatever its size: what is not read would be lost by the rewrite.
  const std::string current =
      ReadUpTo(locked.Get(), std::numeric_limits<std::size_t>::max(), location);
  WriteReplacement(path, change(current), locked, location);
}

void PosixFiles::Append(std::string_view name, std::string_view bytes, int location) {
  const fs::path path = Resolve(name, base_, location);
  Descriptor file(OpenRetrying(path, O_WRONLY | O_APPEND | O_CREAT, 0666));
  if (!file.Valid()) FailWithErrno(Intent::kCreate, location);
  if (!LockWithWait(file.Get(), F_WRLCK, location)) Fail(kPermissionDenied, location);
  WriteAll(file.Get(), bytes, location);
  if (!file.Close()) FailWithErrno(Intent::kCreate, location);
}

}  // namespace zq
