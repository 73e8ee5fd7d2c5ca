// The main menu and the quit confirmation, for a remote caller with colour.
#include <gtest/gtest.h>

#include "game/screens.h"
#include "tests/scenario/game_scenario.h"
#include "tests/support/caller_bytes.h"
#include "tests/support/exit_status.h"
#include "tests/support/page_pictures.h"
#include "tests/support/screen_picture.h"
#include "tests/support/sessions.h"

namespace zq::test {
namespace {

// Runs the menu and the quit question one screen at a time, with the answer typed beforehand, and
// compares the bytes sent with pages built here by hand. A screen returns the function to run next
// without calling it, so most tests only compare that pointer. The last test follows the pointers
// in a loop until the door closes, and checks what is left on disk.
constexpr unsigned char kTopLeft = 201, kRule = 205, kTopRight = 187, kBorder = 186;
constexpr unsigned char kBottomLeft = 200, kBottomRight = 188;

const char* const kItems[] = {" 1.  Play Korvanth", " 2.  View Scores", " 3.  Read Instructions",
                              " 4.  Return to BBS"};

// Items may be at most 27 characters long, or the blank count turns negative. " 1.  Play Korvanth"
// has 18 and gets 9 blanks.
std::string Field27(const std::string& item) {
  return item + Blanks(27 - int(item.size()));
}

// The whole menu page up to the caller's answer.
std::string MenuBytes() {
  std::string bytes = ClearScreenBytes() + At(8, 26) + kColour9 + Repeat(kTopLeft, 1) +
                      Repeat(kRule, 28) + Repeat(kTopRight, 1) + "\r\n";
  for (const char* item : kItems) {
    // The 27-column field and one blank fill the 28 columns under the rule, so the right border
    // lines up with the corner above.
    bytes += kColour9 + Blanks(25) + Repeat(kBorder, 1) + kColour15 + Field27(item) + kColour9 +
             " " + Repeat(kBorder, 1) + "\r\n";
  }
  // No colour code is needed here: the right border of the last entry has already switched back to
  // 9.
  bytes += Blanks(25) + Repeat(kBottomLeft, 1) + Repeat(kRule, 28) + Repeat(kBottomRight, 1) +
           "\r\n\r\n\r\n";
  bytes += kColour15 + Blanks(26) + "Enter your selection ==> " + kColour10;
  return bytes;
}

std::string QuitBytes() {
  return ClearScreenBytes() + At(12, 20) + kColour9 + "Do you really want to quit " + kColour15 +
         "<Y/N>? " + kColour10;
}

class MainMenuTest : public GameScenario {
 protected:
  void SetUp() override {
    StartRemote(visit.machine, visit.door);
    // Drops what the start sent, so the comparisons below see the menu page alone.
    Line().sent.clear();
  }
};

TEST_F(MainMenuTest, DrawsTheFramedMenuAndThePromptByteForByte) {
  Line().Type("2\r");
  EXPECT_EQ(MainMenu(game).run, &ShowScores);
  EXPECT_CALLER_BYTES(Line().sent, MenuBytes() + "2\r\n");

  // The frame in 9 around the entries in 15, the answer in 10.
  EXPECT_TRUE(ScreenShows(Screen(), 1, Cp437Rows(MainMenuPicture("2")),
                          Stacked({BlankRows(7),
                                   {
                                       ".........................999999999999999999999999999999",
                                       ".........................9.FF..FFFF.FFFFFFFF..........9",
                                       ".........................9.FF..FFFF.FFFFFF............9",
                                       ".........................9.FF..FFFF.FFFFFFFFFFFF......9",
                                       ".........................9.FF..FFFFFF.FF.FFF..........9",
                                       ".........................999999999999999999999999999999",
                                       "",
                                       "",
                                       "..........................FFFFF.FFFF.FFFFFFFFF.FFF.A",
                                   }})));
}

TEST_F(MainMenuTest, EachEntryLeadsToItsScreen) {
  const struct {
    const char* answer;
    Next::Run next;
  } cases[] = {
      {"1", MissionSelection}, {"2", ShowScores}, {"3", ShowInstructions}, {"4", QuitConfirmation}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.answer);
    Line().Type(std::string(c.answer) + "\r");
    EXPECT_EQ(MainMenu(game).run, c.next);
  }
}

TEST_F(MainMenuTest, PlayingRefillsTheTargetList) {
  // A target struck beforehand is what makes this test tell a refill from a list that was full all
  // along.
  StrikeTarget(game, "Bunker");
  Line().Type("1\r");
  EXPECT_EQ(MainMenu(game).run, &MissionSelection);
  for (const char* key : {"1", "2", "3", "4", "5"}) EXPECT_TRUE(IsTargetAvailable(game, key));
}

// The match is exact, with no trimming: "1 " and " 1" are refused just like "5" or an empty line.
TEST_F(MainMenuTest, AnythingButAKeyRingsTheBellAndRedrawsTheWholeMenu) {
  for (const std::string answer : {"", "1 ", " 1", "01", "5", "q"}) {
    SCOPED_TRACE("answer \"" + answer + "\"");
    Line().sent.clear();
    Line().Type(answer + "\r2\r");
    // A refused answer does not loop inside the screen. It returns MainMenu itself and leaves the
    // "2" unread, so the second call below draws the page afresh and takes it.
    EXPECT_EQ(MainMenu(game).run, &MainMenu);
    EXPECT_CALLER_BYTES(Line().sent, MenuBytes() + answer + "\r\n" + kBell);
    Line().sent.clear();
    EXPECT_EQ(MainMenu(game).run, &ShowScores);
    EXPECT_CALLER_BYTES(Line().sent, MenuBytes() + "2\r\n");
  }
}

// "yes" and "no" are refused although they begin with the right letter, and a refusal returns to
// the same question with a bell. A plain Y is absent because it closes the door, which the next
// test covers.
TEST_F(MainMenuTest, QuitQuestionTakesOnlyASingleYOrN) {
  const struct {
    const char* answer;
    Next::Run next;
    bool bell;
  } cases[] = {
      {"N", MainMenu, false},       {"n", MainMenu, false},         {"yes", QuitConfirmation, true},
      {"", QuitConfirmation, true}, {"no", QuitConfirmation, true}, {" y", QuitConfirmation, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("answer \"") + c.answer + "\"");
    Line().sent.clear();
    Line().Type(std::string(c.answer) + "\r");
    EXPECT_EQ(QuitConfirmation(game).run, c.next);
    EXPECT_CALLER_BYTES(Line().sent, QuitBytes() + c.answer + "\r\n" + (c.bell ? kBell : ""));
    EXPECT_TRUE(ScreenShows(Screen(), 1, QuitQuestionPicture(c.answer)));
  }
}

TEST_F(MainMenuTest, YesToQuitClosesTheDoorAndLeavesTheScoreFileAlone) {
  for (const char* answer : {"Y", "y"}) {
    SCOPED_TRACE(answer);
    // Each answer needs a visit of its own, since the one before ends with its line closed.
    Visit fresh;
    StartRemote(fresh.machine, fresh.door);
    const std::string scores = "\"LAST MONTH\",0\r\n\"JOHN DOE\",1500,\"05-13-1992\"\r\n";
    fresh.machine.dir.Write("ZQ-3.SCO", scores);
    fresh.machine.Line().Type(std::string("4\r") + answer + "\r");

    // "4" leads from the menu to the quit question, and the answer there ends the visit. The loop
    // yields no value, so the status has to come from ExitStatusOf.
    const int status = ExitStatusOf([&] {
      for (Next next{MainMenu}; next.run != nullptr;) next = next.run(fresh.game);
    });

    EXPECT_EQ(status, kExitNormal);
    EXPECT_EQ(fresh.machine.dir.Read("ZQ-3.SCO"), scores);
    EXPECT_FALSE(fresh.machine.dir.Exists("ZQ3BULL.SCR"));
    EXPECT_FALSE(fresh.machine.dir.Exists("ZQ3BULL.BBS"));
    const std::string& sent = fresh.machine.Line().sent;
    // A search is used here because the menu page was sent on the same line before the question.
    EXPECT_NE(sent.find(QuitBytes() + answer + "\r\n"), std::string::npos);
    EXPECT_NE(sent.find("Closing Door and Returning to "), std::string::npos);
    EXPECT_FALSE(fresh.machine.Line().open);
  }
}

}  // namespace
}  // namespace zq::test
