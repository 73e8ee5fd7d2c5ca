#include "platform/os/posix_files.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "platform/failures.h"
#include "tests/support/fakes.h"

namespace zq {
namespace {

namespace fs = std::filesystem;

constexpr int kLocation = 41;

// The error number `body` failed with, or 0 when it did not fail.
int FailureOf(const std::function<void()>& body) {
  try {
    body();
  } catch (const RuntimeFailure& failure) {
    EXPECT_EQ(failure.location, kLocation);
    return failure.number;
  }
  return 0;
}

std::set<std::string> Listing(const fs::path& directory) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(directory)) {
    names.insert(entry.path().filename().string());
  }
  return names;
}

mode_t ModeOf(const fs::path& path) {
  struct stat info {};
  EXPECT_EQ(::stat(path.c_str(), &info), 0);
  return info.st_mode & 07777;
}

// Starts `body` in a child process whose exit status is what `body` returns; a child
// that hangs is ended by its alarm.
pid_t Spawn(const std::function<int()>& body) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::alarm(60);
    int status = 1;
    try {
      status = body();
    } catch (...) {
      status = 2;
    }
    ::_exit(status);
  }
  return pid;
}

int ExitOf(pid_t pid) {
  int status = 0;
  EXPECT_EQ(::waitpid(pid, &status, 0), pid);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

int InChild(const std::function<int()>& body) {
  return ExitOf(Spawn(body));
}

// Another process holding an fcntl lock on `path` until it is released, or until
// `holdMilliseconds` have passed.
class LockHolder {
 public:
  LockHolder(const fs::path& path, short type, int holdMilliseconds = 20000) {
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

// What the fixture's directory holds before any call.
const std::set<std::string> kUntouched{"loop", "scores.txt", "sub"};

class PosixFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir.Write("scores.txt", "\"\",0\r\n");
    fs::create_directory(dir.Path() / "sub");
    fs::create_symlink("loop", dir.Path() / "loop");
  }

  test::TempDir dir;
  PosixFiles files{dir.Path()};
};

TEST_F(PosixFilesTest, FailuresCarryTheirNumbers) {
  using Op = std::function<void(PosixFiles&)>;
  auto read = [](std::string name) -> Op {
    return [name](PosixFiles& f) { f.ReadAll(name, kLocation, Files::kDefaultLimit); };
  };
  auto replace = [](std::string name) -> Op {
    return [name](PosixFiles& f) { f.Replace(name, "x", kLocation); };
  };
  auto append = [](std::string name) -> Op {
    return [name](PosixFiles& f) { f.Append(name, "x", kLocation); };
  };
  auto update = [](std::string name) -> Op {
    return [name](PosixFiles& f) {
      f.Update(
          name, [](const std::string& s) { return s; }, kLocation);
    };
  };
  const struct {
    const char* what;
    Op op;
    int number;
  } cases[] = {
      {"empty name", read(""), kBadFileName},
      {"drive alone", read("C:"), kBadFileName},
      {"NUL byte", read(std::string("SCORES\0.TXT", 11)), kBadFileName},
      {"NUL byte, replace", replace(std::string("NEW\0.TXT", 8)), kBadFileName},
      {"too long", read(std::string(300, 'A')), kBadFileName},
      {"directory read", read("SUB"), kBadFileName},
      {"directory replaced", replace("SUB"), kBadFileName},
      {"directory appended", append("SUB"), kBadFileName},
      {"file as directory", read("SCORES.TXT\\X"), kBadFileName},
      {"file as directory, replace", replace("SCORES.TXT\\X"), kBadFileName},
      {"missing file", read("MISSING.TXT"), kFileNotFound},
      {"missing directory", read("NODIR\\FILE.TXT"), kFileNotFound},
      {"missing file updated", update("MISSING.TXT"), kFileNotFound},
      {"new file, missing directory", replace("NODIR\\NEW.TXT"), kPathNotFound},
      {"append, missing directory", append("NODIR\\LOG.TXT"), kPathNotFound},
      {"a device appended to", append("/dev/full"), kBadFileName},
      {"other failure (symlink loop)", read("LOOP"), kFileAccessError},
  };
  for (const auto& c : cases) EXPECT_EQ(FailureOf([&] { c.op(files); }), c.number) << c.what;
  // Failures leave nothing behind.
  EXPECT_EQ(Listing(dir.Path()), kUntouched);
}

TEST_F(PosixFilesTest, RefusedAccessIsPermissionDenied) {
  if (::geteuid() == 0) GTEST_SKIP() << "permissions do not bind root";
  dir.Write("secret.txt", "s");
  fs::permissions(dir.Path() / "secret.txt", fs::perms::none);
  EXPECT_EQ(FailureOf([&] { files.ReadAll("SECRET.TXT", kLocation, 100); }), kPermissionDenied);
  // A file that may be read but not written is not changed, though its directory allows it.
  dir.Write("fixed.txt", "f");
  fs::permissions(dir.Path() / "fixed.txt", fs::perms::owner_read);
  EXPECT_EQ(FailureOf([&] { files.Replace("FIXED.TXT", "n", kLocation); }), kPermissionDenied);
  EXPECT_EQ(FailureOf([&] {
              files.Update(
                  "FIXED.TXT", [](const std::string& s) { return s + "n"; }, kLocation);
            }),
            kPermissionDenied);
  EXPECT_EQ(dir.Read("fixed.txt"), "f");
  fs::create_directory(dir.Path() / "ro");
  dir.Write("ro/file.txt", "r");
  fs::permissions(dir.Path() / "ro", fs::perms::owner_read | fs::perms::owner_exec);
  // A read needs nothing beside its file, so it works where nothing may be written.
  EXPECT_EQ(files.ReadAll("RO\\FILE.TXT", kLocation, 100), "r");
  EXPECT_EQ(FailureOf([&] { files.Replace("RO\\NEW.TXT", "n", kLocation); }), kPermissionDenied);
  EXPECT_EQ(FailureOf([&] { files.Replace("RO\\FILE.TXT", "n", kLocation); }), kPermissionDenied);
  fs::permissions(dir.Path() / "ro", fs::perms::owner_all);
  EXPECT_EQ(Listing(dir.Path() / "ro"), (std::set<std::string>{"file.txt"}));
  EXPECT_EQ(Listing(dir.Path()),
            (std::set<std::string>{"fixed.txt", "loop", "ro", "scores.txt", "secret.txt", "sub"}));
}

TEST_F(PosixFilesTest, ReadAllStopsAtTheLimit) {
  dir.Write("digits.txt", "0123456789");
  EXPECT_EQ(files.ReadAll("DIGITS.TXT", kLocation, 4), "0123");
  EXPECT_EQ(files.ReadAll("DIGITS.TXT", kLocation, 10), "0123456789");
  EXPECT_EQ(files.ReadAll("digits.txt", kLocation, Files::kDefaultLimit), "0123456789");
  EXPECT_EQ(Listing(dir.Path()),
            (std::set<std::string>{"digits.txt", "loop", "scores.txt", "sub"}));
}

TEST_F(PosixFilesTest, ReplaceWritesTheFileWholeAndKeepsItsMode) {
  fs::permissions(dir.Path() / "scores.txt", static_cast<fs::perms>(0604));
  files.Replace("SCORES.TXT", "\"ANN\",5\r\n", kLocation);
  EXPECT_EQ(dir.Read("scores.txt"), "\"ANN\",5\r\n");
  EXPECT_EQ(ModeOf(dir.Path() / "scores.txt"), 0604u);

  const mode_t saved = ::umask(027);
  files.Replace("NEW.TXT", "", kLocation);
  ::umask(saved);
  EXPECT_EQ(dir.Read("NEW.TXT"), "");
  EXPECT_EQ(ModeOf(dir.Path() / "NEW.TXT"), 0640u);
  EXPECT_EQ(Listing(dir.Path()), (std::set<std::string>{"NEW.TXT", "loop", "scores.txt", "sub"}));
}

TEST_F(PosixFilesTest, ReplaceThatCannotFinishLeavesTheOldFile) {
  const std::string big(100000, 'b');
  // The file size limit cuts the write short, as a full disk would.
  const int number = InChild([&] {
    ::signal(SIGXFSZ, SIG_IGN);
    const rlimit small{1000, 1000};
    ::setrlimit(RLIMIT_FSIZE, &small);
    return FailureOf([&] { files.Replace("SCORES.TXT", big, kLocation); });
  });
  EXPECT_EQ(number, kFileAccessError);
  EXPECT_EQ(dir.Read("scores.txt"), "\"\",0\r\n");
  EXPECT_EQ(Listing(dir.Path()), kUntouched);
}

TEST_F(PosixFilesTest, ProcessKilledDuringReplaceLeavesTheOldFile) {
  // Past the file size limit the kernel kills the writer in the middle of the write.
  const int status = InChild([&] {
    const rlimit small{1000, 1000};
    ::setrlimit(RLIMIT_FSIZE, &small);
    files.Replace("SCORES.TXT", std::string(100000, 'k'), kLocation);
    return 0;
  });
  EXPECT_EQ(status, 128 + SIGXFSZ);
  EXPECT_EQ(files.ReadAll("SCORES.TXT", kLocation, Files::kDefaultLimit), "\"\",0\r\n");
  files.Replace("SCORES.TXT", "next", kLocation);
  EXPECT_EQ(dir.Read("scores.txt"), "next");
}

TEST_F(PosixFilesTest, UpdateAppliesTheChangeOrLeavesTheFile) {
  files.Update(
      "SCORES.TXT", [](const std::string& s) { return s + "\"ANN\",5\r\n"; }, kLocation);
  EXPECT_EQ(dir.Read("scores.txt"), "\"\",0\r\n\"ANN\",5\r\n");
  EXPECT_THROW(files.Update(
                   "SCORES.TXT",
                   [](const std::string&) -> std::string {
                     throw RuntimeFailure{62, 41};
                   },
                   kLocation),
               RuntimeFailure);
  EXPECT_EQ(dir.Read("scores.txt"), "\"\",0\r\n\"ANN\",5\r\n");
  EXPECT_EQ(Listing(dir.Path()), kUntouched);
}

TEST_F(PosixFilesTest, AppendCreatesAndKeepsEarlierBytes) {
  files.Append("DPERR.LOG", "one\r\n", kLocation);
  files.Append("dperr.log", "two\r\n", kLocation);
  EXPECT_EQ(dir.Read("DPERR.LOG"), "one\r\ntwo\r\n");
  EXPECT_EQ(Listing(dir.Path()), (std::set<std::string>{"DPERR.LOG", "loop", "scores.txt", "sub"}));
}

TEST_F(PosixFilesTest, LocksHeldElsewhereAreWaitedForThenRefused) {
  const fs::path scores = dir.Path() / "scores.txt";
  dir.Write("log.txt", "");
  const struct {
    const char* what;
    fs::path locked;
    short type;
    std::function<void()> op;
  } cases[] = {
      {"a writer keeps readers out", scores, F_WRLCK,
       [&] { files.ReadAll("SCORES.TXT", kLocation, 100); }},
      {"a reader keeps writers out", scores, F_RDLCK,
       [&] { files.Replace("SCORES.TXT", "x", kLocation); }},
      {"a writer keeps writers out", scores, F_WRLCK,
       [&] { files.Replace("SCORES.TXT", "x", kLocation); }},
      {"a reader keeps updates out", scores, F_RDLCK,
       [&] {
         files.Update(
             "SCORES.TXT", [](const std::string& s) { return s; }, kLocation);
       }},
      {"appends wait for the file itself", dir.Path() / "log.txt", F_WRLCK,
       [&] { files.Append("LOG.TXT", "x", kLocation); }},
  };
  for (const auto& c : cases) {
    LockHolder holder(c.locked, c.type);
    EXPECT_EQ(FailureOf(c.op), kPermissionDenied) << c.what;
  }
  EXPECT_EQ(dir.Read("scores.txt"), "\"\",0\r\n");
  EXPECT_EQ(dir.Read("log.txt"), "");
  EXPECT_EQ(Listing(dir.Path()), (std::set<std::string>{"log.txt", "loop", "scores.txt", "sub"}));
}

TEST_F(PosixFilesTest, ReadersShareAndALockLetGoWithinTheWaitIsTaken) {
  {
    LockHolder reader(dir.Path() / "scores.txt", F_RDLCK);
    EXPECT_EQ(files.ReadAll("SCORES.TXT", kLocation, 100), "\"\",0\r\n");
  }
  LockHolder writer(dir.Path() / "scores.txt", F_WRLCK, 300);
  files.Replace("SCORES.TXT", "after", kLocation);
  EXPECT_EQ(files.ReadAll("SCORES.TXT", kLocation, 100), "after");
}

TEST_F(PosixFilesTest, ConcurrentUpdatesLoseNoLine) {
  constexpr int kEach = 150;
  auto appender = [&](char who) {
    return [&, who] {
      PosixFiles own(dir.Path());
      for (int i = 0; i < kEach; ++i) {
        own.Update(
            "SCORES.TXT",
            [&](const std::string& s) { return s + who + std::to_string(i) + "\r\n"; }, kLocation);
      }
      return 0;
    };
  };
  const pid_t first = Spawn(appender('a'));
  const pid_t second = Spawn(appender('b'));
  ASSERT_EQ(ExitOf(first), 0);
  ASSERT_EQ(ExitOf(second), 0);

  std::vector<std::string> a, b;
  std::string bytes = dir.Read("scores.txt");
  ASSERT_EQ(bytes.substr(0, 6), "\"\",0\r\n");
  for (std::size_t at = 6; at < bytes.size();) {
    const std::size_t end = bytes.find("\r\n", at);
    ASSERT_NE(end, std::string::npos);
    const std::string line = bytes.substr(at, end - at);
    (line[0] == 'a' ? a : b).push_back(line.substr(1));
    at = end + 2;
  }
  ASSERT_EQ(a.size(), static_cast<std::size_t>(kEach));
  ASSERT_EQ(b.size(), static_cast<std::size_t>(kEach));
  for (int i = 0; i < kEach; ++i) {
    EXPECT_EQ(a[static_cast<std::size_t>(i)], std::to_string(i));
    EXPECT_EQ(b[static_cast<std::size_t>(i)], std::to_string(i));
  }
  EXPECT_EQ(Listing(dir.Path()), kUntouched);
}

// Whether process `pid` has the file `file` (device and inode) open.
bool HasOpen(pid_t pid, const struct stat& file) {
  std::error_code error;
  for (fs::directory_iterator it("/proc/" + std::to_string(pid) + "/fd", error), end;
       !error && it != end; it.increment(error)) {
    struct stat info {};
    if (::stat(it->path().c_str(), &info) == 0 && info.st_dev == file.st_dev &&
        info.st_ino == file.st_ino) {
      return true;
    }
  }
  return false;
}

TEST_F(PosixFilesTest, WhoWaitedOnAFileReplacedMeanwhileTakesTheNewOne) {
  const fs::path scores = dir.Path() / "scores.txt";
  const struct {
    const char* what;
    std::function<void()> op;
    const char* expected;
  } cases[] = {
      {"a read returns the new bytes",
       [&] { EXPECT_EQ(files.ReadAll("SCORES.TXT", kLocation, 100), "new\r\n"); }, "new\r\n"},
      {"an update changes the new bytes",
       [&] {
         files.Update(
             "SCORES.TXT", [](const std::string& s) { return s + "mine\r\n"; }, kLocation);
       },
       "new\r\nmine\r\n"},
  };
  for (const auto& c : cases) {
    dir.Write("scores.txt", "old\r\n");
    struct stat old {};
    ASSERT_EQ(::stat(scores.c_str(), &old), 0);
    int locked[2];
    ASSERT_EQ(::pipe(locked), 0);
    const pid_t waiter = ::getpid();
    // A writer: holds the old file locked while it renames a new file over the name, and
    // does so only once this process has opened the old file and waits on it.
    const pid_t writer = Spawn([&] {
      const int fd = ::open(scores.c_str(), O_RDWR);
      struct flock request {};
      request.l_type = F_WRLCK;
      request.l_whence = SEEK_SET;
      if (fd < 0 || ::fcntl(fd, F_SETLK, &request) != 0) return 3;
      if (::write(locked[1], "k", 1) != 1) return 4;
      while (!HasOpen(waiter, old)) ::usleep(1000);
      ::usleep(100 * 1000);
      dir.Write("scores.txt.new", "new\r\n");
      if (::rename((dir.Path() / "scores.txt.new").c_str(), scores.c_str()) != 0) return 5;
      ::usleep(100 * 1000);
      return 0;
    });
    ::close(locked[1]);
    char byte = 0;
    ASSERT_EQ(::read(locked[0], &byte, 1), 1) << c.what;
    ::close(locked[0]);
    c.op();
    EXPECT_EQ(ExitOf(writer), 0) << c.what;
    EXPECT_EQ(dir.Read("scores.txt"), c.expected) << c.what;
    EXPECT_EQ(Listing(dir.Path()), kUntouched) << c.what;
  }
}

}  // namespace
}  // namespace zq
