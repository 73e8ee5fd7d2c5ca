// Whether a file could be written as a change writes it, asked before the change is due: a
// game whose result could not be kept is not begun. Nothing is created, renamed or changed.
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <string>
#include <vector>

#include "os/effective_user.h"
#include "os/posix_files.h"
#include "os/unique_fd.h"
#include "platform/paths.h"

namespace zq {

std::string EffectiveUserName() {
  const uid_t uid = ::geteuid();
  long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 4096);
  passwd entry{};
  passwd* found = nullptr;
  while (::getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) == ERANGE) {
    buffer.resize(buffer.size() * 2);
  }
  return found != nullptr ? std::string(found->pw_name) : "uid " + std::to_string(uid);
}

namespace {

Files::Unwritable Refusal(std::string path, bool directory, std::string missing) {
  return {std::move(path), directory, std::move(missing), EffectiveUserName()};
}

// The directory's write and search permission for the effective user and groups, as the
// kernel decides them (access control lists and read-only mounts included). `directory` is
// as the calls reach it; a refusal names it from the root. `info` gets what it is.
std::optional<Files::Unwritable> DirectoryRefusal(const std::string& directory, struct stat& info) {
  const auto refusal = [&](std::string missing) {
    return Refusal(CanonicalPath(directory), true, std::move(missing));
  };
  if (::stat(directory.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
    return refusal("does not exist");
  }
  // Both at once; which one is missing is asked only when one is.
  if (::faccessat(AT_FDCWD, directory.c_str(), W_OK | X_OK, AT_EACCESS) == 0) return std::nullopt;
  const bool writable = ::faccessat(AT_FDCWD, directory.c_str(), W_OK, AT_EACCESS) == 0;
  const bool searchable = ::faccessat(AT_FDCWD, directory.c_str(), X_OK, AT_EACCESS) == 0;
  if (!writable && !searchable) return refusal("is neither writable nor searchable");
  if (!writable) return refusal("is not writable");
  if (!searchable) return refusal("cannot be searched");
  return std::nullopt;
}

}  // namespace

struct PosixFiles::DirectoryLooks {
  struct Look {
    std::string directory;
    struct stat info;
    std::optional<Unwritable> refused;
  };
  std::vector<Look> done;

  // DirectoryRefusal, once for each directory as the calls reach it.
  std::optional<Unwritable> Refused(const std::string& directory, struct stat& info) {
    for (const Look& look : done) {
      if (look.directory != directory) continue;
      info = look.info;
      return look.refused;
    }
    std::optional<Unwritable> refused = DirectoryRefusal(directory, info);
    done.push_back({directory, info, refused});
    return refused;
  }
};

namespace {

// In a sticky directory only the owner of a file, of the directory, or a privileged user
// may rename a file over it.
bool StickyBars(const struct stat& directory, const struct stat& file) {
  if ((directory.st_mode & S_ISVTX) == 0) return false;
  const uid_t user = ::geteuid();
  return user != 0 && user != file.st_uid && user != directory.st_uid;
}

}  // namespace

std::optional<Files::Unwritable> PosixFiles::CheckWritable(std::string_view name, bool replace) {
  DirectoryLooks looks;
  return CheckWritable(name, replace, looks);
}

std::optional<Files::Unwritable> PosixFiles::CheckAllWritable(
    std::initializer_list<std::string_view> names, bool replace) {
  DirectoryLooks looks;
  for (const std::string_view name : names) {
    if (std::optional<Unwritable> refused = CheckWritable(name, replace, looks)) return refused;
  }
  return std::nullopt;
}

std::optional<Files::Unwritable> PosixFiles::CheckWritable(std::string_view name, bool replace,
                                                           DirectoryLooks& looks) {
  // The name as written first: its directories are listed only when that is not there.
  std::string named = DosPathAsWritten(name, base_);
  if (named.empty()) return std::nullopt;
  struct stat info {};
  int found = ::lstat(named.c_str(), &info);
  if (found != 0) {
    const int error = errno;
    std::string matched =
        error == ENOENT ? ResolveMissingDosPath(name, base_) : ResolveDosPath(name, base_);
    if (matched != named) {
      named = std::move(matched);
      found = ::lstat(named.c_str(), &info);
    } else {
      errno = error;
    }
  }
  // A symbolic link is followed to its end: a replace writes its new file beside the file
  // itself, so that is where the directory and the file are looked at.
  const bool link = found == 0 && S_ISLNK(info.st_mode);
  if (link) found = ::stat(named.c_str(), &info);
  if (found != 0) {
    const int error = errno;
    if (error != ENOENT && error != EACCES) return std::nullopt;
    // Not there yet, it is created in the directory the name gives; or that directory
    // cannot be searched.
    std::string directory = ParentPath(named);
    if (directory.empty()) directory = ".";
    struct stat directoryInfo {};
    std::optional<Unwritable> refused = looks.Refused(directory, directoryInfo);
    if (!refused && error == EACCES) refused = Refusal(named, false, "cannot be reached");
    return refused;
  }
  const std::string path = link ? CanonicalPath(named) : named;
  // A FIFO or a device is refused by the change itself, as a bad file name.
  if (!S_ISREG(info.st_mode)) return std::nullopt;
  // The directory first: where the sysop forgot to give the game its directory, that is
  // what to mend (its files are then the user's to mend too).
  if (replace) {
    std::string directory = ParentPath(path);
    if (directory.empty()) directory = ".";
    struct stat directoryInfo {};
    if (std::optional<Unwritable> refused = looks.Refused(directory, directoryInfo)) {
      return refused;
    }
    if (StickyBars(directoryInfo, info)) {
      return Refusal(CanonicalPath(path), false, "cannot be replaced in its sticky directory");
    }
  }
  UniqueFd fd(RetryOnInterrupt(
      [&] { return ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC); }));
  if (!fd.Valid()) return Refusal(CanonicalPath(path), false, "is not writable");
  struct flock request {};
  request.l_type = F_WRLCK;
  request.l_whence = SEEK_SET;
  // The lock, when taken, ends with the descriptor.
  if (RetryOnInterrupt([&] { return ::fcntl(fd.Get(), F_SETLK, &request); }) != 0 &&
      errno != EAGAIN && errno != EACCES) {
    // Held by another program (EAGAIN, EACCES) the lock works, and the change waits for it
    // as always.
    return Refusal(CanonicalPath(path), false, "cannot be locked");
  }
  return std::nullopt;
}

}  // namespace zq
