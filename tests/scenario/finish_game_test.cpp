// Saving a visit: the caller's row merged into the file as it stands on disk, the sort,
// the bulletins and the closing page.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <set>

#include "game/screens.h"
#include "scores/bulletins.h"
#include "scores/score_file.h"
#include "tests/support/caller_bytes.h"
#include "tests/support/file_checks.h"
#include "tests/support/screen_picture.h"
#include "tests/support/screen_runs.h"
#include "tests/support/sessions.h"
#include "text/text_helpers.h"

namespace zq::test {
namespace {

// Loads the file for a local caller of this name (a DOOR.SYS on "COM0:") and stops at the
// main menu, answering the greeting when there is one.
void LoadFor(Visit& visit, const std::string& name) {
  StartRemote(visit.machine, visit.door, {.port = "COM0:", .name = name});
  // The Enter waits in the console's key queue before the screens run, because LoadScoreFile and
  // what follows it read their keys from there without a pause for the test to type.
  visit.machine.console.Type("\r");
  // ASSERT_TRUE leaves only this helper when it fails. The calling test goes on with a visit that
  // never reached the menu, so look at the first failure reported, not at the ones after it.
  ASSERT_TRUE(RunScreens(visit.game, {LoadScoreFile}, MainMenu).stopped);
  // Where no greeting took the Enter, it is still queued and would answer the first question of
  // the screens a test runs next.
  visit.machine.console.keys.clear();
}

// Each case loads one file, may swap it for another behind the game's back, adds points and saves.
// Comparing the whole text checks the header, the order, the dates and the line ends together.
TEST(FinishGameTest, StoresTheVisitInTheFileAsItStandsOnDisk) {
  struct Case {
    const char* what;
    std::string caller;
    std::string fileAtLoad;
    // When this is set, the table in memory is out of date by the time of the save. A row found
    // only here, such as Zed's 700, can reach the result only if FinishGame reads the disk again.
    std::string fileAtSave;  // written by another node meanwhile; empty: none
    std::string dateAtLoad;
    std::string dateAtSave;
    double points;  // flown during the visit
    std::string expected;
  };
  // The first line is a header of name and total without a date, and the dated rows follow by
  // falling total. When a month is over, its best row becomes the next header.
  const std::string may = "\"BEST\",900\r\n\"Ann\",500,\"05-10-1992\"\r\n";
  // Bob's 100 plus 400 only equals Ann's 500, so he stays below her; 401 makes 501 and moves him
  // up. When the month turns, Ann's 500 becomes the header and June starts with the 200 of this
  // visit, not with 700. Double quotes are stored as \xAE and control characters as blanks. The
  // literals are split before "Ace" because A, c and e are hex digits and would be swallowed by
  // the escape in front of them.
  const Case cases[] = {
      {"a new player's million", "SysOp", may, "", "05-14-1992", "05-14-1992", 1000000,
       "\"BEST\",900\r\n\"SysOp\",1000000,\"05-14-1992\"\r\n\"Ann\",500,\"05-10-1992\"\r\n"},
      {"a known player below another", "Bob",
       "\"\",0\r\n\"Ann\",500,\"05-10-1992\"\r\n\"Bob\",100,\"05-11-1992\"\r\n", "", "05-14-1992",
       "05-14-1992", 400, "\"\",0\r\n\"Ann\",500,\"05-10-1992\"\r\n\"Bob\",500,\"05-14-1992\"\r\n"},
      {"a known player overtaking", "Bob",
       "\"\",0\r\n\"Ann\",500,\"05-10-1992\"\r\n\"Bob\",100,\"05-11-1992\"\r\n", "", "05-14-1992",
       "05-14-1992", 401, "\"\",0\r\n\"Bob\",501,\"05-14-1992\"\r\n\"Ann\",500,\"05-10-1992\"\r\n"},
      {"a game saved meanwhile by another node", "SysOp", may,
       "\"BEST\",900\r\n\"Zed\",700,\"05-14-1992\"\r\n\"Ann\",500,\"05-10-1992\"\r\n", "05-14-1992",
       "05-14-1992", 300,
       "\"BEST\",900\r\n\"Zed\",700,\"05-14-1992\"\r\n\"Ann\",500,\"05-10-1992\"\r\n"
       "\"SysOp\",300,\"05-14-1992\"\r\n"},
      {"the start-over of the month made meanwhile by another node", "SysOp",
       "\"OLD\",1\r\n\"Ann\",800,\"04-30-1992\"\r\n",
       "\"Ann\",800\r\n\"Zed\",50,\"05-14-1992\"\r\n", "05-14-1992", "05-14-1992", 300,
       "\"Ann\",800\r\n\"SysOp\",300,\"05-14-1992\"\r\n\"Zed\",50,\"05-14-1992\"\r\n"},
      {"an earlier month's file still on disk", "SysOp",
       "\"OLD\",1\r\n\"Ann\",800,\"04-30-1992\"\r\n", "", "05-14-1992", "05-14-1992", 0,
       "\"Ann\",800\r\n\"SysOp\",0,\"05-14-1992\"\r\n"},
      {"the month turned during the visit", "Ann", "\"\",0\r\n\"Ann\",500,\"05-30-1992\"\r\n", "",
       "05-31-1992", "06-01-1992", 200, "\"Ann\",500\r\n\"Ann\",200,\"06-01-1992\"\r\n"},
      {"a name holding double quotes", "Joe \"Ace\" Pilot", "\"\",0\r\n", "", "05-14-1992",
       "05-14-1992", 500,
       "\"\",0\r\n\"Joe \xAE"
       "Ace\xAE Pilot\",500,\"05-14-1992\"\r\n"},
      {"a name holding escape sequences and controls",
       "\x1b[2J\x1b]0;owned\x07"
       "Ace\x7f",
       "\"\",0\r\n", "", "05-14-1992", "05-14-1992", 500,
       "\"\",0\r\n\" [2J ]0;owned Ace \",500,\"05-14-1992\"\r\n"},
      {"an older file's row with controls, found again by the same caller", "Bad\x1b[5mBoy",
       "\"Zed\x1b[31m\",9\r\n\"Bad\x1b[5mBoy\",100,\"05-10-1992\"\r\n", "", "05-14-1992",
       "05-14-1992", 50, "\"Zed [31m\",9\r\n\"Bad [5mBoy\",150,\"05-14-1992\"\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Visit visit;
    // The date has to be in place before the load, which compares it with the rows to tell whether
    // the caller has already played today.
    visit.machine.clock.date = c.dateAtLoad;
    visit.machine.dir.Write("ZQ-3.SCO", c.fileAtLoad);
    LoadFor(visit, c.caller);
    if (!c.fileAtSave.empty()) visit.machine.dir.Write("ZQ-3.SCO", c.fileAtSave);
    visit.machine.clock.date = c.dateAtSave;
    // The points are added, not assigned, since a known player comes out of the load with the
    // stored total: Bob begins at 100, and 400 more make 500.
    visit.game.callerTotal += c.points;

    // Stopping at the question keeps the run from ending the session, so both the file and the
    // table in memory can be examined as the save left them.
    ASSERT_TRUE(RunScreens(visit.game, {FinishGame}, GameCompleteQuestion).stopped);

    const std::string written = visit.machine.dir.Read("ZQ-3.SCO");
    EXPECT_EQ(written, c.expected);
    // The pages and bulletins that follow show what was written.
    EXPECT_EQ(ScoreFileText(visit.game.scores), written);
  }
}

// The pending file holds dated rows in the score file's form but has no header. The save must
// merge them by the month they were played in, as if each node had managed to save on its own, and
// only then add this visit's 300.
TEST(FinishGameTest, ResultsLeftPendingAreTakenInFirstAsTheirOwnSavesWouldHave) {
  struct Case {
    const char* what;
    std::string fileAtSave;
    std::string pending;  // left by other nodes after this visit loaded the file
    std::string dateAtSave;
    std::string expected;
  };
  const std::string may = "\"BEST\",900\r\n\"Ann\",500,\"05-10-1992\"\r\n";
  // Ann's 500 + 100 + 50 make 650, dated 05-12 although that line comes first. On 06-01 a pending
  // May total of 700 beats Ann's 500 and becomes the header, while 70 does not. Old's 999 from May
  // is dropped because the table already holds June rows. With two months pending, May's 100 lifts
  // Ann to 600 before the table turns, whatever the order of the lines.
  const Case cases[] = {
      {"a game of today", may, "\"Zed\",700,\"05-14-1992\"\r\n", "05-14-1992",
       "\"BEST\",900\r\n\"Zed\",700,\"05-14-1992\"\r\n\"Ann\",500,\"05-10-1992\"\r\n"
       "\"SysOp\",300,\"05-14-1992\"\r\n"},
      {"two games of a known player, added to the row and dated with the later", may,
       "\"Ann\",100,\"05-12-1992\"\r\n\"Ann\",50,\"05-11-1992\"\r\n", "05-14-1992",
       "\"BEST\",900\r\n\"Ann\",650,\"05-12-1992\"\r\n\"SysOp\",300,\"05-14-1992\"\r\n"},
      {"a game of the month just over: it makes last month's best", may,
       "\"Zed\",700,\"05-31-1992\"\r\n", "06-01-1992",
       "\"Zed\",700\r\n\"SysOp\",300,\"06-01-1992\"\r\n"},
      {"a game of the month just over that does not", may, "\"Zed\",70,\"05-31-1992\"\r\n",
       "06-01-1992", "\"Ann\",500\r\n\"SysOp\",300,\"06-01-1992\"\r\n"},
      {"a game of a month the table has left behind",
       "\"Ann\",800\r\n\"Zed\",50,\"06-01-1992\"\r\n", "\"Old\",999,\"05-31-1992\"\r\n",
       "06-02-1992",
       "\"Ann\",800\r\n\"SysOp\",300,\"06-02-1992\"\r\n\"Zed\",50,\"06-01-1992\"\r\n"},
      {"a game of a month the table has not reached", "\"OLD\",1\r\n\"Ann\",800,\"04-30-1992\"\r\n",
       "\"Zed\",50,\"05-13-1992\"\r\n", "05-14-1992",
       "\"Ann\",800\r\n\"SysOp\",300,\"05-14-1992\"\r\n\"Zed\",50,\"05-13-1992\"\r\n"},
      {"games of two months, the later first in the file", may,
       "\"Zed\",10,\"06-01-1992\"\r\n\"Ann\",100,\"05-31-1992\"\r\n", "06-01-1992",
       "\"Ann\",600\r\n\"SysOp\",300,\"06-01-1992\"\r\n\"Zed\",10,\"06-01-1992\"\r\n"},
      {"a file of its header alone", "\"BEST\",9\r\n", "\"Zed\",70,\"05-14-1992\"\r\n",
       "05-14-1992", "\"\",0\r\n\"SysOp\",300,\"05-14-1992\"\r\n\"Zed\",70,\"05-14-1992\"\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Visit visit;
    visit.machine.clock.date = "05-14-1992";
    // Every case loads the same table, so the differences between the results come from what is
    // put on disk after the load.
    visit.machine.dir.Write("ZQ-3.SCO", may);
    LoadFor(visit, "SysOp");
    visit.machine.dir.Write("ZQ-3.SCO", c.fileAtSave);
    // Written after LoadFor, since a load counts pending games too; here they must be met for the
    // first time by the save.
    visit.machine.dir.Write("ZQ-3.PND", c.pending);
    visit.machine.clock.date = c.dateAtSave;
    // SysOp has no row in any of the files, so the 300 is both the gain of the visit and the total
    // expected.
    visit.game.callerTotal += 300;

    ASSERT_TRUE(RunScreens(visit.game, {FinishGame}, GameCompleteQuestion).stopped);

    EXPECT_EQ(visit.machine.dir.Read("ZQ-3.SCO"), c.expected);
    // The merged lines must be gone, or the next save would add the same games a second time.
    EXPECT_FALSE(visit.machine.dir.Exists("ZQ-3.PND"));
    EXPECT_EQ(ScoreFileText(visit.game.scores), c.expected);
  }
}

// The load shows pending games in the table, and the save reads them from disk again. The test
// guards against counting them in both places.
TEST(FinishGameTest, ALoadCountsThePendingGames) {
  Visit visit;
  visit.machine.dir.Write("ZQ-3.SCO", "\"BEST\",900\r\n\"Ann\",500,\"05-10-1992\"\r\n");
  // SysOp's pending game is dated the day before the fake clock's 05-14, so it counts towards the
  // total without barring the caller from playing.
  visit.machine.dir.Write("ZQ-3.PND",
                          "\"Ann\",100,\"05-14-1992\"\r\n\"SysOp\",40,\"05-13-1992\"\r\n");
  LoadFor(visit, "SysOp");
  // As the next save will write the table, the caller's row with its pending game.
  EXPECT_EQ(ScoreFileText(visit.game.scores),
            "\"BEST\",900\r\n\"Ann\",600,\"05-14-1992\"\r\n\"SysOp\",40,\"05-13-1992\"\r\n");
  // SysOp has no row in the score file, so the 40 can only come from the pending line.
  EXPECT_EQ(visit.game.callerTotal, 40);
  // The caller leaves with 340, of which 300 belong to this visit. Saving 340 on top of the
  // pending 40 would give 380.
  visit.game.callerTotal += 300;
  ASSERT_TRUE(RunScreens(visit.game, {FinishGame}, GameCompleteQuestion).stopped);
  // The pending games once each, and the visit's 300.
  EXPECT_EQ(visit.machine.dir.Read("ZQ-3.SCO"),
            "\"BEST\",900\r\n\"Ann\",600,\"05-14-1992\"\r\n\"SysOp\",340,\"05-14-1992\"\r\n");

  // A caller whose game is still pending has played today.
  Visit again;
  // Ann is missing from the score file itself. Only her pending line, dated today, can cause the
  // refusal, which is a normal exit before the main menu.
  again.machine.dir.Write("ZQ-3.SCO", "\"BEST\",900\r\n");
  again.machine.dir.Write("ZQ-3.PND", "\"Ann\",100,\"05-14-1992\"\r\n");
  StartRemote(again.machine, again.door, {.port = "COM0:", .name = "Ann"});
  EXPECT_EQ(RunScreens(again.game, {LoadScoreFile}, MainMenu).status, kExitNormal);
}

// The same bad line is met first by a load and then by a save. Both end through the error trap,
// and the log tells them apart by its location, 40 for the load and 41 for the save.
TEST(FinishGameTest, ADamagedPendingLineIsAnErrorAndIsLeftForTheSysop) {
  const std::string scores = "\"BEST\",900\r\n\"Ann\",500,\"05-10-1992\"\r\n";
  // The text "lots" stands where the total should be a number, which is what raises error 13.
  const std::string damaged = "\"Zed\",lots,\"05-14-1992\"\r\n";
  {
    Visit visit;
    visit.machine.dir.Write("ZQ-3.SCO", scores);
    visit.machine.dir.Write("ZQ-3.PND", damaged);
    StartRemote(visit.machine, visit.door, {.port = "COM0:", .name = "SysOp"});
    EXPECT_EQ(RunScreens(visit.game, {LoadScoreFile}, MainMenu).status, kExitErrorTrap);
    EXPECT_NE(visit.machine.dir.Read("DPERR.LOG").find("ERROR 13 at line 40 "), std::string::npos);
  }
  Visit visit;
  visit.machine.dir.Write("ZQ-3.SCO", scores);
  LoadFor(visit, "SysOp");
  // The line is damaged only after a good load; otherwise the visit would end at the load, as in
  // the block above, and never reach FinishGame.
  visit.machine.dir.Write("ZQ-3.PND", damaged);
  visit.game.callerTotal += 300;
  EXPECT_EQ(RunScreens(visit.game, {FinishGame}, GameCompleteQuestion).status, kExitErrorTrap);
  // The whole log is compared, so a second entry, for instance from keeping the visit's game,
  // would fail the test.
  EXPECT_EQ(visit.machine.dir.Read("DPERR.LOG"),
            "Korvanth ERROR 13 at line 41 on 05-14-1992 at 12:00:00\r\n");
  EXPECT_EQ(visit.machine.dir.Read("ZQ-3.SCO"), scores);
  // The line is still pending, as it was, and this visit's game waits after it for the
  // save that comes once the sysop has mended the line.
  EXPECT_EQ(visit.machine.files.ReadWithPending("ZQ-3.SCO", "ZQ-3.PND", 0).pending,
            damaged + "\"SysOp\",300,\"05-14-1992\"\r\n");
}

// The drop file brings the name with plain double quotes while the saved row holds \xAE in their
// place. The lookup has to treat both as one name, or the caller would gain a second row and could
// play twice a day.
TEST(FinishGameTest, TheSameQuotedNameFindsItsRowOnTheNextVisit) {
  const std::string name = "Joe \"Ace\" Pilot";
  // The text is kept outside the block so that it outlives the first visit, and each later visit
  // starts from it in a fresh directory.
  std::string saved;
  {
    Visit visit;
    visit.machine.clock.date = "05-13-1992";
    visit.machine.dir.Write("ZQ-3.SCO", "\"\",0\r\n");
    LoadFor(visit, name);
    visit.game.callerTotal = 500;
    ASSERT_TRUE(RunScreens(visit.game, {FinishGame}, GameCompleteQuestion).stopped);
    saved = visit.machine.dir.Read("ZQ-3.SCO");
  }
  // On the same day the refusal proves that the row was found. On the next day the total of 500
  // and the single row prove it.
  for (const char* today : {"05-13-1992", "05-14-1992"}) {
    SCOPED_TRACE(today);
    Visit visit;
    visit.machine.clock.date = today;
    visit.machine.dir.Write("ZQ-3.SCO", saved);
    // LoadFor is no use here, because it asserts that the main menu is reached and the visit of
    // the same day must end before that.
    StartRemote(visit.machine, visit.door, {.port = "COM0:", .name = name});
    const ScreenRun run = RunScreens(visit.game, {LoadScoreFile}, MainMenu);
    if (std::string(today) == "05-13-1992") {
      EXPECT_EQ(run.status, kExitNormal);  // refused: already played today
    } else {
      EXPECT_TRUE(run.stopped);
      EXPECT_EQ(visit.game.callerTotal, 500);
      EXPECT_EQ(visit.game.scores.rows.size(), 1u);
    }
  }
}

TEST(FinishGameTest, TheTableHasNoCap) {
  std::string file = "\"\",0\r\n";
  for (int i = 0; i < 200; ++i) {
    // The totals run from 1000 down to 801 and all fall in the clock's month, so the rows are
    // already sorted and none is dropped at the load.
    file +=
        "\"Player " + std::to_string(i) + "\"," + std::to_string(1000 - i) + ",\"05-01-1992\"\r\n";
  }
  Visit visit;
  visit.machine.dir.Write("ZQ-3.SCO", file);
  LoadFor(visit, "SysOp");
  // Player 100 has 1000 - 100 = 900 as well, so the new row meets a tie in the middle of the
  // table.
  visit.game.callerTotal = 900;

  ASSERT_TRUE(RunScreens(visit.game, {FinishGame}, GameCompleteQuestion).stopped);

  const ScoreTable saved = ParseScoreFile(visit.machine.dir.Read("ZQ-3.SCO"), kAtLoadScoreFile);
  // The 200 rows and the caller's new one. Player 199 moves from index 199 to 200 and must not
  // fall off the end.
  ASSERT_EQ(saved.rows.size(), 201u);
  EXPECT_EQ(saved.rows[100].playerName, "Player 100");
  // Equal totals keep their order: the caller's new row comes after Player 100.
  EXPECT_EQ(saved.rows[101].playerName, "SysOp");
  EXPECT_EQ(saved.rows[200].playerName, "Player 199");
}

TEST(FinishGameTest, ADamagedFileAtSaveTimeEndsThroughTheErrorTrapAndStaysAsItWas) {
  // The first file breaks off inside a date, before its closing quote, and gives error 62. The
  // second is complete but has "5e" for a total and gives 13.
  for (const auto& [damaged, number] :
       {std::pair<std::string, int>{"\"\",0\r\n\"Ann\",500,\"05-1", 62},
        std::pair<std::string, int>{"\"\",0\r\n\"Ann\",5e,\"05-10-1992\"\r\n", 13}}) {
    SCOPED_TRACE(number);
    Visit visit;
    visit.machine.dir.Write("ZQ-3.SCO", "\"\",0\r\n");
    LoadFor(visit, "SysOp");
    // The load saw a good file, so the damage is first met when the save reads the table again.
    visit.machine.dir.Write("ZQ-3.SCO", damaged);

    EXPECT_EQ(RunScreens(visit.game, {FinishGame}, GameCompleteQuestion).status, kExitErrorTrap);

    EXPECT_EQ(visit.machine.dir.Read("ZQ-3.SCO"), damaged);
    // Nothing is kept for later: the file is the sysop's to mend.
    EXPECT_FALSE(visit.machine.dir.Exists("ZQ-3.PND"));
    EXPECT_NE(visit.machine.dir.Read("DPERR.LOG")
                  .find("Korvanth ERROR " + std::to_string(number) + " at line 41 on "),
              std::string::npos);
  }
}

// A remote caller's visit from the load to the end, answering "N" at the end-of-game
// question, started from the visit's files and this DOOR.SYS; `config` then replaces the
// configuration file.
struct RemoteEnd {
  Visit visit;
  // Stays -1 until FinishGame has run, so a visit that never got that far cannot pass for a normal
  // exit.
  int status = -1;

  // All the work is done in the constructor, and tests only inspect the result. The checks in it
  // use EXPECT because the ASSERT macros return from the function, which a constructor does not
  // allow.
  explicit RemoteEnd(const ConfigFile& config = VisitConfig(), const DoorSys& drop = {}) {
    visit.machine.dir.Write("ZQ-3.SCO", "\"PILOT ONE\",26000\r\n\"Ann\",500,\"05-10-1992\"\r\n");
    StartRemote(visit.machine, visit.door, drop);
    // Written after StartRemote, whose own setup files would otherwise replace it. The game must
    // therefore read the configuration later than the start of the session.
    visit.machine.dir.Write("ZQ-3.CFG", config.Text());
    visit.machine.Line().Type("\r");
    EXPECT_TRUE(RunScreens(visit.game, {LoadScoreFile}, MainMenu).stopped);
    visit.game.callerTotal = 1000000;
    // Drops the bytes of the start and the load, so that tests search only what the ending sent.
    visit.machine.Line().sent.clear();
    // The "n" and the first Enter answer the end-of-game question; the second Enter is for the
    // closing page's "Press [ENTER] to continue...".
    visit.machine.Line().Type("n\r\r");
    // With nullptr there is no screen to stop at, so the run goes on to the exit and yields its
    // status.
    status = RunScreens(visit.game, {FinishGame}, nullptr).status;
  }
};

ConfigFile Config(const std::string& line7, const std::string& line8) {
  ConfigFile config = VisitConfig();
  config.bulletins = {line7, line8, ""};
  return config;
}

// The table that RemoteEnd and NamedBulletinsEnd leave behind: their starting file with the
// caller's million sorted above Ann's 500. Change it together with their starting files or totals,
// since the expected bulletins are built from it.
const ScoreTable kSaved{
    "PILOT ONE", 26000, {{"John Doe", 1000000, "05-14-1992"}, {"Ann", 500, "05-10-1992"}}};

TEST(BulletinTest, BothBulletinsAreWrittenAndTheClosingPageUsesTheirColours) {
  const std::string e9 = "\x1b[34;40m";
  const std::string e10 = "\x1b[32;40m";
  const std::string e15 = "\x1b[37;40m";
  // A caller without colour gets the same bulletins and the same colours on the closing
  // page; only the status line of its clear screen goes uncoloured.
  for (const char* graphics : {"GR", "NG"}) {
    SCOPED_TRACE(graphics);
    const bool colour = std::string(graphics) == "GR";
    RemoteEnd end(VisitConfig(), {.graphics = graphics});
    EXPECT_EQ(end.status, kExitNormal);
    // The expected bulletin is built with the door's own colour table, indexed by colour number.
    // The checks of entries 9 and 15 below tie that table to literal bytes, so an error in it
    // cannot cancel out on both sides.
    std::array<std::string, 33> colours = end.visit.door.Paging().Colours();
    const std::string colourBulletin = end.visit.machine.dir.Read("ZQ3BULL.SCR");
    EXPECT_EQ(colourBulletin, ColourBulletin(kSaved, colours));
    EXPECT_TRUE(colourBulletin.starts_with("\r\n\r\n" + e15 + "\r\n")) << colourBulletin;
    EXPECT_EQ(end.visit.machine.dir.Read("ZQ3BULL.BBS"), PlainBulletin(kSaved));
    EXPECT_EQ(colours[9], e9);
    EXPECT_EQ(colours[15], e15);

    const std::string& sent = end.visit.machine.Line().sent;
    // The clear screen is the one part that depends on the caller's graphics setting; the colours
    // after it are the same for GR and NG.
    const std::string closing = ClearScreenBytes(colour) + At(12, 15) + e15 + "Returning to " + e9 +
                                "\xAE" + e10 + "Test BBS" + e9 + "\xAF" + e15 + " ..." + "\r\n" +
                                At(14, 15) + e15 + "Press [" + e10 + "ENTER" + e15 +
                                "] to continue..." + "\r\n";
    // Starting the search with the echoed answer shows that the closing page follows the question
    // directly, with no bytes between them.
    EXPECT_NE(sent.find("n\r\n" + closing), std::string::npos) << sent;
    EXPECT_TRUE(sent.ends_with(e15 + "\xAE " + e9 + "Closing Door and Returning to " +
                               "\x1b[31;40m" + "BBS" + e9 + " ...." + e15 + " \xAF" + "\r\n"))
        << sent;
  }
}

TEST(BulletinTest, DosStylePathsAreResolvedWithoutRegardToCase) {
  TempDir bbs;
  std::filesystem::create_directories(bbs.Path() / "gen");
  // The directory exists as "gen", but the configured path is in capitals with backslashes
  // throughout. It must be matched to the existing directories, while the new files keep the
  // spelling given, TOP.SCR and TOP.BBS.
  const std::string base = Capitals(bbs.Path().string()) + "\\GEN\\";
  RemoteEnd end(Config(base + "TOP.SCR", base + "TOP.BBS"));
  EXPECT_EQ(end.status, kExitNormal);
  EXPECT_EQ(bbs.Read("gen/TOP.SCR"), ColourBulletin(kSaved, end.visit.door.Paging().Colours()));
  EXPECT_EQ(bbs.Read("gen/TOP.BBS"), PlainBulletin(kSaved));
}

TEST(BulletinTest, EmptyLineSevenWritesNone) {
  RemoteEnd end(Config("", "ZQ3BULL.BBS"));
  EXPECT_EQ(end.status, kExitNormal);
  EXPECT_FALSE(end.visit.machine.dir.Exists("ZQ3BULL.BBS"));
  EXPECT_NE(end.visit.machine.dir.Read("ZQ-3.SCO").find("\"John Doe\",1000000"), std::string::npos);
}

TEST(BulletinTest, LocalPlayWritesNone) {
  Visit visit;
  visit.machine.dir.Write("ZQ-3.SCO", "\"\",0\r\n");
  StartLocal(visit.door);
  visit.machine.console.Type("\r");
  ASSERT_TRUE(RunScreens(visit.game, {LoadScoreFile}, MainMenu).stopped);
  // The lines are set directly in the loaded game, so the names are there to be used and only
  // local play can be the reason that no file appears.
  visit.game.configLines[7] = "ZQ3BULL.SCR";
  visit.game.configLines[8] = "ZQ3BULL.BBS";
  visit.machine.console.Type("n\r\r");

  EXPECT_EQ(RunScreens(visit.game, {FinishGame}, nullptr).status, kExitNormal);

  EXPECT_FALSE(visit.machine.dir.Exists("ZQ3BULL.SCR"));
  EXPECT_FALSE(visit.machine.dir.Exists("ZQ3BULL.BBS"));
  // A visit without points still gets its row, with a total of 0 and today's date.
  EXPECT_EQ(visit.machine.dir.Read("ZQ-3.SCO"), "\"\",0\r\n\"SysOp\",0,\"05-14-1992\"\r\n");
  // The closing page names the local BBS on the local screen too, in colours 15, 9 and 10;
  // the door's closing line follows the Enter.
  EXPECT_TRUE(
      ScreenShows(visit.machine.screen, 1,
                  Stacked({BlankRows(11),
                           {Cp437("              Returning to «Your Computer» ..."), "",
                            "              Press [ENTER] to continue...", "",
                            Cp437("« Closing Door and Returning to BBS .... »")},
                           BlankRows(7)}),
                  Stacked({BlankRows(11), {"..............FFFFFFFFF.FF.9AAAA.AAAAAAAA9.FFF"}})));
}

TEST(BulletinTest, ABulletinThatCannotBeCreatedEndsThroughTheErrorTrapAfterTheSave) {
  struct Case {
    const char* what;
    std::string line7;
    std::string line8;
    int number;
    int location;
  };
  const Case cases[] = {
      {"missing directory for the coloured one", "NOWHERE\\ZQ3BULL.SCR", "ZQ3BULL.BBS",
       kPathNotFound, kAtWriteColourBulletin},
      {"empty line 8", "ZQ3BULL.SCR", "", kBadFileName, kAtWritePlainBulletin},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RemoteEnd end(Config(c.line7, c.line8));
    EXPECT_EQ(end.status, kExitErrorTrap);
    // The score file already holds the million, so a bulletin that fails costs the caller nothing.
    EXPECT_EQ(end.visit.machine.dir.Read("ZQ-3.SCO"),
              "\"PILOT ONE\",26000\r\n\"John Doe\",1000000,\"05-14-1992\"\r\n"
              "\"Ann\",500,\"05-10-1992\"\r\n");
    const std::string log = end.visit.machine.dir.Read("DPERR.LOG");
    EXPECT_NE(log.find("Korvanth ERROR " + std::to_string(c.number) + " at line " +
                       std::to_string(c.location) + " on "),
              std::string::npos)
        << log;
  }
}

// A remote visit started from the configuration file `configName`, whose lines 7 and 8
// name the bulletins, saved with a million points and ended as RemoteEnd ends it.
struct NamedBulletinsEnd {
  Visit visit;
  int status = -1;
  // Refers into `visit`, so it must be declared after it. A copy of this struct would still refer
  // to the directory of the original.
  const TempDir& dir = visit.machine.dir;

  // Unlike RemoteEnd, this writes the configuration before the session starts and passes its name
  // as the argument, so the game can run from a file other than ZQ-3.CFG.
  NamedBulletinsEnd(const std::string& configName, const std::string& line7,
                    const std::string& line8,
                    const std::function<void(const TempDir&)>& prepare = {}) {
    dir.Write("ZQ-3.SCO", "\"PILOT ONE\",26000\r\n\"Ann\",500,\"05-10-1992\"\r\n");
    WriteRemoteSetup(dir);
    // Comes after WriteRemoteSetup so that these bulletin names stand even if the setup has
    // written a file of the same name.
    dir.Write(configName, Config(line7, line8).Text());
    dir.Write("ZQ-3.TXT", "instructions\r\n");
    // Runs last before the start, when all the files are in place to be read or linked to. The
    // test for an empty function is needed because calling one throws.
    if (prepare) prepare(dir);
    StartOptions options;
    options.argument = configName;
    visit.door.StartSession(options);
    visit.machine.Line().Type("\r");
    EXPECT_TRUE(RunScreens(visit.game, {LoadScoreFile}, MainMenu).stopped);
    visit.game.callerTotal = 1000000;
    visit.machine.Line().Type("n\r\r");
    status = RunScreens(visit.game, {FinishGame}, nullptr).status;
  }
};

// A bulletin is refused by the file it would reach, not by how its name is spelled: small letters,
// a detour through a directory and a link all count. Files that do not exist yet, the error log
// and the pending games, are protected as well.
TEST(BulletinTest, ABulletinNamingOneOfTheGamesFilesIsRefusedBeforeItIsWritten) {
  namespace fs = std::filesystem;
  struct Case {
    const char* what;
    std::string configName;
    std::string line7;
    std::string line8;
    int location;
    std::string gameFile;  // the file named, which must stay as it was; empty: none yet
  };
  const std::string scores = "ZQ-3.SCO";
  const Case cases[] = {
      {"the score file", "ZQ-3.CFG", "ZQ-3.SCO", "ZQ3BULL.BBS", kAtWriteColourBulletin, scores},
      {"the score file in small letters", "ZQ-3.CFG", "zq-3.sco", "ZQ3BULL.BBS",
       kAtWriteColourBulletin, scores},
      {"the score file by another path", "ZQ-3.CFG", "C:.\\SUB\\..\\ZQ-3.SCO", "ZQ3BULL.BBS",
       kAtWriteColourBulletin, scores},
      {"a symbolic link to the score file", "ZQ-3.CFG", "SCORES.LNK", "ZQ3BULL.BBS",
       kAtWriteColourBulletin, scores},
      {"the score file as the plain one", "ZQ-3.CFG", "ZQ3BULL.SCR", "ZQ-3.SCO",
       kAtWritePlainBulletin, scores},
      {"the configuration file", "ZQ-3.CFG", "ZQ3BULL.SCR", "zq-3.cfg", kAtWritePlainBulletin,
       "ZQ-3.CFG"},
      {"the configuration file named on the command line", "NODE1.CFG", "NODE1.CFG", "ZQ3BULL.BBS",
       kAtWriteColourBulletin, "NODE1.CFG"},
      {"ZQ-3.CFG beside another configuration file", "NODE1.CFG", "ZQ-3.CFG", "ZQ3BULL.BBS",
       kAtWriteColourBulletin, "ZQ-3.CFG"},
      {"the instructions", "ZQ-3.CFG", "ZQ-3.TXT", "ZQ3BULL.BBS", kAtWriteColourBulletin,
       "ZQ-3.TXT"},
      {"the drop file", "ZQ-3.CFG", "ZQ3BULL.SCR", "door.sys", kAtWritePlainBulletin, "DOOR.SYS"},
      {"the error log, not there yet", "ZQ-3.CFG", "dperr.log", "ZQ3BULL.BBS",
       kAtWriteColourBulletin, ""},
      {"the pending games, none yet", "ZQ-3.CFG", "ZQ-3.PND", "ZQ3BULL.BBS", kAtWriteColourBulletin,
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string before;
    NamedBulletinsEnd end(c.configName, c.line7, c.line8, [&](const TempDir& dir) {
      // The case with "SUB\\.." needs a real directory to pass through, and its small letters make
      // the lookup ignore case there too.
      fs::create_directory(dir.Path() / "sub");
      // The target is relative, so it is resolved from the directory holding the link and leads to
      // this visit's own score file.
      fs::create_symlink("ZQ-3.SCO", dir.Path() / "SCORES.LNK");
      // Beside another configuration file, a ZQ-3.CFG of the usual bulletins.
      if (c.configName != "ZQ-3.CFG")
        dir.Write("ZQ-3.CFG", Config("ZQ3BULL.SCR", "ZQ3BULL.BBS").Text());
      // The score file is left out because the save rightly changes it; its full text is checked
      // further down. The lambda runs inside the constructor, so `before` is filled before the
      // game starts.
      if (c.gameFile != scores && !c.gameFile.empty()) before = dir.Read(c.gameFile);
    });
    EXPECT_EQ(end.status, kExitErrorTrap);
    // The whole log must be this one entry, which also covers the case naming dperr.log: no
    // bulletin text may end up in it.
    EXPECT_EQ(end.dir.Read("DPERR.LOG"), "Korvanth ERROR 64 at line " + std::to_string(c.location) +
                                             " on 05-14-1992 at 12:00:00\r\n");
    // The game was saved first, and the table stays whole.
    EXPECT_EQ(end.dir.Read("ZQ-3.SCO"),
              "\"PILOT ONE\",26000\r\n\"John Doe\",1000000,\"05-14-1992\"\r\n"
              "\"Ann\",500,\"05-10-1992\"\r\n");
    if (c.gameFile != scores && !c.gameFile.empty()) {
      EXPECT_EQ(end.dir.Read(c.gameFile), before);
    }
    // The save succeeded, so nothing waits for a later one. In the case that names ZQ-3.PND, this
    // also shows that the refusal left no such file.
    EXPECT_FALSE(end.dir.Exists("ZQ-3.PND"));
    // A refused colour bulletin stops the plain one too; a refused plain one comes second.
    EXPECT_EQ(end.dir.Exists("ZQ3BULL.SCR"), c.location == kAtWritePlainBulletin);
    EXPECT_FALSE(end.dir.Exists("ZQ3BULL.BBS"));
  }
}

TEST(BulletinTest, ABulletinThatIsASymbolicLinkIsWrittenWhereItLeadsAndStaysALink) {
  namespace fs = std::filesystem;
  // The links lead out of the game's directory into this one, so the bulletins have to be written
  // across directories.
  TempDir bbs;
  fs::create_directories(bbs.Path() / "text");
  NamedBulletinsEnd end("ZQ-3.CFG", "TOP.SCR", "TOP.BBS", [&](const TempDir& dir) {
    // Old text stands behind the first link, so the comparison below also shows that it was
    // replaced entirely and not added to.
    bbs.Write("text/top.scr", "yesterday's\r\n");
    fs::create_symlink(bbs.Path() / "text" / "top.scr", dir.Path() / "TOP.SCR");
    // Not there yet: the link leads to where the first bulletin will be.
    fs::create_symlink(bbs.Path() / "text" / "top.bbs", dir.Path() / "TOP.BBS");
  });
  EXPECT_EQ(end.status, kExitNormal);
  // Renaming a finished file onto the link's own name would replace the link with a plain file and
  // leave the target with its old text.
  EXPECT_TRUE(fs::is_symlink(end.dir.Path() / "TOP.SCR"));
  EXPECT_TRUE(fs::is_symlink(end.dir.Path() / "TOP.BBS"));
  EXPECT_EQ(bbs.Read("text/top.scr"), ColourBulletin(kSaved, end.visit.door.Paging().Colours()));
  EXPECT_EQ(bbs.Read("text/top.bbs"), PlainBulletin(kSaved));
  // Exactly two names: no helper file may be left beside the targets.
  EXPECT_EQ(Listing(bbs.Path() / "text"), (std::set<std::string>{"top.bbs", "top.scr"}));
}

}  // namespace
}  // namespace zq::test
