// Loading the score file and placing the caller in it: new player greeting, known total,
// refusal of a second game the same day, the month's start-over, damaged files.
#include <gtest/gtest.h>

#include "game/screens.h"
#include "tests/support/caller_bytes.h"
#include "tests/support/screen_picture.h"
#include "tests/support/screen_runs.h"
#include "tests/support/sessions.h"
#include "text/text_helpers.h"

namespace zq::test {
namespace {

// This is the date a newly added row carries in the expected tables, and the clock's date for
// cases that set none.
const std::string kToday = "05-14-1992";
// The ten leading blanks put the text at column 11, the same column the remote test reaches by a
// position for the first line.
const std::string kGreeting[] = {
    Blanks(10) + "Since your total score was zero, one of two things has",
    Blanks(10) + "happened.  A new month has started, or this is your first",
    Blanks(10) + "time playing.  Either way, good luck playing Korvanth!",
};

// A game on the local console for a caller of this name (a DOOR.SYS on "COM0:").
void StartLocalCaller(Visit& visit, const std::string& name) {
  // StartLocal is no help here, because its caller is named SysOp, as the last test of this file
  // shows, while these cases depend on the name. Keys still come from the console and not from the
  // line.
  StartRemote(visit.machine, visit.door, {.port = "COM0:", .name = name});
}

TEST(PlayerCheckTest, CallersAreMatchedGreetedOrRefused) {
  // The values are used as indexes into the pictures below, so both lists must keep the same
  // order.
  enum Outcome { kMenu, kGreetedThenMenu, kRefused };
  struct Case {
    const char* what;
    std::string file;
    std::string caller;
    std::string today = kToday;
    Outcome outcome;
    // This is compared only when the caller is let in; for a refused caller the loop moves on
    // before the check.
    double callerTotal;
    ScoreTable table;  // in memory afterwards
    // Rows are counted from 1, so 2 means the second row of the table.
    int callerRow;
  };
  // What the local screen shows at the end of each outcome: nothing yet on the way to the
  // menu, the greeting with its Enter, or the refusal and the door's closing line.
  const std::vector<std::string> pictures[] = {
      // kMenu
      BlankRows(23),
      // kGreetedThenMenu
      Stacked({BlankRows(8),
               {"          Since your total score was zero, one of two things has",
                "          happened.  A new month has started, or this is your first",
                "          time playing.  Either way, good luck playing Korvanth!"},
               BlankRows(10),
               {"Press [ENTER] to continue...", ""}}),
      // kRefused
      Stacked({BlankRows(10),
               {"                    You have already played Korvanth today!", "",
                "                            See you again tomorrow!", "",
                Cp437("« Closing Door and Returning to BBS .... »")},
               BlankRows(8)}),
  };
  // The first line holds last month's best player and score; the players' rows follow, each with a
  // name, a total and a date.
  const std::string may = "\"BEST\",900\r\n\"Ann\",500,\"05-10-1992\"\r\n";
  // A first row from another month starts the table over: its name and total become last month's
  // best and the old rows go, so Ann's 800 from April moves to the header and Bob restarts at 0.
  // The month alone counts, not the year, so a row of 05-14-1991 stays. It need not be an earlier
  // month either: Zed's row of 06-01 starts the table over although Ann's row below it is from
  // May. With a header and no rows, the old best is replaced by an empty name and 0.
  const Case cases[] = {
      {.what = "unknown caller",
       .file = may,
       .caller = "Bob",
       .outcome = kGreetedThenMenu,
       .callerTotal = 0,
       .table = {"BEST", 900, {{"Ann", 500, "05-10-1992"}, {"Bob", 0, kToday}}},
       .callerRow = 2},
      {.what = "played yesterday",
       .file = "\"BEST\",900\r\n\"Ann\",500,\"05-13-1992\"\r\n",
       .caller = "Ann",
       .outcome = kMenu,
       .callerTotal = 500,
       .table = {"BEST", 900, {{"Ann", 500, "05-13-1992"}}},
       .callerRow = 1},
      {.what = "played today",
       .file = "\"BEST\",900\r\n\"Ann\",500,\"05-14-1992\"\r\n",
       .caller = "Ann",
       .outcome = kRefused,
       .callerTotal = 0,
       .table = {"BEST", 900, {{"Ann", 500, "05-14-1992"}}},
       .callerRow = 1},
      {.what = "stored total 0",
       .file = "\"BEST\",900\r\n\"Ann\",0,\"05-10-1992\"\r\n",
       .caller = "Ann",
       .outcome = kMenu,
       .callerTotal = 0,
       .table = {"BEST", 900, {{"Ann", 0, "05-10-1992"}}},
       .callerRow = 1},
      {.what = "earlier month, former player",
       .file = "\"OLD\",1\r\n\"Ann\",800,\"04-30-1992\"\r\n\"Bob\",300,\"04-02-1992\"\r\n",
       .caller = "Bob",
       .outcome = kGreetedThenMenu,
       .callerTotal = 0,
       .table = {"Ann", 800, {{"Bob", 0, kToday}}},
       .callerRow = 1},
      {.what = "header only",
       .file = "\"BEST\",900\r\n",
       .caller = "Ann",
       .outcome = kGreetedThenMenu,
       .callerTotal = 0,
       .table = {"", 0, {{"Ann", 0, kToday}}},
       .callerRow = 1},
      {.what = "same month of the previous year",
       .file = "\"BEST\",900\r\n\"Ann\",700,\"05-14-1991\"\r\n",
       .caller = "Ann",
       .outcome = kMenu,
       .callerTotal = 700,
       .table = {"BEST", 900, {{"Ann", 700, "05-14-1991"}}},
       .callerRow = 1},
      {.what = "name differing only in case",
       .file = "\"BEST\",900\r\n\"ANN\",700,\"05-10-1992\"\r\n",
       .caller = "Ann",
       .outcome = kGreetedThenMenu,
       .callerTotal = 0,
       .table = {"BEST", 900, {{"ANN", 700, "05-10-1992"}, {"Ann", 0, kToday}}},
       .callerRow = 2},
      {.what = "caller of the earlier month's file later in the file",
       .file = "\"\",0\r\n\"Zed\",50,\"06-01-1992\"\r\n\"Ann\",10,\"05-13-1992\"\r\n",
       .caller = "Ann",
       .outcome = kGreetedThenMenu,
       .callerTotal = 0,
       .table = {"Zed", 50, {{"Ann", 0, kToday}}},
       .callerRow = 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Visit visit;
    visit.machine.clock.date = c.today;
    visit.machine.dir.Write("ZQ-3.SCO", c.file);
    StartLocalCaller(visit, c.caller);
    // Every case gets an Enter, although only the greeting reads it; what is left in the queue
    // afterwards tells whether the greeting was shown.
    visit.machine.console.Type("\r");

    const ScreenRun run = RunScreens(visit.game, {LoadScoreFile}, MainMenu);

    // Loading changes the table in memory only. Even a start-over or an added row must leave the
    // file as it was.
    EXPECT_EQ(visit.machine.dir.Read("ZQ-3.SCO"), c.file);
    EXPECT_EQ(visit.game.scores, c.table);
    EXPECT_EQ(visit.game.callerRow, c.callerRow);
    EXPECT_TRUE(ScreenShows(visit.machine.screen, 1, pictures[c.outcome]));
    // A refusal closes the door with the normal exit status and never reaches the menu, so the
    // checks after this block do not apply to it.
    if (c.outcome == kRefused) {
      EXPECT_EQ(run.status, kExitNormal);
      continue;
    }
    EXPECT_TRUE(run.stopped);
    EXPECT_EQ(visit.game.callerTotal, c.callerTotal);
    // Being absent from the table brings the greeting, not a total of 0: Ann with a stored 0 goes
    // straight to the menu and her Enter stays unread.
    if (c.outcome == kGreetedThenMenu) {
      EXPECT_TRUE(visit.machine.console.keys.empty());
    } else {
      EXPECT_EQ(visit.machine.console.keys.size(), 1u);
    }
  }
}

TEST(PlayerCheckTest, GreetingPageBytesForARemoteCaller) {
  Visit visit;
  // A header without rows makes any caller a new player, which is what brings up the greeting.
  visit.machine.dir.Write("ZQ-3.SCO", "\"\",0\r\n");
  StartRemote(visit.machine, visit.door);
  visit.machine.Line().sent.clear();
  visit.machine.Line().Type("\r");

  EXPECT_TRUE(RunScreens(visit.game, {LoadScoreFile}, MainMenu).stopped);

  // The greeting does not clear the screen first. Its first line is placed by position and so has
  // no leading blanks, while the next two follow by line ends and carry their ten blanks
  // themselves.
  EXPECT_CALLER_BYTES(
      visit.machine.Line().sent,
      At(9, 11) + kColour9 + "Since your total score was zero, one of two things has" + "\r\n" +
          kGreeting[1] + "\r\n" + kGreeting[2] + "\r\n" + At(22, 1) + kColour15 + "Press [" +
          kColour10 + "ENTER" + kColour15 + "] to continue..." + "\r\n");
}

TEST(PlayerCheckTest, RefusalWithoutColourSendsThePositionWithoutEscape) {
  Visit visit;
  const std::string file = "\"\",0\r\n\"John Doe\",500,\"05-14-1992\"\r\n";
  visit.machine.dir.Write("ZQ-3.SCO", file);
  // With "NG" the caller gets no colour codes, and the position is expected as plain characters
  // without the escape byte in front.
  StartRemote(visit.machine, visit.door, {.graphics = "NG"});
  visit.machine.Line().sent.clear();

  EXPECT_EQ(RunScreens(visit.game, {LoadScoreFile}, MainMenu).status, kExitNormal);

  // Row 11 agrees with the ten blank rows above the refusal in the local picture. The line between
  // the two sentences is sent as a single blank, not as an empty line.
  const std::string page = ClearScreenBytes(false) + "[11;1H" +
                           CentreText("You have already played Korvanth today!") + "\r\n" +
                           " \r\n" + CentreText("See you again tomorrow!") + "\r\n";
  // Just the beginning is compared, because the door's closing line is sent after the refusal.
  EXPECT_TRUE(visit.machine.Line().sent.starts_with(page)) << visit.machine.Line().sent;
  EXPECT_EQ(visit.machine.dir.Read("ZQ-3.SCO"), file);
}

TEST(PlayerCheckTest, DamagedOrMissingScoreFileEndsThroughTheErrorTrap) {
  struct Case {
    const char* file;  // nullptr: no file
    int number;
  };
  // Each kind of damage has its own number: a row that ends before its date gives 62, a word where
  // the total belongs gives 13, and a file that is not there gives 53.
  const Case cases[] = {
      {"\"\",0\r\n\"Ann\",12500\r\n", 62},
      {"\"\",0\r\n\"Ann\",lots,\"05-10-1992\"\r\n", 13},
      {nullptr, 53},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.number);
    Visit visit;
    if (c.file) visit.machine.dir.Write("ZQ-3.SCO", c.file);
    StartLocal(visit.door);

    EXPECT_EQ(RunScreens(visit.game, {LoadScoreFile}, MainMenu).status, kExitErrorTrap);

    EXPECT_EQ(visit.machine.dir.Read("DPERR.LOG"), "Korvanth ERROR " + std::to_string(c.number) +
                                                       " at line 40 on 05-14-1992 at " +
                                                       visit.machine.clock.TimeText() + "\r\n");
    // A failed load must neither rewrite a damaged file nor create a missing one.
    if (c.file) {
      EXPECT_EQ(visit.machine.dir.Read("ZQ-3.SCO"), c.file);
    } else {
      EXPECT_FALSE(visit.machine.dir.Exists("ZQ-3.SCO"));
    }
  }
}

TEST(PlayerCheckTest, ConfigurationLinesAreReadAgainAndTheFirstTenKept) {
  Visit visit;
  visit.machine.dir.Write("ZQ-3.SCO", "\"\",0\r\n");
  StartRemote(visit.machine, visit.door);
  std::string config;
  for (int line = 1; line <= 12; ++line) config += "line " + std::to_string(line) + "\r\n";
  // The file is replaced after the session has started, so these lines can only have come from the
  // load of the score file.
  visit.machine.dir.Write("ZQ-3.CFG", config);
  visit.machine.Line().Type("\r");

  EXPECT_TRUE(RunScreens(visit.game, {LoadScoreFile}, MainMenu).stopped);

  EXPECT_EQ(visit.game.configLines[0], "");
  for (int line = 1; line <= 10; ++line) {
    EXPECT_EQ(visit.game.configLines[static_cast<std::size_t>(line)],
              "line " + std::to_string(line));
  }
}

TEST(PlayerCheckTest, LocalPlayReadsNoConfigurationLines) {
  Visit visit;
  visit.machine.dir.Write("ZQ-3.SCO", "\"\",0\r\n");
  // A configuration file is present on purpose: the empty lines below then show that it was not
  // read, rather than that there was nothing to read.
  visit.machine.dir.Write("ZQ-3.CFG", "1\r\n2\r\n3\r\n4\r\n5\r\n6\r\nA.SCR\r\nA.BBS\r\n");
  StartLocal(visit.door);
  visit.machine.console.Type("\r");

  EXPECT_TRUE(RunScreens(visit.game, {LoadScoreFile}, MainMenu).stopped);

  for (const std::string& line : visit.game.configLines) EXPECT_EQ(line, "");
  // The local caller is still placed in the table as a new player, under the name SysOp.
  EXPECT_EQ(visit.game.scores.rows.at(0).playerName, "SysOp");
}

}  // namespace
}  // namespace zq::test
