#include "os/file_owner.h"

#include <sys/stat.h>
#include <unistd.h>

#include "os/unique_fd.h"

namespace zq {

bool TakeOverOwnership(int fd, const struct stat& old) {
  struct stat now {};
  if (RetryOnInterrupt([&] { return ::fstat(fd, &now); }) != 0) return false;
  // Owner and group first: a change of owner takes the set-user and set-group bits off.
  if (::geteuid() == 0) {
    if (now.st_uid != old.st_uid || now.st_gid != old.st_gid) {
      static_cast<void>(RetryOnInterrupt([&] { return ::fchown(fd, old.st_uid, old.st_gid); }));
    }
  } else if (now.st_gid != old.st_gid) {
    // Refused unless this user is in that group; the file then keeps the user's own.
    static_cast<void>(
        RetryOnInterrupt([&] { return ::fchown(fd, static_cast<uid_t>(-1), old.st_gid); }));
  }
  return RetryOnInterrupt([&] { return ::fchmod(fd, old.st_mode & 07777); }) == 0;
}

bool SettleNewFile(int fd, const std::string& directory, mode_t leastMode) {
  struct stat now {};
  struct stat place {};
  if (RetryOnInterrupt([&] { return ::fstat(fd, &now); }) != 0) return false;
  const bool placeKnown = RetryOnInterrupt([&] {
                            return ::stat(directory.empty() ? "." : directory.c_str(), &place);
                          }) == 0;
  mode_t mode = now.st_mode & 07777;
  mode |= leastMode;
  if (placeKnown && (place.st_mode & S_ISGID) != 0 && (place.st_mode & S_IWGRP) != 0) {
    mode |= 0664;
  }
  if (placeKnown && ::geteuid() == 0 &&
      (now.st_uid != place.st_uid || now.st_gid != place.st_gid)) {
    static_cast<void>(RetryOnInterrupt([&] { return ::fchown(fd, place.st_uid, place.st_gid); }));
  }
  if (mode == (now.st_mode & 07777)) return true;
  return RetryOnInterrupt([&] { return ::fchmod(fd, mode); }) == 0;
}

}  // namespace zq
