// The score page and the end-of-game question.
#include <gtest/gtest.h>

#include "game/screens.h"
#include "tests/support/caller_bytes.h"
#include "tests/support/screen_picture.h"
#include "tests/support/screen_runs.h"
#include "tests/support/sessions.h"
#include "text/text_helpers.h"

namespace zq::test {
namespace {

// Byte 205 is the double horizontal line of code page 437. The local test spells the same
// 70-character rule through Cp437, so a change of its length has to be made in both places.
const std::string kRule = Repeat(205, 70);
// The heading sets the columns the score rows must meet: the name takes 25 characters and the
// score 20. The remote test places it at column 10, which matches the nine blanks before it in the
// local picture.
const std::string kHeading = "Player Name              Score               Last Played";

TEST(ScorePageTest, PageLayoutOnTheLocalScreen) {
  struct Case {
    const char* what;
    ScoreTable table;
    std::vector<std::string> rows;  // the screen's rows from 3 on, blank below to row 19
  };
  // A short name is filled out so that the score starts 25 characters after it, as "Ann" with 22
  // blanks shows. A name of 25 characters is not cut: five blanks still follow it, so its score
  // and date stand five columns further right than those of the other rows.
  const Case cases[] = {
      {"an empty table with an empty last-month name",
       {"", 0, {}},
       {
           "                                     with 0",
           Cp437("    ══════════════════════════════════════════════════════════════════════"),
           "         Player Name              Score               Last Played",
           Cp437("    ══════════════════════════════════════════════════════════════════════"),
       }},
      {"a million and a long name",
       {"PILOT ONE",
        1000000,
        {{"SysOp", 1000000, "05-14-1992"},
         {"A name longer than twenty", 500, "05-02-1992"},
         {"Ann", 0, "05-01-1992"}}},
       {
           "                            PILOT ONE with 1,000,000",
           Cp437("    ══════════════════════════════════════════════════════════════════════"),
           "         Player Name              Score               Last Played",
           Cp437("    ══════════════════════════════════════════════════════════════════════"),
           "         SysOp                    1,000,000           05-14-1992",
           "         A name longer than twenty     500                 05-02-1992",
           "         Ann                      0                   05-01-1992",
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Visit visit;
    StartLocal(visit.door);
    visit.game.scores = c.table;
    // One Enter answers the prompt at the foot of the page; without it the screen would have no
    // key to read.
    visit.machine.console.Type("\r");

    EXPECT_TRUE(RunScreens(visit.game, {ShowScores}, MainMenu).stopped);

    const TextScreen& screen = visit.machine.screen;
    // The page's rows must fill rows 3 to 19, which keeps the prompt on row 20 whatever the table
    // holds. The empty table gives 4 rows and 13 blank ones, the other case 7 and 10.
    EXPECT_TRUE(ScreenShows(screen, 1,
                            Stacked({{"                                Korvanth Scores",
                                      "                        Last Month's Korvanth High Scorer"},
                                     c.rows,
                                     BlankRows(17 - c.rows.size()),
                                     {"Press [ENTER] to continue...", "", "", ""}})));
    EXPECT_TRUE(visit.machine.console.keys.empty());
    // The page leaves the table as it was.
    EXPECT_EQ(visit.game.scores, c.table);
  }
}

TEST(ScorePageTest, PageBytesForARemoteCaller) {
  Visit visit;
  StartRemote(visit.machine, visit.door);
  visit.game.scores = {"", 0, {{"John Doe", 12500, "05-14-1992"}}};
  // Whatever the start of the session sent is dropped here, so that the comparison below begins
  // with the page's own clear screen.
  visit.machine.Line().sent.clear();
  visit.machine.Line().Type("\r");

  EXPECT_TRUE(RunScreens(visit.game, {ShowScores}, MainMenu).stopped);

  // Only the title, the rules, the heading and the prompt are sent with a position; the player's
  // row follows the second rule by its line end and brings its own nine blanks. Its columns come
  // from padding: "John Doe" is 8 characters plus 17 blanks, "12,500" is 6 plus 14.
  EXPECT_CALLER_BYTES(visit.machine.Line().sent,
                      ClearScreenBytes() + At(1, 1) + kColour15 + CentreText("Korvanth Scores") +
                          "\r\n" + kColour10 + CentreText("Last Month's Korvanth High Scorer") +
                          "\r\n" + kColour9 + CentreText(" with 0") + "\r\n" + At(4, 5) + kColour4 +
                          kRule + "\r\n" + At(5, 10) + kColour9 + kHeading + "\r\n" + At(6, 5) +
                          kColour4 + kRule + "\r\n" + kColour15 + Blanks(9) + "John Doe" +
                          Blanks(17) + "12,500" + Blanks(14) + "05-14-1992" + "\r\n" + At(20, 1) +
                          kColour15 + "Press [" + kColour10 + "ENTER" + kColour15 +
                          "] to continue..." + "\r\n");
}

TEST(GameCompleteQuestionTest, AcceptsYAndNInEitherCaseAndRefusesOtherAnswers) {
  const std::string question =
      At(12, 15) + kColour15 + "Game complete.  Do you wish to see the scores (Y/N)? ";
  // The question is 53 characters long and starts at column 15, so the answer begins at column 68.
  // A refusal rings the bell and blanks columns 68 to 78 before the question is sent again.
  const std::string refusal = kBell + At(12, 68) + Blanks(11);
  struct Case {
    const char* typed;
    std::string afterClear;  // what the caller receives until the page or the bulletins
    bool pageShown;
  };
  // The whole answer is compared, not its first letter: "yes" is refused, and so is an empty line.
  // The echo keeps the case the caller typed, so "Y" and "y" expect different bytes.
  const Case cases[] = {
      {"y\r", question + "y\r\n", true},
      {"n\r", question + "n\r\n", false},
      {"Y\r", question + "Y\r\n", true},
      {"yes\rn\r", question + "yes\r\n" + refusal + question + "n\r\n", false},
      {"\rN\r", question + "\r\n" + refusal + question + "N\r\n", false},
  };
  // The page after a yes is the one the menu's scores show (pinned byte for byte above).
  Visit menu;
  StartRemote(menu.machine, menu.door);
  menu.machine.Line().sent.clear();
  menu.machine.Line().Type("\r");
  ASSERT_TRUE(RunScreens(menu.game, {ShowScores}, MainMenu).stopped);
  // The captured bytes start with the page's own clear screen, which is why the expected text
  // below has a second clear after the answer.
  const std::string page = menu.machine.Line().sent;

  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    Visit visit;
    StartRemote(visit.machine, visit.door);
    visit.machine.Line().sent.clear();
    visit.machine.Line().Type(c.typed);
    // The page waits for Enter, so a yes needs one more key than a no.
    if (c.pageShown) visit.machine.Line().Type("\r");

    // Both answers must go on to the bulletins; a no skips just the page.
    EXPECT_TRUE(RunScreens(visit.game, {GameCompleteQuestion}, WriteScoreBulletins).stopped);

    EXPECT_CALLER_BYTES(visit.machine.Line().sent,
                        ClearScreenBytes() + c.afterClear + (c.pageShown ? page : ""));
    // No key may be left over, which shows that no prompt was passed over on the way.
    EXPECT_TRUE(visit.machine.Line().incoming.empty());
  }
}

}  // namespace
}  // namespace zq::test
