// A save that cannot be made when the game ends: the score file locked by another node for
// longer than the save waits, or the wait ended by a stop. The game's result is kept in
// ZQ-3.PND, the failure is reported as before, and the next save of any node takes the
// result in, once. Also a score table far past the size of a bounded read.
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "scores/player_record.h"
#include "scores/score_file.h"
#include "tests/support/game_node.h"
#include "tests/support/lock_holder.h"
#include "tests/support/node_processes.h"

namespace zq::test {
namespace {

using namespace std::chrono_literals;

double TotalOf(const std::string& scores, const std::string& name) {
  const ScoreTable table = ParseScoreFile(scores, kAtLoadScoreFile);
  const int row = FindPlayerRow(table, name);
  return row == 0 ? -1 : table.rows[static_cast<std::size_t>(row - 1)].totalScore;
}

void Install(const TempDir& dir) {
  WriteNodeSetup(dir);
  dir.Write("ZQ-3.SCO", ScoreFileText(MonthOfPlayers(20)));
  dir.Write("ZQ3.SCR", "old colour\r\n");
  dir.Write("ZQ3.BBS", "old plain\r\n");
}

TEST(PendingSaveTest, ASaveLockedOutForTooLongKeepsTheGameForTheNextSave) {
  const struct {
    const char* what;
    std::string caller;
    double stored;  // the caller's total in the file; 0 for a new player
  } cases[] = {
      {"a new player", "Dana Caller", 0},
      {"a known player", "Player 3", 29970},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    Install(dir);
    const std::string installed = dir.Read("ZQ-3.SCO");
    // A save that gives up sooner than the game's, so that the test does not wait long.
    PosixFiles files(dir.Path(), -1, LockWaits{100ms, 300ms});
    {
      GameNode node(dir.Path(), &files);
      ASSERT_TRUE(node.Load(c.caller));
      // Another node holds the score file while this one saves.
      LockHolder holder(dir.Path() / "ZQ-3.SCO", F_WRLCK);
      const ScreenRun run = node.Finish(c.stored + 1500);
      EXPECT_EQ(run.status, kExitErrorTrap);
      EXPECT_NE(node.Sent().find("Permission denied\r\n"), std::string::npos);
      EXPECT_NE(node.Sent().find("Error  70 in line  41\r\n"), std::string::npos);
    }
    EXPECT_EQ(dir.Read("DPERR.LOG"), "Korvanth ERROR 70 at line 41 on 05-14-1992 at 12:00:00\r\n");
    EXPECT_EQ(dir.Read("ZQ-3.SCO"), installed);
    EXPECT_EQ(dir.Read("ZQ3.SCR"), "old colour\r\n");
    // The visit's points, not its total: the next save adds them to the row as it stands.
    EXPECT_EQ(dir.Read("ZQ-3.PND"), "\"" + c.caller + "\",1500,\"05-14-1992\"\r\n");

    // The game counts at once: the caller has played today.
    GameNode again(dir.Path());
    EXPECT_FALSE(again.Load(c.caller));
    // Another node's save takes it in first, and a third does not count it again.
    for (const char* other : {"Eve Other", "Finn Third"}) {
      GameNode next(dir.Path());
      ASSERT_TRUE(next.Load(other));
      EXPECT_TRUE(next.Finish(40).stopped);
      EXPECT_EQ(TotalOf(dir.Read("ZQ-3.SCO"), c.caller), c.stored + 1500) << other;
      EXPECT_FALSE(dir.Exists("ZQ-3.PND"));
    }
    const ScoreTable table = ParseScoreFile(dir.Read("ZQ-3.SCO"), kAtLoadScoreFile);
    EXPECT_EQ(table.rows.size(), c.stored == 0 ? 23u : 22u);
    EXPECT_NE(dir.Read("ZQ3.SCR").find(c.caller), std::string::npos);
  }
}

TEST(PendingSaveTest, AStopDuringTheSavesWaitEndsItAndKeepsTheGame) {
  TempDir dir;
  Install(dir);
  int stop[2];
  ASSERT_EQ(::pipe(stop), 0);
  // The game's own long wait: only the stop ends it.
  PosixFiles files(dir.Path(), stop[0], LockWaits{20s, 20s});
  {
    GameNode node(dir.Path(), &files);
    ASSERT_TRUE(node.Load("Dana Caller"));
    LockHolder holder(dir.Path() / "ZQ-3.SCO", F_WRLCK);
    ASSERT_EQ(::write(stop[1], "s", 1), 1);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(node.Finish(700).status, kExitErrorTrap);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
  }
  ::close(stop[0]);
  ::close(stop[1]);
  EXPECT_EQ(dir.Read("DPERR.LOG"), "Korvanth ERROR 70 at line 41 on 05-14-1992 at 12:00:00\r\n");
  EXPECT_EQ(dir.Read("ZQ-3.PND"), "\"Dana Caller\",700,\"05-14-1992\"\r\n");
}

TEST(PendingSaveTest, AScoreTablePastSixteenMegabytesLoadsAndSaves) {
  TempDir dir;
  WriteNodeSetup(dir);
  // Long names, so that few rows make the size.
  ScoreTable month = MonthOfPlayers(80000);
  for (PlayerRecord& row : month.rows) row.playerName += " of " + std::string(200, 'x');
  const std::string text = ScoreFileText(month);
  ASSERT_GT(text.size(), Files::kDefaultLimit);
  dir.Write("ZQ-3.SCO", text);
  GameNode node(dir.Path());
  const std::string last = month.rows.back().playerName;
  ASSERT_TRUE(node.Load(last)) << dir.Read("DPERR.LOG");
  EXPECT_EQ(node.game.scores.rows.size(), month.rows.size());
  EXPECT_TRUE(node.game.callerFound);
  ASSERT_TRUE(node.Finish(node.game.callerTotal + 1000).stopped) << dir.Read("DPERR.LOG");
  const ScoreTable saved = ParseScoreFile(dir.Read("ZQ-3.SCO"), kAtLoadScoreFile);
  ASSERT_EQ(saved.rows.size(), month.rows.size());
  EXPECT_EQ(TotalOf(dir.Read("ZQ-3.SCO"), last), month.rows.back().totalScore + 1000);
  EXPECT_EQ(saved.rows.front().playerName, month.rows.front().playerName);
}

}  // namespace
}  // namespace zq::test
