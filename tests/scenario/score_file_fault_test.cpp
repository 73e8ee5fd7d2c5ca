// Saves under fire: a node killed at random moments while it saves and writes the
// bulletins, and eight nodes finishing games against one directory at once. Each node is
// a process of its own, as on a BBS. ZQ_FAULT_ROUNDS sets the number of kills (`make
// faults` runs the long form).
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <map>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "scores/player_record.h"
#include "scores/score_file.h"
#include "tests/support/game_node.h"
#include "tests/support/node_processes.h"

namespace zq::test {
namespace {

namespace fs = std::filesystem;

// The three files a finished game writes, as they stand.
struct Saved {
  std::string scores;
  std::string colour;
  std::string plain;
  bool operator<(const Saved& other) const {
    return std::tie(scores, colour, plain) < std::tie(other.scores, other.colour, other.plain);
  }
};

Saved ReadSaved(const TempDir& dir) {
  return {dir.Read("ZQ-3.SCO"), dir.Read("ZQ3.SCR"), dir.Read("ZQ3.BBS")};
}

// What is left in the directory beside the game's own files.
std::vector<std::string> Leftovers(const TempDir& dir) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir.Path())) {
    const std::string name = entry.path().filename().string();
    if (name != "ZQ-3.SCO" && name != "ZQ-3.CFG" && name != "DOOR.SYS" && name != "ZQ3.SCR" &&
        name != "ZQ3.BBS") {
      names.push_back(name);
    }
  }
  return names;
}

// The totals the killed node saves in turn, without end.
constexpr double kTotals[] = {15005, 5};

TEST(ScoreFileFaults, SavesKilledAtRandomMomentsLeaveEachFileOldOrNew) {
  const int rounds = FaultRoundsOr(20);
  TempDir dir;
  WriteNodeSetup(dir);
  dir.Write("ZQ-3.SCO", ScoreFileText(MonthOfPlayers(3000)));
  dir.Write("ZQ3.SCR", "colour bulletin before the first round\r\n");
  dir.Write("ZQ3.BBS", "plain bulletin before the first round\r\n");

  std::mt19937 pick(20260102);
  // How often each file was found old, and new with either total.
  std::map<std::string, int> outcomes;
  int leftovers = 0;
  for (int round = 0; round < rounds; ++round) {
    SCOPED_TRACE(round);
    // A caller of their own each round: a saved game refuses a second one the same day.
    const std::string name = "Node " + std::to_string(round);
    const Saved before = ReadSaved(dir);

    // The files each save of the round writes, from the same game left to finish, and
    // how long the two take.
    Saved after[2];
    std::chrono::microseconds twoSaves{};
    {
      TempDir scratch;
      for (const char* file : {"ZQ-3.SCO", "ZQ-3.CFG", "DOOR.SYS", "ZQ3.SCR", "ZQ3.BBS"}) {
        scratch.Write(file, dir.Read(file));
      }
      GameNode node(scratch.Path());
      ASSERT_TRUE(node.Load(name));
      const auto started = std::chrono::steady_clock::now();
      for (int i = 0; i < 2; ++i) {
        ASSERT_TRUE(node.Finish(kTotals[i]).stopped) << scratch.Read("DPERR.LOG");
        after[i] = ReadSaved(scratch);
      }
      twoSaves = std::chrono::duration_cast<std::chrono::microseconds>(
          std::chrono::steady_clock::now() - started);
    }

    int loaded[2];
    ASSERT_EQ(::pipe(loaded), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      ::close(loaded[0]);
      GameNode node(dir.Path());
      if (!node.Load(name)) ::_exit(1);
      WriteByte(loaded[1]);
      for (int save = 0;; ++save) {
        if (!node.Finish(kTotals[save % 2]).stopped) ::_exit(2);
      }
    }
    ::close(loaded[1]);
    const bool childLoaded = ReadBytes(loaded[0]);
    ::close(loaded[0]);
    ASSERT_TRUE(childLoaded) << dir.Read("DPERR.LOG");
    // Anywhere in the first two saves and their bulletins, or in the two after them.
    std::uniform_int_distribution<std::chrono::microseconds::rep> delay(0, 2 * twoSaves.count());
    std::this_thread::sleep_for(std::chrono::microseconds(delay(pick)));
    ASSERT_EQ(::kill(child, SIGKILL), 0);
    ASSERT_EQ(ExitCodeOf(child), 128 + SIGKILL) << dir.Read("DPERR.LOG");

    const Saved now = ReadSaved(dir);
    EXPECT_NO_THROW(ParseScoreFile(now.scores, kAtLoadScoreFile));
    const auto which = [](const std::string& file, const std::string& old, const std::string& first,
                          const std::string& second) {
      return file == old ? "old" : file == first ? "new" : file == second ? "new" : "";
    };
    const std::string scores = which(now.scores, before.scores, after[0].scores, after[1].scores);
    const std::string colour = which(now.colour, before.colour, after[0].colour, after[1].colour);
    const std::string plain = which(now.plain, before.plain, after[0].plain, after[1].plain);
    EXPECT_NE(scores, "") << now.scores.substr(0, 400);
    EXPECT_NE(colour, "") << now.colour.substr(0, 400);
    EXPECT_NE(plain, "") << now.plain.substr(0, 400);
    ++outcomes["score file " + scores];
    ++outcomes["bulletins " + colour + "/" + plain];
    EXPECT_FALSE(dir.Exists("DPERR.LOG")) << dir.Read("DPERR.LOG");

    // A kill between writing a file beside the target and its rename leaves that file.
    for (const std::string& stray : Leftovers(dir)) {
      EXPECT_EQ(stray.rfind("ZQ", 0), 0u) << stray;
      fs::remove(dir.Path() / stray);
      ++leftovers;
    }
  }
  std::cout << rounds << " saves killed:";
  for (const auto& [outcome, count] : outcomes) std::cout << " " << outcome << " " << count << ";";
  std::cout << " files left beside them " << leftovers << "\n";
  EXPECT_GT(outcomes["score file new"], 0) << "no save was completed before a kill";

  // The killed writers left no lock behind: another node saves at once.
  GameNode another(dir.Path());
  ASSERT_TRUE(another.Load("Another"));
  EXPECT_TRUE(another.Finish(7).stopped) << dir.Read("DPERR.LOG");
  const ScoreTable table = ParseScoreFile(dir.Read("ZQ-3.SCO"), kAtLoadScoreFile);
  EXPECT_EQ(table.rows.size(), 3001u + static_cast<std::size_t>(outcomes["score file new"]));
  EXPECT_NE(FindPlayerRow(table, "Another"), 0);
}

