// The file layer's lock waits: how long they last, and that a stop (the signal watch's
// descriptor turning readable) ends each of them at once, except an append's, whose lock is
// held elsewhere only for one write and whose line must not be lost.
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>

#include "os/posix_files.h"
#include "os/signal_watch.h"
#include "platform/failures.h"
#include "tests/support/fakes.h"
#include "tests/support/file_checks.h"
#include "tests/support/lock_holder.h"

namespace zq::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr int kLocation = 41;

// Waits far longer than any case here may take, so that a wait that ends shows a stop.
constexpr LockWaits kLongWaits{20s, 20s};

// A stop descriptor: readable once Request() has written to it.
class Stop {
 public:
  Stop() {
    if (::pipe2(ends_, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
  }
  ~Stop() {
    ::close(ends_[0]);
    ::close(ends_[1]);
  }
  Stop(const Stop&) = delete;
  Stop& operator=(const Stop&) = delete;
  int Descriptor() const { return ends_[0]; }
  void Request() { ASSERT_EQ(::write(ends_[1], "s", 1), 1); }

 private:
  int ends_[2];
};

std::chrono::milliseconds Since(Clock::time_point start) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
}

class FileWaitsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir.Write("ZQ-3.SCO", "\"\",0\r\n");
    dir.Write("ZQ-3.PND", "\"Ann\",5,\"05-14-1992\"\r\n");
  }
  TempDir dir;
};

TEST_F(FileWaitsTest, AStopEndsEveryLockWaitAtOnce) {
  const fs::path scores = dir.Path() / "ZQ-3.SCO";
  const fs::path pending = dir.Path() / "ZQ-3.PND";
  const auto both = [](const std::string& s, const std::string& p) { return s + p; };
  const struct {
    const char* what;
    fs::path locked;
    short type;
    std::function<void(PosixFiles&)> op;
  } cases[] = {
      {"a read", scores, F_WRLCK, [](PosixFiles& f) { f.ReadAll("ZQ-3.SCO", kLocation); }},
      {"a read by lines", scores, F_WRLCK,
       [](PosixFiles& f) { f.ReadLines("ZQ-3.SCO", kLocation, 6, 4096); }},
      {"a read with pending lines", scores, F_WRLCK,
       [](PosixFiles& f) { f.ReadWithPending("ZQ-3.SCO", "ZQ-3.PND", kLocation); }},
      {"the pending lines of a read", pending, F_WRLCK,
       [](PosixFiles& f) { f.ReadWithPending("ZQ-3.SCO", "ZQ-3.PND", kLocation); }},
      {"a replace", scores, F_RDLCK, [](PosixFiles& f) { f.Replace("ZQ-3.SCO", "x", kLocation); }},
      {"an update", scores, F_RDLCK,
       [](PosixFiles& f) {
         f.Update(
             "ZQ-3.SCO", [](const std::string& s) { return s; }, kLocation);
       }},
      {"an update with pending lines", scores, F_RDLCK,
       [&](PosixFiles& f) { f.UpdateWithPending("ZQ-3.SCO", "ZQ-3.PND", both, kLocation); }},
      {"the pending lines of an update", pending, F_WRLCK,
       [&](PosixFiles& f) { f.UpdateWithPending("ZQ-3.SCO", "ZQ-3.PND", both, kLocation); }},
  };
  for (const auto& c : cases) {
    // The stop asked for before the wait begins, and while it lasts.
    for (const bool during : {false, true}) {
      SCOPED_TRACE(std::string(c.what) + (during ? ", stop during the wait" : ", stop before"));
      LockHolder holder(c.locked, c.type);
      Stop stop;
      PosixFiles files(dir.Path(), stop.Descriptor(), kLongWaits);
      if (!during) stop.Request();
      std::thread later;
      if (during) {
        later = std::thread([&] {
          std::this_thread::sleep_for(200ms);
          stop.Request();
        });
      }
      const auto start = Clock::now();
      EXPECT_RUNTIME_FAILURE(c.op(files), kPermissionDenied, kLocation);
      EXPECT_LT(Since(start), 5s);
      if (later.joinable()) later.join();
    }
  }
  // Nothing was changed, and the pending line is still pending (an update that claimed it
  // before its wait ended left it claimed), to be taken in once by the next update.
  EXPECT_EQ(dir.Read("ZQ-3.SCO"), "\"\",0\r\n");
  PosixFiles files(dir.Path());
  EXPECT_EQ(files.ReadWithPending("ZQ-3.SCO", "ZQ-3.PND", kLocation).pending,
            "\"Ann\",5,\"05-14-1992\"\r\n");
  files.UpdateWithPending("ZQ-3.SCO", "ZQ-3.PND", both, kLocation);
  EXPECT_EQ(dir.Read("ZQ-3.SCO"), "\"\",0\r\n\"Ann\",5,\"05-14-1992\"\r\n");
  EXPECT_EQ(Listing(dir.Path()), (std::set<std::string>{"ZQ-3.SCO"}));
}

