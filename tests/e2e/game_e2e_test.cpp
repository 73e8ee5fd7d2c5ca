// One whole mission flown through the built game, played by the sysop in LOCAL mode on a
// terminal (tmux): title, menu, selection, the flight, the debriefing and the save.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/game_process.h"
#include "tests/support/required_program.h"
#include "tests/support/tmux.h"

namespace zq::test {
namespace {

// Flies one mission by waiting for a known text on the screen before typing each reply, so no key
// is sent ahead of the game. A wait that fails ends the test and prints the captured screen.
// Chance decides whether fighters come on each leg and what the mission scores, so the test
// branches on the first and accepts three results for the second. The points read at the
// debriefing are kept until the game has exited, then looked for in the score file.
TEST(GameEndToEnd, OneMissionFlownAndSavedInLocalPlay) {
  ZQ_REQUIRE_PROGRAM("tmux");
  TempDir dir;
  InstallShippedFiles(dir);
  Tmux tmux;
  // The single quotes keep the binary's path one shell word, with LOCAL as its argument; the
  // wrapper supplies the exit status line awaited at the end.
  ASSERT_TRUE(tmux.Start(WithExitStatus("'" ZQ_BINARY_DIR "/ZQ-3' LOCAL"), dir.Path()));

  ASSERT_TRUE(tmux.WaitFor("Press [ENTER] to continue...")) << tmux.Capture();
  tmux.Answer("");
  // A first game this month: the greeting page before the menu.
  ASSERT_TRUE(tmux.WaitFor("good luck playing Korvanth!")) << tmux.Capture();
  tmux.Answer("");
  ASSERT_TRUE(tmux.WaitFor("Enter your selection ==>")) << tmux.Capture();
  const std::string menu = tmux.Capture();
  EXPECT_NE(menu.find("╔════════════════════════════╗"), std::string::npos) << menu;
  EXPECT_NE(menu.find("║ 1.  Play Korvanth          ║"), std::string::npos) << menu;
  tmux.Answer("1");

  ASSERT_TRUE(tmux.WaitFor("Select a country.")) << tmux.Capture();
  tmux.Answer("2");
  ASSERT_TRUE(tmux.WaitFor("Select a city.")) << tmux.Capture();
  tmux.Answer("1");
  ASSERT_TRUE(tmux.WaitFor("Select a target.")) << tmux.Capture();
  tmux.Answer("4");
  ASSERT_TRUE(tmux.WaitFor("Press [ENTER] to continue...")) << tmux.Capture();
  tmux.Answer("");
  ASSERT_TRUE(tmux.WaitFor("Target Value: 1,000")) << tmux.Capture();
  tmux.Answer("y");

  ASSERT_TRUE(tmux.WaitFor("Ready to depart, Sir!")) << tmux.Capture();
  const std::string deck = tmux.Capture();
  EXPECT_NE(deck.find("Target Area: Baghdad, Iraq"), std::string::npos) << deck;
  // The label is spelled differently here and in the homeward fighters check, and each must match
  // the screen letter for letter.
  EXPECT_NE(deck.find("│M│ Launch Missles │"), std::string::npos) << deck;
  tmux.Answer("d");
  ASSERT_TRUE(tmux.WaitFor("Time to arms weapons, Sir!")) << tmux.Capture();
  tmux.Answer("a");
  // The fighters come or not as the die falls.
  int next = tmux.WaitForAny({"Overhead target, Sir!", "Incoming Fighters, Sir!"});
  // The result is the matched text's place in the list: 0 is the target, 1 the fighters, and a
  // negative number means neither came.
  ASSERT_GE(next, 0) << tmux.Capture();
  if (next == 1) {
    tmux.Answer("m");
    ASSERT_TRUE(tmux.WaitFor("Overhead target, Sir!")) << tmux.Capture();
  }
  tmux.Answer("b");
  ASSERT_TRUE(tmux.WaitFor("Let's get home, Sir!")) << tmux.Capture();
  tmux.Answer("r");
  next = tmux.WaitForAny({"We've made it back, Sir!", "Incoming Fighters, Sir!"});
  ASSERT_GE(next, 0) << tmux.Capture();
  if (next == 1) {
    tmux.Answer("m");
    ASSERT_TRUE(tmux.WaitFor("We've made it back, Sir!")) << tmux.Capture();
    EXPECT_NE(tmux.Capture().find("│M│ Launch Missiles│"), std::string::npos) << tmux.Capture();
  }
  tmux.Answer("");

  ASSERT_TRUE(tmux.WaitFor("MISSION DEBRIEFING")) << tmux.Capture();
  // The heading may be drawn before the total, so this second wait makes sure the capture holds
  // the points.
  ASSERT_TRUE(tmux.WaitFor(" Points.")) << tmux.Capture();
  const std::string report = tmux.Capture();
  EXPECT_NE(report.find("departed base today for Baghdad, Iraq"), std::string::npos) << report;
  const std::string points = DebriefingPoints(report);
  ASSERT_TRUE(points == "1000" || points == "250" || points == "0") << report;
  tmux.Answer("");
  ASSERT_TRUE(tmux.WaitFor("Another mission (Y/N)?")) << tmux.Capture();
  tmux.Answer("n");

  ASSERT_TRUE(tmux.WaitFor("Do you wish to see the scores (Y/N)?")) << tmux.Capture();
  tmux.Answer("n");
  ASSERT_TRUE(tmux.WaitFor("Returning to ")) << tmux.Capture();
  tmux.Answer("");
  // Only after the exit is the score file read, so the save is complete.
  ASSERT_TRUE(tmux.WaitFor("exit status 0")) << tmux.Capture();

  const std::string saved = dir.Read("ZQ-3.SCO");
  // With 250 points this looks for "SysOp",250, and the closing comma keeps 2500 from matching.
  EXPECT_NE(saved.find("\"SysOp\"," + points + ","), std::string::npos) << saved;
}

}  // namespace
}  // namespace zq::test