TEST(ScoreFileFaults, EightNodesFinishingTwentyGamesEachLoseNoRow) {
  constexpr int kNodes = 8;
  constexpr int kGames = 20;
  TempDir dir;
  WriteNodeSetup(dir);
  const ScoreTable month = MonthOfPlayers(150);
  dir.Write("ZQ-3.SCO", ScoreFileText(month));

  int start[2];
  ASSERT_EQ(::pipe(start), 0);
  std::vector<pid_t> children;
  for (int n = 0; n < kNodes; ++n) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      ::close(start[1]);
      ReadBytes(start[0]);
      std::mt19937 pause(static_cast<unsigned>(n));
      // One caller per node, back on each of twenty days of the month; the other nodes'
      // saves come in between the load and the save.
      for (int day = 1; day <= kGames; ++day) {
        GameNode node(dir.Path());
        node.clock.date = (day < 10 ? "05-0" : "05-") + std::to_string(day) + "-1992";
        if (!node.Load("Pilot " + std::to_string(n))) ::_exit(day);
        std::this_thread::sleep_for(std::chrono::microseconds(pause() % 3000));
        const double points = day * 100 + n;
        if (!node.Finish(node.game.callerTotal + points).stopped) ::_exit(100 + day);
      }
      ::_exit(0);
    }
    children.push_back(child);
  }
  ::close(start[0]);
  // All start together.
  ::close(start[1]);
  for (pid_t child : children) EXPECT_EQ(ExitCodeOf(child), 0) << dir.Read("DPERR.LOG");
  EXPECT_FALSE(dir.Exists("DPERR.LOG")) << dir.Read("DPERR.LOG");

  const ScoreTable table = ParseScoreFile(dir.Read("ZQ-3.SCO"), kAtLoadScoreFile);
  EXPECT_EQ(table.lastMonthName, "BEST");
  ASSERT_EQ(table.rows.size(), month.rows.size() + kNodes);
  for (const PlayerRecord& row : month.rows) {
    const int found = FindPlayerRow(table, row.playerName);
    ASSERT_NE(found, 0) << row.playerName;
    EXPECT_EQ(table.rows[found - 1].totalScore, row.totalScore) << row.playerName;
  }
  for (int n = 0; n < kNodes; ++n) {
    const int found = FindPlayerRow(table, "Pilot " + std::to_string(n));
    ASSERT_NE(found, 0) << n;
    // 100 + 200 + ... + 2000, and the node's number every day.
    EXPECT_EQ(table.rows[found - 1].totalScore, 21000 + kGames * n) << n;
    EXPECT_EQ(table.rows[found - 1].lastPlayed, "05-20-1992");
  }
  for (std::size_t i = 1; i < table.rows.size(); ++i) {
    EXPECT_GE(table.rows[i - 1].totalScore, table.rows[i].totalScore);
  }
  // The bulletins are whole: written from one table or another, from start to end.
  const std::string plain = dir.Read("ZQ3.BBS");
  ASSERT_GE(plain.size(), 4u);
  EXPECT_EQ(plain.substr(0, 3), "\f\r\n");
  EXPECT_EQ(plain.substr(plain.size() - 4), "\r\n\r\n");
}

}  // namespace
}  // namespace zq::test
