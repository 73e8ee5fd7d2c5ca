// The built game and files it must not wait on: each of its files made a FIFO, which an
// open for reading or writing would wait on for ever (and SIGTERM, taken through the
// signal watch, could not end that wait), and a lock held by another node, whose wait a
// SIGTERM ends at once.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>

#include "tests/support/built_visit.h"
#include "tests/support/lock_holder.h"

namespace zq::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

bool IsFifo(const fs::path& path) {
  struct stat info {};
  return ::lstat(path.c_str(), &info) == 0 && S_ISFIFO(info.st_mode);
}

// How far the visit goes before the game opens the file.
enum class Step { kStart, kTitle, kInstructions, kSave, kBulletins };

struct FifoCase {
  const char* what;
  std::string file;
  Step step;
  int location;
};

void PrintTo(const FifoCase& c, std::ostream* out) {
  *out << c.what;
}

class FifoFiles : public testing::TestWithParam<FifoCase> {};

TEST_P(FifoFiles, AreRefusedAsBadFileNamesAndTheGameEnds) {
  const FifoCase& c = GetParam();
  TempDir dir;
  InstallGame(dir, "DOOR.SYS", DoorSys{.port = "COM0:", .rate = "19200", .name = "Nobody"}.Text());
  const bool isLog = c.file == "DPERR.LOG";
  // Without its score file the visit fails, and the trap appends to the log.
  if (isLog) fs::remove(dir.Path() / "ZQ-3.SCO");
  const auto makeFifo = [&] {
    fs::remove(dir.Path() / c.file);
    ASSERT_EQ(::mkfifo((dir.Path() / c.file).c_str(), 0666), 0);
  };
  if (c.file.find('/') == std::string::npos) makeFifo();
  BuiltVisit visit(dir, "node", "Dana Caller", [&] {
    if (c.file.find('/') != std::string::npos) makeFifo();
  });
  switch (c.step) {
    case Step::kStart:
      break;
    case Step::kTitle:
      ASSERT_TRUE(visit.At({"] to continue..."}) && visit.Answer(""));
      break;
    case Step::kInstructions:
      ASSERT_TRUE(visit.At({"] to continue..."}) && visit.Answer("") &&
                  visit.At({"] to continue..."}) && visit.Answer("") &&
                  visit.At({"Enter your selection ==> "}) && visit.Answer("3"));
      break;
    case Step::kSave:
      ASSERT_TRUE(visit.PlayToTheSave());
      visit.StartTheSave();
      break;
    case Step::kBulletins:
      ASSERT_TRUE(visit.PlayToTheSave());
      visit.StartTheSave();
      ASSERT_TRUE(visit.At({"Do you wish to see the scores (Y/N)? "}) && visit.Answer("n"));
      break;
  }
  // By now an open that waits on the FIFO would be waiting, where the signal a BBS sends
  // could not end it. The game has long failed instead, or the signal ends it.
  std::this_thread::sleep_for(200ms);
  visit.Signal(SIGTERM);
  const std::optional<int> status = visit.EndsWithin(2s);
  ASSERT_TRUE(status.has_value()) << "the game still runs";
  // 1 from the error trap; killed by the signal itself if it came as the program ended.
  EXPECT_TRUE(*status == 1 || *status == 128 + SIGTERM) << *status;
  if (isLog) {
    EXPECT_TRUE(visit.Shows("Error  53 in line  40")) << WithoutSequences(visit.Received());
  } else {
    EXPECT_EQ(dir.Read("DPERR.LOG")
                  .rfind("Korvanth ERROR 64 at line " + std::to_string(c.location) + " on ", 0),
              0u)
        << dir.Read("DPERR.LOG");
  }
  EXPECT_TRUE(IsFifo(dir.Path() / c.file));
  if (!isLog) {
    const std::string log = dir.Read("DPERR.LOG");
    EXPECT_EQ(log.find("\r\n"), log.size() - 2) << "one line: " << log;
  }
  if (c.step == Step::kBulletins && c.location == kAtWritePlainBulletin) {
    EXPECT_NE(dir.Read("ZQ3.SCR").find("Dana Caller"), std::string::npos);
  }
}

INSTANTIATE_TEST_SUITE_P(
    EachFile, FifoFiles,
    testing::Values(FifoCase{"configuration", "ZQ-3.CFG", Step::kStart, kAtReadConfigFile},
                    FifoCase{"drop", "node/DOOR.SYS", Step::kStart, kAtReadDropFile},
                    FifoCase{"scores", "ZQ-3.SCO", Step::kTitle, kAtLoadScoreFile},
                    FifoCase{"instructions", "ZQ-3.TXT", Step::kInstructions, kAtShowInstructions},
                    FifoCase{"pending", "ZQ-3.PND", Step::kTitle, kAtLoadScoreFile},
                    FifoCase{"colour", "ZQ3.SCR", Step::kBulletins, kAtWriteColourBulletin},
                    FifoCase{"plain", "ZQ3.BBS", Step::kBulletins, kAtWritePlainBulletin},
                    FifoCase{"log", "DPERR.LOG", Step::kTitle, kAtAppendErrorLog}),
    [](const testing::TestParamInfo<FifoCase>& row) { return std::string(row.param.what); });

TEST(LockWaits, SigtermEndsTheWaitForAScoreFileLockedElsewhere) {
  TempDir dir;
  InstallGame(dir, "DOOR.SYS", DoorSys{.port = "COM0:", .rate = "19200", .name = "Nobody"}.Text());
  BuiltVisit visit(dir, "node", "Dana Caller");
  ASSERT_TRUE(visit.At({"] to continue..."}));
  // Another node saving: the load waits for it, up to three seconds.
  LockHolder holder(dir.Path() / "ZQ-3.SCO", F_WRLCK);
  visit.Answer("");
  std::this_thread::sleep_for(500ms);
  const auto signalled = std::chrono::steady_clock::now();
  visit.Signal(SIGTERM);
  EXPECT_EQ(visit.EndsWithin(2s), std::optional<int>(1));
  // Well before the wait would have run out.
  EXPECT_LT(std::chrono::steady_clock::now() - signalled, 1500ms);
  EXPECT_EQ(dir.Read("DPERR.LOG").rfind("Korvanth ERROR 70 at line 40 on ", 0), 0u)
      << dir.Read("DPERR.LOG");
}

}  // namespace
}  // namespace zq::test
