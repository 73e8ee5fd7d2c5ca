// A program started with some of its standard descriptors closed gets /dev/null in their
// place, so that no file it opens later takes the number of its output.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "os/standard_descriptors.h"
#include "tests/support/file_checks.h"

namespace zq::test {
namespace {

std::size_t OpenDescriptors() {
  std::size_t count = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
    ++count;
  }
  return count;
}

// 0 when every standard descriptor is open as it should be: the closed ones on /dev/null
// for reading (0) or writing (1, 2), the others still on the pipe they were left on.
int CheckedAfterClosing(const std::vector<int>& closed) {
  int ends[2];
  if (::pipe(ends) != 0) return 10;
  struct stat pipe {};
  if (::fstat(ends[0], &pipe) != 0) return 11;
  for (int fd = 0; fd <= 2; ++fd) {
    if (::dup2(fd == 0 ? ends[0] : ends[1], fd) != fd) return 12;
  }
  ::close(ends[0]);
  ::close(ends[1]);
  const std::size_t openBefore = OpenDescriptors();
  for (const int fd : closed) ::close(fd);
  OpenClosedStandardDescriptors();
  struct stat null {};
  if (::stat("/dev/null", &null) != 0) return 13;
  for (int fd = 0; fd <= 2; ++fd) {
    struct stat info {};
    if (::fstat(fd, &info) != 0) return 20 + fd;
    const bool wasClosed = std::find(closed.begin(), closed.end(), fd) != closed.end();
    const struct stat& expected = wasClosed ? null : pipe;
    if (info.st_dev != expected.st_dev || info.st_ino != expected.st_ino) return 30 + fd;
    const int mode = ::fcntl(fd, F_GETFL) & O_ACCMODE;
    if (wasClosed && mode != (fd == 0 ? O_RDONLY : O_WRONLY)) return 40 + fd;
  }
  // Nothing else was left open.
  return OpenDescriptors() == openBefore ? 0 : 50;
}

TEST(StandardDescriptors, ClosedOnesAreOpenedOnDevNullAndOpenOnesLeftAlone) {
  const std::vector<std::vector<int>> cases = {{}, {0}, {1}, {2}, {0, 2}, {1, 2}, {0, 1, 2}};
  for (const auto& closed : cases) {
    std::string what = "closed:";
    for (const int fd : closed) what += " " + std::to_string(fd);
    EXPECT_EQ(InChild([&] { return CheckedAfterClosing(closed); }), 0) << what;
  }
}

}  // namespace
}  // namespace zq::test
