// The built game's save when its file calls fail or it is killed, and when the game
// directory is shared by root and the BBS's users. A caller's keys come from a file on
// standard input (--stdio), so that every run makes the same calls. Each run is checked:
// the visit's result is in the score file or still pending, exactly once; a failure at
// the save is never shown once the result is in the score file; a full disk is 61. Then
// another caller's game saves normally and takes everything in, leaving no stray file.
// Under `make test` every kind of call of the save fails once each way; `make faults`
// (ZQ_FAULT_ROUNDS set) makes every one of its calls fail in turn.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "os/posix_files.h"
#include "scores/player_record.h"
#include "scores/score_file.h"
#include "tests/support/fakes.h"
#include "tests/support/file_checks.h"
#include "tests/support/plain_user.h"
#include "tests/support/start_files.h"
#include "tests/support/traced_runs.h"

namespace zq::test {
namespace {

namespace fs = std::filesystem;

// Title page, greeting, play, "Q" at the country (a save at once), no score page, the
// closing page: the shortest way to a saved game.
const std::string kKeys = "\r\r1\rQ\rN\r\r\r\r";

// The game in `dir` for `caller`, as `user` when given (run as root), under `wrapper`.
Ran RunGame(const fs::path& dir, const std::string& caller,
            const std::vector<std::string>& wrapper = {}, const PlainUser* user = nullptr) {
  {
    std::ofstream drop(dir / "DOOR.SYS", std::ios::binary | std::ios::trunc);
    drop << DoorSys{.name = caller}.Text();
    std::ofstream keys(dir / "keys.txt", std::ios::binary | std::ios::trunc);
    keys << kKeys;
  }
  // A killed game leaves its watch socket behind: not the save's to clean, so not offered.
  return RunWrapped(dir, wrapper, {ZQ_BINARY_DIR "/ZQ-3", "--stdio", "--no-watch", "ZQ-3.CFG"},
                    "keys.txt", user);
}

void Install(const TempDir& dir) {
  dir.Write("ZQ-3.CFG", ConfigFile{}.Text());
  ScoreTable table{"BEST", 9, {}};
  for (int i = 0; i < 40; ++i) table.rows.push_back({"Player " + std::to_string(i), 900.0 - i, ""});
  dir.Write("ZQ-3.SCO", ScoreFileText(table));
  dir.Write("ZQ-3.TXT", "Instructions\r\n");
}

// How many times the caller's result counts: a row in the score file, and lines still
// pending (claimed or not) that a load or a save would take in.
int TimesCounted(const TempDir& dir, const std::string& caller) {
  PosixFiles files(dir.Path());
  const Files::WithPending read = files.ReadWithPending("ZQ-3.SCO", "ZQ-3.PND", 0);
  const ScoreTable table = ParseScoreFile(read.bytes, 0);
  int times = FindPlayerRow(table, caller) > 0 ? 1 : 0;
  for (const PlayerRecord& row : ParseScoreRows(read.pending, 0)) {
    if (row.playerName == caller) ++times;
  }
  return times;
}

// The calls from the result's append to the last call before the first bulletin, as a
// plain run makes them.
std::vector<Call> CallsOfTheSave(const TempDir& dir) {
  const fs::path trace = dir.Path() / "trace.txt";
  const Ran ran = RunGame(dir.Path(), "Recorder", ListingCalls(trace));
  EXPECT_EQ(ran.status, 0) << ran.errors;
  std::vector<Call> calls;
  bool inSave = false;
  for (Call& call : CallsIn(trace)) {
    if (!inSave && call.name == "openat" && call.line.find("ZQ-3.PND\"") != std::string::npos &&
        call.line.find("O_APPEND") != std::string::npos) {
      inSave = true;
    }
    if (inSave && call.line.find("ZQ3.SCR") != std::string::npos) break;
    if (inSave) calls.push_back(std::move(call));
  }
  fs::remove(trace);
  return calls;
}

TEST(SaveFaults, EveryCallOfTheSaveFailingOrKilledKeepsTheGameOnce) {
  TempDir dir;
  Install(dir);
  const std::vector<Call> calls = CallsOfTheSave(dir);
  ASSERT_GT(calls.size(), 10u);
  fs::remove(dir.Path() / "ZQ-3.SCO");
  Install(dir);
  const std::string start = dir.Read("ZQ-3.SCO");

  // A kill up to the write of the result's line comes before the result is anywhere: the
  // save has not begun, and the visit ends as one cut off in play does.
  std::size_t lineWritten = 0;
  while (lineWritten < calls.size() && calls[lineWritten].name != "write") ++lineWritten;
  std::set<std::string> kindsDone;
  int round = 0;
  for (std::size_t index = 0; index < calls.size(); ++index) {
    const Call& call = calls[index];
    for (const std::string& fault : kCallFaults) {
      if (!WholeSweep() && !kindsDone.insert(call.name + fault).second) continue;
      SCOPED_TRACE(call.line + " with " + fault);
      dir.Write("ZQ-3.SCO", start);
      fs::remove(dir.Path() / "DPERR.LOG");
      const std::string caller = "Caller " + std::to_string(++round);
      const Ran ran = RunGame(dir.Path(), caller, FailingAt(call, fault));
      const std::string log = dir.Exists("DPERR.LOG") ? dir.Read("DPERR.LOG") : "";
      const bool lost = ran.errors.find("is lost") != std::string::npos;
      const bool before = fault == "signal=KILL" && index <= lineWritten;
      const int times = TimesCounted(dir, caller);
      EXPECT_EQ(times, lost || before ? 0 : 1) << ran.errors << log;
      if (lost) {
        EXPECT_NE(log.find("GAME NOT KEPT"), std::string::npos) << log;
      }
      const bool inFile = FindPlayerRow(ParseScoreFile(dir.Read("ZQ-3.SCO"), 0), caller) > 0;
      // A save that stands is not shown as a failure of the save.
      if (inFile) {
        EXPECT_EQ(log.find("at line 41"), std::string::npos) << log;
      }
      // A full disk as the calls that meet one report it (a lock is refused, never full).
      const bool canBeFull = call.name == "write" || call.name == "fsync" ||
                             call.name == "openat" || call.name == "rename";
      if (canBeFull && (fault == "error=ENOSPC" || fault == "error=EDQUOT") &&
          log.find("at line 41") != std::string::npos) {
        EXPECT_NE(log.find("ERROR 61 at line 41"), std::string::npos) << log;
      }
      if (fault == "error=EINTR") {
        EXPECT_EQ(ran.status, 0) << ran.errors << log;
        EXPECT_TRUE(inFile);
      }

      // The next caller's save takes in whatever was left and leaves nothing behind.
      const Ran next = RunGame(dir.Path(), "Next " + caller);
      EXPECT_EQ(next.status, 0) << next.errors;
      EXPECT_EQ(TimesCounted(dir, caller), times);
      const ScoreTable after = ParseScoreFile(dir.Read("ZQ-3.SCO"), 0);
      EXPECT_EQ(FindPlayerRow(after, caller) > 0, times == 1);
      EXPECT_GT(FindPlayerRow(after, "Next " + caller), 0);
      // A writer killed before its rename leaves its temporary beside the file: no save
      // removes it yet. It holds nothing that counts, and goes before the next round.
      if (fault == "signal=KILL") {
        for (const std::string& name : Listing(dir.Path())) {
          if (name.size() == 15 && name.rfind("ZQ-3.SCO.", 0) == 0) fs::remove(dir.Path() / name);
        }
      }
      std::set<std::string> expected = {"DOOR.SYS", "ZQ-3.CFG", "ZQ-3.SCO", "ZQ-3.TXT",
                                        "ZQ3.BBS",  "ZQ3.SCR",  "keys.txt"};
      if (dir.Exists("DPERR.LOG")) expected.insert("DPERR.LOG");
      EXPECT_EQ(Listing(dir.Path()), expected);
    }
  }
}

TEST(SharedGameDirectory, AGamePlayedAsRootLeavesTheFilesToTheBbsUser) {
  if (::geteuid() != 0) GTEST_SKIP() << "the test plays as root first";
  TempDir dir;
  Install(dir);
  for (const auto& entry : fs::directory_iterator(dir.Path())) GiveTo(kBbsUser, {entry.path()});
  GiveTo(kBbsUser, {dir.Path()});
  // The guide's quick check as root, then the BBS's callers as its user.
  const Ran root = RunGame(dir.Path(), "Sysop As Root");
  EXPECT_EQ(root.status, 0) << root.errors;
  for (const char* name : {"ZQ-3.SCO", "ZQ3.SCR", "ZQ3.BBS"}) {
    struct stat info {};
    ASSERT_EQ(::stat((dir.Path() / name).c_str(), &info), 0);
    EXPECT_EQ(info.st_uid, kBbsUser.uid) << name;
  }
  const Ran user = RunGame(dir.Path(), "First Caller", {}, &kBbsUser);
  EXPECT_EQ(user.status, 0) << user.errors;
  const ScoreTable table = ParseScoreFile(dir.Read("ZQ-3.SCO"), 0);
  EXPECT_GT(FindPlayerRow(table, "Sysop As Root"), 0);
  EXPECT_GT(FindPlayerRow(table, "First Caller"), 0);
  EXPECT_FALSE(dir.Exists("DPERR.LOG")) << dir.Read("DPERR.LOG");
}

TEST(SharedGameDirectory, TwoUsersOfTheGroupBothSaveInASetGroupDirectory) {
  if (::geteuid() != 0) GTEST_SKIP() << "users of a group of their own need root to be made";
  TempDir dir;
  ASSERT_EQ(::chown(dir.Path().c_str(), 0, kBbsUser.gid), 0);
  ASSERT_EQ(::chmod(dir.Path().c_str(), 02775), 0);
  // Installed by the first user under a strict umask: the files become the group's.
  EXPECT_TRUE(AsPlainUser(kBbsUser, [&] {
    ::umask(077);
    PosixFiles files(dir.Path());
    files.Replace("ZQ-3.CFG", ConfigFile{}.Text(), 0);
    files.Replace("ZQ-3.SCO", "\"\",0\r\n", 0);
    files.Replace("ZQ-3.TXT", "Instructions\r\n", 0);
  }));
  for (const auto& entry : fs::directory_iterator(dir.Path())) {
    struct stat info {};
    ASSERT_EQ(::stat(entry.path().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0664u) << entry.path();
    EXPECT_EQ(info.st_gid, kBbsUser.gid) << entry.path();
  }
  for (int turn = 0; turn < 2; ++turn) {
    for (const PlainUser* user : {&kBbsUser, &kSecondBbsUser}) {
      const std::string caller = "Caller " + std::to_string(user->uid) + "-" + std::to_string(turn);
      const Ran ran = RunGame(dir.Path(), caller, {}, user);
      EXPECT_EQ(ran.status, 0) << caller << ": " << ran.errors;
      EXPECT_GT(FindPlayerRow(ParseScoreFile(dir.Read("ZQ-3.SCO"), 0), caller), 0) << caller;
    }
  }
  EXPECT_FALSE(dir.Exists("DPERR.LOG")) << dir.Read("DPERR.LOG");
}

}  // namespace
}  // namespace zq::test
