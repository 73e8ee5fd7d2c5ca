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
      {"disk full", append("/dev/full"), kDiskFull},
      {"other failure (symlink loop)", read("LOOP"), kFileAccessError},
  };
  for (const auto& c : cases) EXPECT_EQ(FailureOf([&] { c.op(files); }), c.number) << c.what;
  // A failed read or update leaves no lock file behind.
  EXPECT_EQ(Listing(dir.Path()), (std::set<std::string>{"loop", "scores.txt", "sub", "sub.lock"}));
}

TEST_F(PosixFilesTest, RefusedAccessIsPermissionDenied) {
  if (::geteuid() == 0) GTEST_SKIP() << "permissions do not bind root";
  dir.Write("secret.txt", "s");
  fs::permissions(dir.Path() / "secret.txt", fs::perms::none);
  EXPECT_EQ(FailureOf([&] { files.ReadAll("SECRET.TXT", kLocation, 100); }), kPermissionDenied);
  fs::create_directory(dir.Path() / "ro");
  dir.Write("ro/file.txt", "r");
  fs::permissions(dir.Path() / "ro", fs::perms::owner_read | fs::perms::owner_exec);
  // Where no lock file can be made nobody can replace the file either: read it unlocked.
  EXPECT_EQ(files.ReadAll("RO\\FILE.TXT", kLocation, 100), "r");
  EXPECT_EQ(FailureOf([&] { files.Replace("RO\\NEW.TXT", "n", kLocation); }), kPermissionDenied);
  fs::permissions(dir.Path() / "ro", fs::perms::owner_all);
}

TEST_F(PosixFilesTest, ReadAllStopsAtTheLimit) {
  dir.Write("digits.txt", "0123456789");
  EXPECT_EQ(files.ReadAll("DIGITS.TXT", kLocation, 4), "0123");
  EXPECT_EQ(files.ReadAll("DIGITS.TXT", kLocation, 10), "0123456789");
  EXPECT_EQ(files.ReadAll("digits.txt", kLocation, Files::kDefaultLimit), "0123456789");
  EXPECT_TRUE(dir.Exists("digits.txt.lock"));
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
  EXPECT_EQ(Listing(dir.Path()), (std::set<std::string>{"NEW.TXT", "NEW.TXT.lock", "loop",
                                                        "scores.txt", "scores.txt.lock", "sub"}));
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
  EXPECT_EQ(Listing(dir.Path()),
            (std::set<std::string>{"loop", "scores.txt", "scores.txt.lock", "sub"}));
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
}

TEST_F(PosixFilesTest, AppendCreatesAndKeepsEarlierBytes) {
  files.Append("DPERR.LOG", "one\r\n", kLocation);
  files.Append("dperr.log", "two\r\n", kLocation);
  EXPECT_EQ(dir.Read("DPERR.LOG"), "one\r\ntwo\r\n");
  EXPECT_FALSE(dir.Exists("DPERR.LOG.lock"));
}

TEST_F(PosixFilesTest, LocksHeldElsewhereAreWaitedForThenRefused) {
  const fs::path lock = dir.Path() / "scores.txt.lock";
  dir.Write("log.txt", "");
  const struct {
    const char* what;
    fs::path locked;
    short type;
    std::function<void()> op;
  } cases[] = {
      {"a writer keeps readers out", lock, F_WRLCK,
       [&] { files.ReadAll("SCORES.TXT", kLocation, 100); }},
      {"a reader keeps writers out", lock, F_RDLCK,
       [&] { files.Replace("SCORES.TXT", "x", kLocation); }},
      {"a reader keeps updates out", lock, F_RDLCK,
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
}

TEST_F(PosixFilesTest, ReadersShareAndALockLetGoWithinTheWaitIsTaken) {
  {
    LockHolder reader(dir.Path() / "scores.txt.lock", F_RDLCK);
    EXPECT_EQ(files.ReadAll("SCORES.TXT", kLocation, 100), "\"\",0\r\n");
  }
  LockHolder writer(dir.Path() / "scores.txt.lock", F_WRLCK, 300);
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
}

}  // namespace
}  // namespace zq
