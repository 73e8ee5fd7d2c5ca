#include "os/posix_files.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <memory>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "os/file_owner.h"
#include "os/unique_fd.h"
#include "platform/failures.h"
#include "platform/paths.h"

namespace zq {
namespace {

// How often a lock held by another program is tried again.
constexpr auto kLockRetry = std::chrono::milliseconds(50);
// As many symbolic links as the system follows in one path.
constexpr int kMostLinks = 40;

// What the program was doing when the call failed decides what ENOENT means.
enum class Intent { kRead, kCreate };

int ErrorNumberFor(int error, Intent intent) {
  switch (error) {
    case ENAMETOOLONG:
    case EISDIR:
    case ENOTDIR:
    case EINVAL:
    // A FIFO without a reader, a device without its driver: no file a name can give.
    case ENXIO:
    case ENODEV:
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

// The calls below, each made again when a signal interrupts it.
int Stat(int fd, struct stat& info) {
  return RetryOnInterrupt([&] { return ::fstat(fd, &info); });
}
int Stat(const std::string& path, struct stat& info) {
  return RetryOnInterrupt([&] { return ::stat(path.c_str(), &info); });
}
int Sync(int fd) {
  return RetryOnInterrupt([&] { return ::fsync(fd); });
}
int Rename(const std::string& from, const std::string& to) {
  return RetryOnInterrupt([&] { return ::rename(from.c_str(), to.c_str()); });
}
int Unlink(const std::string& path) {
  return RetryOnInterrupt([&] { return ::unlink(path.c_str()); });
}

int OpenRetrying(const std::string& path, int flags, mode_t mode = 0) {
  // A terminal named as a file must not become the program's controlling terminal.
  return RetryOnInterrupt([&] { return ::open(path.c_str(), flags | O_CLOEXEC | O_NOCTTY, mode); });
}

// Opens what must be a regular file. O_NONBLOCK keeps the open itself from waiting (a
// FIFO waits there for its other end, a serial device for carrier, and no signal could
// end that wait); anything that is not a regular file is refused as a bad file name
// before a byte moves. A file opened for writing has the flag taken off again; one opened
// for reading keeps it, since a regular file's reads never wait for it, and ReadPieces
// takes it off should a file system say otherwise. An invalid descriptor, with errno
// set, when the open fails; `info` has what the open file is.
UniqueFd OpenRegular(const std::string& path, int flags, int location, mode_t mode,
                     struct stat& info) {
  UniqueFd fd(OpenRetrying(path, flags | O_NONBLOCK, mode));
  if (!fd.Valid()) return fd;
  if (Stat(fd.Get(), info) != 0) FailWithErrno(Intent::kRead, location);
  if (!S_ISREG(info.st_mode)) Fail(kBadFileName, location);
  if ((flags & O_ACCMODE) == O_RDONLY) return fd;
  const int status = RetryOnInterrupt([&] { return ::fcntl(fd.Get(), F_GETFL); });
  if (status < 0 ||
      RetryOnInterrupt([&] { return ::fcntl(fd.Get(), F_SETFL, status & ~O_NONBLOCK); }) != 0) {
    FailWithErrno(Intent::kRead, location);
  }
  return fd;
}

UniqueFd OpenRegular(const std::string& path, int flags, int location, mode_t mode = 0) {
  struct stat info {};
  return OpenRegular(path, flags, location, mode, info);
}

std::string Resolve(std::string_view name, const std::string& base, int location) {
  std::string path = ResolveDosPath(name, base);
  if (path.empty()) Fail(kBadFileName, location);
  return path;
}

// What the symbolic link at `path` holds, however long.
std::string LinkTarget(const std::string& path, int location) {
  std::string target(256, '\0');
  for (;;) {
    const ssize_t got =
        RetryOnInterrupt([&] { return ::readlink(path.c_str(), target.data(), target.size()); });
    if (got < 0) FailWithErrno(Intent::kCreate, location);
    if (static_cast<std::size_t>(got) < target.size()) {
      target.resize(static_cast<std::size_t>(got));
      return target;
    }
    target.resize(target.size() * 2);
  }
}

// Where `path` leads when it is a symbolic link, a chain of them followed to its end: a
// replace writes the new file there, in the target's own directory, so that the link
// stays. Any other path comes back as it is, one that does not exist yet included.
std::string FollowLinks(std::string path, int location) {
  for (int hops = 0; hops <= kMostLinks; ++hops) {
    struct stat info {};
    if (RetryOnInterrupt([&] { return ::lstat(path.c_str(), &info); }) != 0) {
      if (errno == ENOENT) return path;
      FailWithErrno(Intent::kCreate, location);
    }
    if (!S_ISLNK(info.st_mode)) return path;
    const std::string target = LinkTarget(path, location);
    path = target.starts_with('/') ? target : JoinPath(ParentPath(path), target);
  }
  // What the system says of a path with too many links.
  errno = ELOOP;
  FailWithErrno(Intent::kCreate, location);
}

// A lock wait: how long at most, and the descriptor that ends it early (-1 for none).
struct Wait {
  std::chrono::milliseconds longest;
  int stop = -1;
};

// Sleeps for `pause`, or less once `stop` is readable; true when it is. The descriptor is
// only looked at: whoever owns it reads it.
bool PauseUnlessStopped(int stop, std::chrono::milliseconds pause) {
  pollfd watch{stop, POLLIN, 0};
  const int ready = ::poll(&watch, stop >= 0 ? 1 : 0, static_cast<int>(pause.count()));
  return ready > 0 && (watch.revents & POLLIN) != 0;
}

// Takes a whole-file record lock, waiting a while for another program to let go of it.
// False when the file was deleted meanwhile on a network file system (its handle went
// stale): a writer replaced it, and the caller starts again with the new file.
[[nodiscard]] bool LockWithWait(int fd, short type, const Wait& wait, int location) {
  struct flock request {};
  request.l_type = type;
  request.l_whence = SEEK_SET;
  const auto deadline = std::chrono::steady_clock::now() + wait.longest;
  while (RetryOnInterrupt([&] { return ::fcntl(fd, F_SETLK, &request); }) != 0) {
    if (errno == ESTALE) return false;
    const bool heldElsewhere = errno == EAGAIN || errno == EACCES;
    if (!heldElsewhere || std::chrono::steady_clock::now() >= deadline) {
      Fail(kPermissionDenied, location);
    }
    // Asked to stop: the wait ends as one that lasted too long.
    if (PauseUnlessStopped(wait.stop, kLockRetry)) Fail(kPermissionDenied, location);
  }
  return true;
}

// Whether `path` still leads to the file open on `fd`. A writer that held the file while
// this program waited for its lock has renamed a new file over the name by now. `opened`,
// when given, is what the open file was found to be at its open (its device and inode
// stay what they were).
bool StillNamed(int fd, const std::string& path, Intent intent, int location,
                const struct stat* opened = nullptr) {
  struct stat held {};
  struct stat named {};
  if (opened) {
    held = *opened;
  } else if (Stat(fd, held) != 0) {
    if (errno == ESTALE) return false;
    FailWithErrno(intent, location);
  }
  if (Stat(path, named) != 0) {
    // Gone altogether: the next open says what that means.
    if (errno == ENOENT || errno == ESTALE) return false;
    FailWithErrno(intent, location);
  }
  return held.st_dev == named.st_dev && held.st_ino == named.st_ino;
}

ino_t InodeOf(int fd, int location) {
  struct stat info {};
  if (Stat(fd, info) != 0) FailWithErrno(Intent::kRead, location);
  return info.st_ino;
}

UniqueFd OpenForReading(const std::string& path, int location, struct stat& info) {
  UniqueFd fd = OpenRegular(path, O_RDONLY, location, 0, info);
  if (!fd.Valid()) FailWithErrno(Intent::kRead, location);
  return fd;
}

// Hands the bytes from the file's position on to `take`, a piece at a time, until the
// end or until `take` says that it has enough. `knownSize`, when not negative, is the
// file's size when it was opened: the buffer is sized for it, and a read that comes short
// once that much has been read is the end, with no read more to find nothing.
void ReadPieces(int fd, const std::function<bool(std::string_view)>& take, int location,
                off_t knownSize = -1) {
  std::size_t room = Files::kPieceBytes;
  if (knownSize >= 0 && static_cast<std::size_t>(knownSize) < Files::kPieceBytes) {
    room = static_cast<std::size_t>(knownSize) + 1;
  }
  // Left uninitialised: only the pages a read fills are ever touched, so reading a
  // file of a few lines costs a game one page of memory, not the whole piece.
  auto buffer = std::make_unique_for_overwrite<char[]>(room);
  off_t total = 0;
  for (;;) {
    const ssize_t got = RetryOnInterrupt([&] { return ::read(fd, buffer.get(), room); });
    if (got < 0 && errno == EAGAIN) {
      // Opened without waiting: a file system whose reads do wait is read as it asks.
      const int status = RetryOnInterrupt([&] { return ::fcntl(fd, F_GETFL); });
      if (status < 0 ||
          RetryOnInterrupt([&] { return ::fcntl(fd, F_SETFL, status & ~O_NONBLOCK); }) != 0) {
        FailWithErrno(Intent::kRead, location);
      }
      continue;
    }
    if (got < 0) FailWithErrno(Intent::kRead, location);
    if (got == 0) return;
    total += got;
    if (!take(std::string_view(buffer.get(), static_cast<std::size_t>(got)))) return;
    if (knownSize >= 0 && total >= knownSize && static_cast<std::size_t>(got) < room) return;
    // A file that has grown since it was opened is read on in whole pieces.
    if (static_cast<std::size_t>(got) == room && room < Files::kPieceBytes) {
      room = Files::kPieceBytes;
      buffer = std::make_unique_for_overwrite<char[]>(room);
    }
  }
}

// The whole file, whatever its size: what a change does not read would be lost by the
// rewrite.
std::string ReadWhole(int fd, int location) {
  std::string bytes;
  ReadPieces(
      fd,
      [&](std::string_view piece) {
        bytes.append(piece);
        return true;
      },
      location);
  return bytes;
}

void WriteAll(int fd, std::string_view bytes, int location) {
  while (!bytes.empty()) {
    const ssize_t put = RetryOnInterrupt([&] { return ::write(fd, bytes.data(), bytes.size()); });
    if (put < 0) FailWithErrno(Intent::kCreate, location);
    if (put == 0) Fail(kFileAccessError, location);
    bytes.remove_prefix(static_cast<std::size_t>(put));
  }
}

// A new file beside the one it will replace; removed again unless it was renamed.
class TemporaryFile {
 public:
  TemporaryFile(const std::string& target, int location) {
    static constexpr char kLetters[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    std::random_device entropy;
    std::uniform_int_distribution<std::size_t> pick(0, sizeof kLetters - 2);
    for (int attempt = 0; attempt < 100; ++attempt) {
      std::string candidate = target;
      candidate += ".";
      for (int i = 0; i < 6; ++i) candidate += kLetters[pick(entropy)];
      // Created like any new file, so that the umask and the directory's defaults apply.
      fd_ = UniqueFd(OpenRetrying(candidate, O_WRONLY | O_CREAT | O_EXCL, 0666));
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
    fd_ = UniqueFd();
    if (!path_.empty()) Unlink(path_);
  }

  int Get() const { return fd_.Get(); }
  bool Close() { return fd_.Close(); }
  const std::string& Path() const { return path_; }
  void Kept() { path_.clear(); }

 private:
  UniqueFd fd_;
  std::string path_;
};

std::string DirectoryOf(const std::string& path) {
  std::string directory = ParentPath(path);
  return directory.empty() ? "." : directory;
}

// Makes the names in the file's directory last. A directory that may be written but not
// read cannot be synced, and file systems that cannot sync a directory say EINVAL: the
// names stand there as they are. Any other failure is the error number of what failed.
void SyncDirectoryOf(const std::string& path, int location) {
  UniqueFd fd(OpenRetrying(DirectoryOf(path), O_RDONLY | O_DIRECTORY));
  if (!fd.Valid()) return;
  if (Sync(fd.Get()) != 0 && errno != EINVAL) FailWithErrno(Intent::kCreate, location);
}

// The same once the work is done and stands (a rename made, a line appended): a failure
// now is no failure of the work, which a retry would do twice, only of making it last
// through a power cut; it comes back as the error number, 0 when the names are on disk.
int SyncDirectoryAfter(const std::string& path) {
  try {
    SyncDirectoryOf(path, kNoLocation);
  } catch (const RuntimeFailure& failure) {
    return failure.number;
  }
  return 0;
}

// The file at `path` opened for reading and writing and locked against every other
// program, once the name is seen to still lead to it. For a change that may create the
// file, an invalid descriptor when there is no file yet: there is nothing to lock.
UniqueFd OpenLockedForChange(const std::string& path, Intent intent, const Wait& wait,
                             int location) {
  for (;;) {
    UniqueFd file = OpenRegular(path, O_RDWR, location);
    if (!file.Valid()) {
      if (errno == ENOENT && intent == Intent::kCreate) return file;
      FailWithErrno(intent, location);
    }
    if (LockWithWait(file.Get(), F_WRLCK, wait, location) &&
        StillNamed(file.Get(), path, intent, location)) {
      return file;
    }
  }
}

// Writes `bytes` into `temporary` and renames it over `path`. It takes the mode, owner and
// group of the file open on `old` when there is one (the caller holds its exclusive lock);
// a new file is settled as SettleNewFile says, at least `leastMode`. The old file stays as
// it was until the rename, and the new one is on disk before it. What failed after the
// rename comes back as its error number (0 for nothing): the new file stands.
[[nodiscard]] int WriteReplacement(TemporaryFile& temporary, const std::string& path,
                                   std::string_view bytes, const UniqueFd& old, mode_t leastMode,
                                   int location) {
  WriteAll(temporary.Get(), bytes, location);
  if (old.Valid()) {
    struct stat info {};
    if (Stat(old.Get(), info) != 0 || !TakeOverOwnership(temporary.Get(), info)) {
      FailWithErrno(Intent::kCreate, location);
    }
  } else if (!SettleNewFile(temporary.Get(), DirectoryOf(path), leastMode)) {
    FailWithErrno(Intent::kCreate, location);
  }
  if (Sync(temporary.Get()) != 0) FailWithErrno(Intent::kCreate, location);
  if (!temporary.Close()) FailWithErrno(Intent::kCreate, location);
  if (Rename(temporary.Path(), path) != 0) FailWithErrno(Intent::kCreate, location);
  temporary.Kept();
  return SyncDirectoryAfter(path);
}

// The pending files claimed by saves: "<pending>.<inode>.<n>", each open and renamed
// for the save under way, which reads them all once nobody appends to them any more.
class Claims {
 public:
  Claims(const std::string& pending, int location) : pending_(pending), location_(location) {
    const std::string prefix = std::string(FileName(pending)) + ".";
    const std::string directory = ParentPath(pending);
    const std::optional<std::vector<std::string>> entries = DirectoryEntries(directory);
    if (!entries) FailWithErrno(Intent::kCreate, location);
    for (const std::string& name : *entries) {
      names_.insert(name);
      if (name.rfind(prefix, 0) != 0) continue;
      // "<inode>.<n>", both in digits; any other name is no claim.
      const std::string_view rest = std::string_view(name).substr(prefix.size());
      const std::size_t dot = rest.find('.');
      if (dot == std::string_view::npos || dot + 1 == rest.size() ||
          rest.find_first_not_of("0123456789", dot + 1) != std::string_view::npos) {
        continue;
      }
      unsigned long long inode = 0;
      const auto parsed = std::from_chars(rest.data(), rest.data() + dot, inode);
      if (parsed.ec != std::errc() || parsed.ptr != rest.data() + dot) continue;
      found_.push_back({JoinPath(directory, name), static_cast<ino_t>(inode)});
    }
    std::sort(found_.begin(), found_.end(),
              [](const Found& a, const Found& b) { return a.path < b.path; });
  }

  // Claims every pending file for the new file of inode `next`: the claimed ones a save
  // before left, except those taken in by the save that made the file of inode `now`
  // (deleted unread), then the pending file itself.
  void TakeFor(ino_t now, ino_t next) {
    for (const Found& claim : found_) {
      if (claim.inode == now) {
        if (Unlink(claim.path) != 0 && errno != ENOENT) {
          FailWithErrno(Intent::kCreate, location_);
        }
      } else {
        Take(claim.path, next);
      }
    }
    Take(pending_, next);
    if (!taken_.empty()) SyncDirectoryOf(pending_, location_);
  }

  // Every claimed line, once each append that found a file under its old name is done.
  std::string Lines(const Wait& wait) {
    std::string lines;
    for (const Taken& claim : taken_) lines += LinesOf(claim.fd, wait);
    return lines;
  }

  // For a reader of the file of inode `now`, which holds its read lock so that no save
  // claims anything meanwhile: the lines of every claimed file no save has taken in, then
  // those of the pending file.
  std::string Unmerged(ino_t now, const Wait& wait) {
    std::string lines;
    for (const Found& claim : found_) {
      if (claim.inode != now) lines += LinesOf(Open(claim.path), wait);
    }
    return lines + LinesOf(Open(pending_), wait);
  }

  // Once the new file stands, the claimed files are taken in. One that cannot be deleted
  // now is named for the file as it stands, so the next save deletes it unread.
  void Remove() {
    for (const Taken& claim : taken_) Unlink(claim.path);
  }

 private:
  struct Found {
    std::string path;
    ino_t inode;
  };
  struct Taken {
    std::string path;
    UniqueFd fd;
  };

  // The file open for reading; an invalid descriptor when there is none.
  UniqueFd Open(const std::string& path) {
    UniqueFd fd = OpenRegular(path, O_RDONLY, location_);
    if (!fd.Valid() && errno != ENOENT) FailWithErrno(Intent::kRead, location_);
    return fd;
  }

  // An append holds its lock while it writes its line: the lines are read once it is done.
  std::string LinesOf(const UniqueFd& fd, const Wait& wait) {
    if (!fd.Valid()) return "";
    if (!LockWithWait(fd.Get(), F_RDLCK, wait, location_)) Fail(kPermissionDenied, location_);
    return ReadWhole(fd.Get(), location_);
  }

  void Take(const std::string& from, ino_t next) {
    // Opened before the rename, so that what is renamed is what is read. Only a save,
    // under the file's exclusive lock, renames pending files, so nothing comes between.
    UniqueFd fd = Open(from);
    if (!fd.Valid()) return;
    const std::string stem = std::string(FileName(pending_)) + "." + std::to_string(next) + ".";
    std::string name;
    for (int n = 0; names_.count(name = stem + std::to_string(n)) != 0; ++n) {
    }
    names_.insert(name);
    const std::string to = JoinPath(ParentPath(from), name);
    if (Rename(from, to) != 0) FailWithErrno(Intent::kCreate, location_);
    taken_.push_back({to, std::move(fd)});
  }

  std::string pending_;
  int location_;
  std::set<std::string> names_;
  std::vector<Found> found_;
  std::vector<Taken> taken_;
};

// What makes a file the same as another for SameFile: the file itself, or, for a name not
// yet there, its directory and the name in lower case.
struct Identity {
  dev_t device = 0;
  ino_t inode = 0;
  std::string missingName;
  bool operator==(const Identity&) const = default;
};

std::string LowerAscii(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

std::optional<Identity> IdentityOf(std::string_view name, const std::string& base) {
  std::string path;
  try {
    path = FollowLinks(Resolve(name, base, kNoLocation), kNoLocation);
  } catch (const RuntimeFailure&) {
    // A name that cannot be followed leads to no file; writing there fails on its own.
    return std::nullopt;
  }
  struct stat info {};
  if (Stat(path, info) == 0) return Identity{info.st_dev, info.st_ino, ""};
  if (errno != ENOENT) return std::nullopt;
  if (Stat(DirectoryOf(path), info) != 0) return std::nullopt;
  return Identity{info.st_dev, info.st_ino, LowerAscii(std::string(FileName(path)))};
}

}  // namespace

PosixFiles::PosixFiles(std::string workingDirectory, int stopDescriptor, LockWaits waits)
    : base_(std::move(workingDirectory)), stop_(stopDescriptor), waits_(waits) {}

namespace {

// Opens the named file for reading; `path` gets the path it was opened by.
UniqueFd OpenNamed(std::string_view name, const std::string& base, int location,
                   struct stat& opened, std::string& path) {
  // The name as written first: its directories are listed only when that is not there.
  path = DosPathAsWritten(name, base);
  if (path.empty()) Fail(kBadFileName, location);
  UniqueFd file = OpenRegular(path, O_RDONLY, location, 0, opened);
  if (!file.Valid()) {
    const int error = errno;
    std::string matched =
        error == ENOENT ? ResolveMissingDosPath(name, base) : Resolve(name, base, location);
    if (matched != path) {
      path = std::move(matched);
      file = OpenRegular(path, O_RDONLY, location, 0, opened);
    } else {
      errno = error;
    }
  }
  if (!file.Valid()) FailWithErrno(Intent::kRead, location);
  return file;
}

}  // namespace

void PosixFiles::Read(std::string_view name, int location,
                      const std::function<bool(std::string_view)>& take) {
  for (;;) {
    struct stat opened {};
    std::string path;
    UniqueFd file = OpenNamed(name, base_, location, opened, path);
    if (LockWithWait(file.Get(), F_RDLCK, {waits_.lock, stop_}, location) &&
        StillNamed(file.Get(), path, Intent::kRead, location, &opened)) {
      ReadPieces(file.Get(), take, location, opened.st_size);
      return;
    }
  }
}

void PosixFiles::ReadAsItStands(std::string_view name, int location,
                                const std::function<bool(std::string_view)>& take) {
  struct stat opened {};
  std::string path;
  const UniqueFd file = OpenNamed(name, base_, location, opened, path);
  ReadPieces(file.Get(), take, location, opened.st_size);
}

Files::WithPending PosixFiles::ReadWithPending(std::string_view name, std::string_view pendingName,
                                               int location) {
  const std::string path = Resolve(name, base_, location);
  const std::string pending = Resolve(pendingName, base_, location);
  for (;;) {
    struct stat opened {};
    UniqueFd file = OpenForReading(path, location, opened);
    if (LockWithWait(file.Get(), F_RDLCK, {waits_.lock, stop_}, location) &&
        StillNamed(file.Get(), path, Intent::kRead, location, &opened)) {
      WithPending read;
      read.bytes = ReadWhole(file.Get(), location);
      read.pending =
          Claims(pending, location).Unmerged(InodeOf(file.Get(), location), {waits_.lock, stop_});
      return read;
    }
  }
}

void PosixFiles::Replace(std::string_view name, std::string_view bytes, int location,
                         NewFileReaders readers) {
  const std::string path = FollowLinks(Resolve(name, base_, location), location);
  // Closed only after the rename: whoever waits on the old file wakes to find the new one.
  const UniqueFd locked =
      OpenLockedForChange(path, Intent::kCreate, {waits_.lock, stop_}, location);
  TemporaryFile temporary(path, location);
  const mode_t leastMode = readers == NewFileReaders::kEveryone ? 0644 : 0;
  WarnAfter(path, WriteReplacement(temporary, path, bytes, locked, leastMode, location));
}

void PosixFiles::Update(std::string_view name,
                        const std::function<std::string(const std::string&)>& change,
                        int location) {
  const std::string path = FollowLinks(Resolve(name, base_, location), location);
  const UniqueFd locked = OpenLockedForChange(path, Intent::kRead, {waits_.lock, stop_}, location);
  const std::string current = ReadWhole(locked.Get(), location);
  TemporaryFile temporary(path, location);
  WarnAfter(path, WriteReplacement(temporary, path, change(current), locked, 0, location));
}

void PosixFiles::UpdateWithPending(
    std::string_view name, std::string_view pendingName,
    const std::function<std::string(const std::string&, const std::string&)>& change,
    int location) {
  const std::string path = FollowLinks(Resolve(name, base_, location), location);
  const std::string pending = Resolve(pendingName, base_, location);
  const UniqueFd locked =
      OpenLockedForChange(path, Intent::kRead, {waits_.pendingUpdate, stop_}, location);
  const std::string current = ReadWhole(locked.Get(), location);
  TemporaryFile temporary(path, location);
  Claims claims(pending, location);
  claims.TakeFor(InodeOf(locked.Get(), location), InodeOf(temporary.Get(), location));
  const std::string lines = claims.Lines({waits_.lock, stop_});
  const int after = WriteReplacement(temporary, path, change(current, lines), locked, 0, location);
  claims.Remove();
  WarnAfter(path, after);
}

void PosixFiles::Append(std::string_view name, std::string_view bytes, int location) {
  const std::string path = Resolve(name, base_, location);
  for (;;) {
    // Opened as it stands, or made new, so that a file this append makes is settled as
    // every new file is, and one that was there keeps what it has.
    bool created = false;
    UniqueFd file = OpenRegular(path, O_WRONLY | O_APPEND, location);
    if (!file.Valid() && errno == ENOENT) {
      file = OpenRegular(path, O_WRONLY | O_APPEND | O_CREAT | O_EXCL, location, 0666);
      if (!file.Valid() && errno == EEXIST) continue;
      created = file.Valid();
    }
    if (!file.Valid()) FailWithErrno(Intent::kCreate, location);
    if (created && !SettleNewFile(file.Get(), DirectoryOf(path))) {
      FailWithErrno(Intent::kCreate, location);
    }
    // A save may have claimed a pending file while this append waited for its lock.
    if (!LockWithWait(file.Get(), F_WRLCK, {waits_.lock, -1}, location) ||
        !StillNamed(file.Get(), path, Intent::kCreate, location)) {
      continue;
    }
    struct stat info {};
    if (Stat(file.Get(), info) != 0) FailWithErrno(Intent::kCreate, location);
    try {
      WriteAll(file.Get(), bytes, location);
      if (Sync(file.Get()) != 0) FailWithErrno(Intent::kCreate, location);
    } catch (const RuntimeFailure&) {
      // Whatever part of the bytes went in is taken out again: no reader may find half of
      // them, nor the next append's bytes joined to them.
      const bool takenBack =
          RetryOnInterrupt([&] { return ::ftruncate(file.Get(), info.st_size); }) == 0;
      // Should that fail too, the failure to report is still the write's.
      static_cast<void>(takenBack);
      throw;
    }
    // The bytes are on disk: from here on the append is done, and a failure is only a
    // warning (an append made again would put them there twice).
    if (!file.Close()) WarnAfter(path, ErrorNumberFor(errno, Intent::kCreate));
    // A file this append created is kept across a power cut too.
    if (info.st_size == 0) WarnAfter(path, SyncDirectoryAfter(path));
    return;
  }
}

void PosixFiles::WarnAfter(const std::string& path, int number) {
  if (number == 0) return;
  warnings_.push_back(path + " was written, but could not be made to last (error " +
                      std::to_string(number) + "): a power cut now could still undo it");
}

bool PosixFiles::SameFile(std::string_view first, std::string_view second) {
  const std::optional<Identity> a = IdentityOf(first, base_);
  const std::optional<Identity> b = IdentityOf(second, base_);
  return a && b && *a == *b;
}

}  // namespace zq
