// Several nodes of one BBS share the score file: games finished at the same moment all
// keep their rows, and a save cut off by a kill leaves the old file or the new one, with
// the game's result taken in or still pending.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <random>
#include <set>
#include <thread>

#include "game/screens.h"
#include "scores/player_record.h"
#include "scores/score_file.h"
#include "tests/support/fakes.h"
#include "tests/support/node_processes.h"
#include "tests/support/screen_runs.h"
#include "text/text_helpers.h"

namespace zq::test {
namespace {

// One node's game on the local console, with its files in a shared directory.
struct Node {
  explicit Node(const std::filesystem::path& directory) : files(directory) {}
  TextScreen screen;
  ScriptedConsole console;
  FakeClock clock;
  FakeRandom random;
  PosixFiles files;
  FakeLineOpener opener;
  Door door{{screen, console, clock, random, files, opener}};
  Game game{door};

  // Starts the session for this caller and loads the score file, answering the greeting.
  bool Load(const std::string& name) {
    try {
      door.StartSession({"LOCAL"});
      door.Session().callerName = name;
      console.Type("\r");
      return RunScreens(game, {LoadScoreFile}, MainMenu).stopped;
    } catch (...) {
      return false;
    }
  }
  bool Finish(double total) {
    game.callerTotal = total;
    return RunScreens(game, {FinishGame}, GameCompleteQuestion).stopped;
  }
};

TEST(ScoreFileSharingTest, GamesFinishedAtTheSameMomentAllKeepTheirRows) {
  constexpr int kNodes = 4;
  TempDir dir;
  dir.Write("ZQ-3.SCO", "\"BEST\",9\r\n\"Old\",50,\"05-10-1992\"\r\n");
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    int ready[2];
    int go[2];
    ASSERT_EQ(::pipe(ready), 0);
    ASSERT_EQ(::pipe(go), 0);
    std::vector<pid_t> children;
    for (int node = 0; node < kNodes; ++node) {
      const pid_t child = ::fork();
      ASSERT_GE(child, 0);
      if (child == 0) {
        // Every node loads the same table before any of them saves.
        Node n(dir.Path());
        const bool loaded = n.Load("Pilot " + std::to_string(round) + "-" + std::to_string(node));
        WriteByte(ready[1]);
        ReadBytes(go[0], 1);
        ::_exit(loaded && n.Finish(100 * (node + 1)) ? 0 : 1);
      }
      children.push_back(child);
    }
    ::close(ready[1]);
    ::close(go[0]);
    EXPECT_TRUE(ReadBytes(ready[0], kNodes)) << dir.Read("DPERR.LOG");
    for (int node = 0; node < kNodes; ++node) WriteByte(go[1]);
    for (pid_t child : children) EXPECT_EQ(ExitCodeOf(child), 0);
    ::close(ready[0]);
    ::close(go[1]);
  }

