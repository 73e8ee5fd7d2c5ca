// Another process holding an fcntl lock on a file, as another node of the BBS does while it
// reads or saves: taken before the constructor returns, let go when the holder is
// destroyed or `holdMilliseconds` have passed.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>

namespace zq::test {

class LockHolder {
 public:
  LockHolder(const std::filesystem::path& path, short type, int holdMilliseconds = 20000) {
    int ready[2];
    int release[2];
    if (::pipe(ready) != 0 || ::pipe(release) != 0) throw std::runtime_error("pipe");
    pid_ = ::fork();
    if (pid_ == 0) {
      ::close(ready[0]);
      ::close(release[1]);
      const int fd = ::open(path.c_str(), O_RDWR | O_CREAT, 0666);
      struct flock request {};
      request.l_type = type;
      request.l_whence = SEEK_SET;
      if (fd < 0 || ::fcntl(fd, F_SETLK, &request) != 0) ::_exit(1);
      if (::write(ready[1], "k", 1) != 1) ::_exit(1);
      pollfd wait{release[0], POLLIN, 0};
      ::poll(&wait, 1, holdMilliseconds);
      ::_exit(0);
    }
    ::close(ready[1]);
    ::close(release[0]);
    release_ = release[1];
    pollfd wait{ready[0], POLLIN, 0};
    char byte = 0;
    const bool locked = ::poll(&wait, 1, 10000) == 1 && ::read(ready[0], &byte, 1) == 1;
    ::close(ready[0]);
    EXPECT_TRUE(locked) << "the child did not take its lock";
  }
  LockHolder(const LockHolder&) = delete;
  LockHolder& operator=(const LockHolder&) = delete;
  ~LockHolder() {
    ::close(release_);
    int status = 0;
    ::waitpid(pid_, &status, 0);
  }

 private:
  pid_t pid_ = -1;
  int release_ = -1;
};

}  // namespace zq::test