TEST_F(FileWaitsTest, AStopRefusesNothingThatNeedsNoWait) {
  Stop stop;
  stop.Request();
  PosixFiles files(dir.Path(), stop.Descriptor(), kLongWaits);
  EXPECT_EQ(files.ReadAll("ZQ-3.SCO", kLocation), "\"\",0\r\n");
  files.UpdateWithPending(
      "ZQ-3.SCO", "ZQ-3.PND", [](const std::string& s, const std::string& p) { return s + p; },
      kLocation);
  EXPECT_EQ(dir.Read("ZQ-3.SCO"), "\"\",0\r\n\"Ann\",5,\"05-14-1992\"\r\n");
}

TEST_F(FileWaitsTest, AnAppendWaitsForItsLockThoughAStopCame) {
  Stop stop;
  stop.Request();
  PosixFiles files(dir.Path(), stop.Descriptor(), kLongWaits);
  {
    LockHolder holder(dir.Path() / "ZQ-3.PND", F_WRLCK, 300);
    files.Append("ZQ-3.PND", "\"Bob\",7,\"05-14-1992\"\r\n", kLocation);
  }
  EXPECT_EQ(dir.Read("ZQ-3.PND"), "\"Ann\",5,\"05-14-1992\"\r\n\"Bob\",7,\"05-14-1992\"\r\n");
}

TEST_F(FileWaitsTest, TheUpdateWithPendingLinesWaitsLongerThanTheOthers) {
  PosixFiles files(dir.Path(), -1, LockWaits{100ms, 5000ms});
  const auto same = [](const std::string& s) { return s; };
  const auto both = [](const std::string& s, const std::string& p) { return s + p; };
  {
    LockHolder holder(dir.Path() / "ZQ-3.SCO", F_RDLCK, 800);
    EXPECT_RUNTIME_FAILURE(files.Update("ZQ-3.SCO", same, kLocation), kPermissionDenied, kLocation);
    files.UpdateWithPending("ZQ-3.SCO", "ZQ-3.PND", both, kLocation);
  }
  EXPECT_EQ(dir.Read("ZQ-3.SCO"), "\"\",0\r\n\"Ann\",5,\"05-14-1992\"\r\n");
  // And it too gives up once its wait has passed.
  PosixFiles quick(dir.Path(), -1, LockWaits{100ms, 300ms});
  LockHolder holder(dir.Path() / "ZQ-3.SCO", F_RDLCK);
  const auto start = Clock::now();
  EXPECT_RUNTIME_FAILURE(quick.UpdateWithPending("ZQ-3.SCO", "ZQ-3.PND", both, kLocation),
                         kPermissionDenied, kLocation);
  EXPECT_GE(Since(start), 300ms);
}

TEST_F(FileWaitsTest, SigtermEndsAWaitAndTheSignalWatchStillSeesIt) {
  for (const int signal : {SIGTERM, SIGHUP}) {
    SCOPED_TRACE(signal);
    LockHolder holder(dir.Path() / "ZQ-3.SCO", F_WRLCK);
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    // The program as it is built: the watch takes the signals, the files poll its descriptor.
    const pid_t child = Spawn([&] {
      ::close(ready[0]);
      SignalWatch signals;
      PosixFiles files(dir.Path(), signals.Descriptor(), kLongWaits);
      if (::write(ready[1], "r", 1) != 1) return 3;
      const int number = FailureAt(kLocation, [&] { files.ReadAll("ZQ-3.SCO", kLocation); });
      if (number != kPermissionDenied) return 4;
      // The files only looked: the session still learns of the signal.
      return signals.EndRequested() ? 0 : 5;
    });
    ::close(ready[1]);
    char byte = 0;
    ASSERT_EQ(::read(ready[0], &byte, 1), 1);
    ::close(ready[0]);
    // Well inside the wait.
    std::this_thread::sleep_for(300ms);
    const auto start = Clock::now();
    ASSERT_EQ(::kill(child, signal), 0);
    EXPECT_EQ(ExitOf(child), 0);
    EXPECT_LT(Since(start), 5s);
  }
}

}  // namespace
}  // namespace zq::test
