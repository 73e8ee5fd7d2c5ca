// A descriptor that is closed when its owner goes, and the retry of a call that a signal
// interrupted.
#pragma once

#include <unistd.h>

#include <cerrno>
#include <utility>

namespace zq {

class UniqueFd {
 public:
  UniqueFd() = default;
  explicit UniqueFd(int fd) : fd_(fd) {}
  UniqueFd(UniqueFd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  UniqueFd& operator=(UniqueFd&& other) noexcept {
    if (this != &other) Reset(std::exchange(other.fd_, -1));
    return *this;
  }
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;
  ~UniqueFd() { Reset(); }

  int Get() const { return fd_; }
  bool Valid() const { return fd_ >= 0; }
  int Release() { return std::exchange(fd_, -1); }
  // Closes now and says whether the close succeeded: some file systems (NFS) report a
  // failed write only there. The descriptor is gone either way, so a close that a signal
  // interrupted is not made again (the number may already be another file's) and counts
  // as done.
  [[nodiscard]] bool Close() { return ::close(std::exchange(fd_, -1)) == 0 || errno == EINTR; }
  // A close that fails leaves nothing to retry on Linux: the descriptor is gone either way.
  void Reset(int fd = -1) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
  }

 private:
  int fd_ = -1;
};

// Calls `call` again for as long as it fails with EINTR (returns -1 with errno EINTR), and
// returns its last result: a system call that a signal interrupted is simply made again.
template <typename Call>
auto RetryOnInterrupt(Call call) {
  auto result = call();
  while (result == -1 && errno == EINTR) result = call();
  return result;
}

}  // namespace zq