  const ScoreTable table = ParseScoreFile(dir.Read("ZQ-3.SCO"), kAtLoadScoreFile);
  EXPECT_EQ(table.lastMonthName, "BEST");
  ASSERT_EQ(table.rows.size(), 1u + 3 * kNodes);
  for (int round = 0; round < 3; ++round) {
    for (int node = 0; node < kNodes; ++node) {
      const std::string name = "Pilot " + std::to_string(round) + "-" + std::to_string(node);
      int found = 0;
      for (const PlayerRecord& row : table.rows) {
        if (row.playerName != name) continue;
        ++found;
        EXPECT_EQ(row.totalScore, 100 * (node + 1)) << name;
        EXPECT_EQ(row.lastPlayed, "05-14-1992");
      }
      EXPECT_EQ(found, 1) << name;
    }
  }
  for (std::size_t i = 1; i < table.rows.size(); ++i) {
    EXPECT_GE(table.rows[i - 1].totalScore, table.rows[i].totalScore);
  }
}

TEST(ScoreFileSharingTest, AKilledSaveLeavesTheOldOrTheNewFile) {
  TempDir dir;
  const ScoreTable base = MonthOfPlayers(3000);
  dir.Write("ZQ-3.SCO", ScoreFileText(base));
  // Whether `text` is a whole save of `before` with this caller's row at one of the totals
  // the node saves: every other row kept, in descending order. Where the caller's row lands
  // among equal totals depends on where it stood before, so the rows are compared as a set.
  const auto savedWith = [](const ScoreTable& before, const std::string& name,
                            const std::string& text) {
    const ScoreTable saved = ParseScoreFile(text, kAtLoadScoreFile);
    for (std::size_t i = 1; i < saved.rows.size(); ++i) {
      if (saved.rows[i - 1].totalScore < saved.rows[i].totalScore) return false;
    }
    const auto key = [](const PlayerRecord& row) {
      return row.playerName + "," + NumberText(row.totalScore) + "," + row.lastPlayed;
    };
    std::multiset<std::string> want, got;
    for (const PlayerRecord& row : before.rows) want.insert(key(row));
    for (const PlayerRecord& row : saved.rows) got.insert(key(row));
    for (double total : {15005.0, 5.0}) {
      std::multiset<std::string> with = want;
      with.insert(key({name, total, "05-14-1992"}));
      if (got == with && saved.lastMonthName == before.lastMonthName) return true;
    }
    return false;
  };

  // The table as the next load finds it: the file, and the results still pending in it.
  // A save killed after its result was written ahead leaves that result pending.
  const auto asLoaded = [&dir] {
    PosixFiles files(dir.Path());
    const Files::WithPending read = files.ReadWithPending("ZQ-3.SCO", "ZQ-3.PND", 0);
    ScoreTable table = ParseScoreFile(read.bytes, kAtLoadScoreFile);
    TakeInPending(table, ParseScoreRows(read.pending, kAtLoadScoreFile));
    return ScoreFileText(table);
  };

  // The kills fall within four times the slowest of three whole saves on this machine (at
  // least 100 ms): a slow or busy machine, or an emulator, takes many times a fast one's.
  std::chrono::microseconds slowestSave{};
  {
    TempDir timing;
    timing.Write("ZQ-3.SCO", ScoreFileText(base));
    Node n(timing.Path());
    ASSERT_TRUE(n.Load("Timing"));
    for (int save = 0; save < 3; ++save) {
      const auto start = std::chrono::steady_clock::now();
      ASSERT_TRUE(n.Finish(save % 2 == 0 ? 15005 : 5));
      slowestSave = std::max(slowestSave, std::chrono::duration_cast<std::chrono::microseconds>(
                                              std::chrono::steady_clock::now() - start));
    }
  }
  std::mt19937 pick(20260101);
  std::uniform_int_distribution<std::chrono::microseconds::rep> delay(
      0, std::max<std::chrono::microseconds::rep>(100000, 4 * slowestSave.count()));
  int completed = 0;
  for (int round = 0; round < 20; ++round) {
    SCOPED_TRACE(round);
    // A caller of its own each round: a saved game refuses a second one the same day.
    const std::string name = "Node " + std::to_string(round);
    const std::string oldText = asLoaded();
    const ScoreTable before = ParseScoreFile(oldText, kAtLoadScoreFile);
    int loaded[2];
    ASSERT_EQ(::pipe(loaded), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      Node n(dir.Path());
      if (!n.Load(name)) ::_exit(1);
      WriteByte(loaded[1]);
      // Saves without end, the caller's total changing each time, until killed.
      for (int save = 0;; ++save) {
        if (!n.Finish(save % 2 == 0 ? 15005 : 5)) ::_exit(1);
      }
    }
    ::close(loaded[1]);
    const bool childLoaded = ReadBytes(loaded[0], 1);
    ::close(loaded[0]);
    ASSERT_TRUE(childLoaded) << dir.Read("DPERR.LOG");
    std::this_thread::sleep_for(std::chrono::microseconds(delay(pick)));
    ASSERT_EQ(::kill(child, SIGKILL), 0);
    EXPECT_EQ(ExitCodeOf(child), 128 + SIGKILL);

    EXPECT_NO_THROW(ParseScoreFile(dir.Read("ZQ-3.SCO"), kAtLoadScoreFile));
    const std::string text = asLoaded();
    EXPECT_TRUE(text == oldText || savedWith(before, name, text));
    if (text != oldText) ++completed;
  }
  EXPECT_GT(completed, 0) << "no save was ever completed before the kill";

  // The killed writers left no lock behind: another node saves at once.
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    Node n(dir.Path());
    ::_exit(n.Load("Another") && n.Finish(7) ? 0 : 1);
  }
  EXPECT_EQ(ExitCodeOf(child), 0);
  const ScoreTable after = ParseScoreFile(dir.Read("ZQ-3.SCO"), kAtLoadScoreFile);
  EXPECT_EQ(after.rows.size(), 3001u + static_cast<std::size_t>(completed));
  EXPECT_NE(FindPlayerRow(after, "Another"), 0);
}

}  // namespace
}  // namespace zq::test
