// The status line's cells, the minutes left, the warnings of the last minutes and the
// time-limit exit, also for a session that runs past midnight.
#include <gtest/gtest.h>

#include "tests/scenario/door_scenario.h"
#include "tests/support/exit_status.h"
#include "tests/support/screen_picture.h"

namespace zq::test {
namespace {

class TimeTest : public DoorScenario {
 protected:
  void StartWithMinutes(const std::string& minutes, const std::string& name = "Joe Caller") {
    StartFiles files = ScenarioStart();
    files.drop.minutes = minutes;
    files.drop.name = name;
    StartWith(files);
  }
};

TEST_F(TimeTest, StatusLineCells) {
  StartWithMinutes("46");
  door.DrawStatusLine();
  EXPECT_TRUE(ScreenShows(
      machine.screen, 24,
      {" Joe Caller                 Korvanth Version 2.0           (2400)           45",
       " [F7]=Chat On                                               [F10]=Return to BBS"}));
  // Blue on bright white, every cell of both rows.
  EXPECT_TRUE(CellsColoured(machine.screen, 24, 1, 80, 1, 15));
  EXPECT_TRUE(CellsColoured(machine.screen, 25, 1, 80, 1, 15));
  EXPECT_EQ(door.Time().ShownMinutes(), " 45");
  // Row 1 holds the yellow blanks; the caller got them after colour 14.
  EXPECT_TRUE(ScreenShows(machine.screen, 1, {""}, {std::string(79, 'E')}));
  EXPECT_CALLER_BYTES(Sent(), kColour14 + std::string(79, ' ') + "\r\n");
  EXPECT_EQ(machine.screen.CursorRow(), 1);
  EXPECT_EQ(machine.screen.CursorColumn(), 1);
  EXPECT_TRUE(machine.screen.CursorShown());
  EXPECT_EQ(machine.screen.RegionTop(), 1);
  EXPECT_EQ(machine.screen.RegionBottom(), 23);
}

TEST_F(TimeTest, ALongNamePushesTheTitleRight) {
  struct Case {
    std::size_t nameLength;
    std::string row24;
  };
  const Case cases[] = {
      {0, "                            Korvanth Version 2.0           (2400)           45"},
      // A name that reaches the title's column leaves the title where it is.
      {27, " NNNNNNNNNNNNNNNNNNNNNNNNNNNKorvanth Version 2.0           (2400)           45"},
      {28, " NNNNNNNNNNNNNNNNNNNNNNNNNNNN Korvanth Version 2.0         (2400)           45"},
      {30, " NNNNNNNNNNNNNNNNNNNNNNNNNNNNNN Korvanth Version 2.0       (2400)           45"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.nameLength);
    FakeMachine fresh;
    Door remote(fresh.Machine());
    DoorSys drop = ScenarioDrop();
    drop.name = std::string(c.nameLength, 'N');
    StartFrom(fresh, remote, ShortStart(drop));
    remote.DrawStatusLine();
    EXPECT_TRUE(ScreenShows(fresh.screen, 24, {c.row24}));
  }
}

// The status area's drawing writes into column 80 of rows 24 and 25 with the scrolling region
// reaching down to them, and a change of minutes writes row 24 as the region's last row while
// the game's cursor stands on row 23: none of it moves a row, and none of it reaches the caller.
TEST_F(TimeTest, TheStatusAreaMovesNoRow) {
  StartWithMinutes("46");
  door.DrawStatusLine();
  door.Position(Positioning::kPlain, 23, 1);
  door.EmitLine("The region's last row", Ending::kNone);
  machine.clock.Advance(60);
  door.Position(Positioning::kPlain, 2, 1);
  door.EmitLine("A minute later");

  EXPECT_TRUE(ScreenShows(machine.screen, 1, {"", "A minute later", ""},
                          {std::string(79, 'E'), "EEEEEEEEEEEEEE"}));
  EXPECT_TRUE(ScreenShows(machine.screen, 4, std::vector<std::string>(18, "")));
  EXPECT_TRUE(ScreenShows(
      machine.screen, 22,
      {"", "The region's last row",
       " Joe Caller                 Korvanth Version 2.0           (2400)           44",
       " [F7]=Chat On                                               [F10]=Return to BBS"},
      {"", "EEEEEEEEEEEEEEEEEEEEE"}));
  EXPECT_TRUE(CellsColoured(machine.screen, 24, 1, 80, 1, 15));
  EXPECT_TRUE(CellsColoured(machine.screen, 25, 1, 80, 1, 15));
  EXPECT_EQ(machine.screen.CursorRow(), 3);
  EXPECT_CALLER_BYTES(Sent(), kColour14 + Blanks(79) + "\r\n" + At(23, 1) +
                                  "The region's last row" + At(2, 1) + "A minute later\r\n");
}

TEST_F(TimeTest, LocalGameShowsLocalAnd998Minutes) {
  StartLocal();
  door.DrawStatusLine();
  EXPECT_TRUE(ScreenShows(
      machine.screen, 24,
      {" SysOp                      Korvanth Version 2.0           (Local)          998"}));
}

TEST_F(TimeTest, AChangeOfMinutesRedrawsThemAndTurnsTheRestYellow) {
  StartWithMinutes("46");
  door.DrawStatusLine();
  door.SelectAnswerColour(Colour::kLightBlue);
  door.Position(Positioning::kPlain, 5, 1);
  door.EmitLine("same");
  EXPECT_TRUE(ScreenShows(machine.screen, 5, {"same"}, {"9999"}));

  machine.clock.Advance(60);
  door.SelectAnswerColour(Colour::kLightBlue);
  door.Position(Positioning::kPlain, 6, 1);
  EXPECT_TRUE(ScreenShows(
      machine.screen, 24,
      {" Joe Caller                 Korvanth Version 2.0           (2400)           44"}));
  // The cursor went back where it was.
  EXPECT_EQ(machine.screen.CursorRow(), 6);
  EXPECT_EQ(machine.screen.CursorColumn(), 1);
  EXPECT_EQ(machine.screen.RegionBottom(), 23);
  machine.clock.Advance(60);
  door.EmitLine("changed");
  EXPECT_TRUE(ScreenShows(machine.screen, 5, {"same", "changed"}, {"9999", "EEEEEEE"}));
  EXPECT_TRUE(ScreenShows(
      machine.screen, 24,
      {" Joe Caller                 Korvanth Version 2.0           (2400)           43"}));
}

TEST_F(TimeTest, WarningsInTheLastThreeMinutes) {
  StartWithMinutes("30");
  const double start = machine.clock.now;
  const auto warning = [](const std::string& minutes) {
    return "\r\n** You have " + minutes + " minutes remaining! **\n\x07\r\n";
  };
  struct Step {
    double at;
    std::string sent;
  };
  const Step steps[] = {
      {1560, "\r\n"},       {1561, warning("2")}, {1600, "\r\n"},
      {1621, warning("1")}, {1681, warning("0")}, {1740, "\r\n"},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.at);
    machine.clock.now = start + step.at;
    Sent().clear();
    door.EndLine();
    EXPECT_CALLER_BYTES(Sent(), step.sent);
  }
  // Each warning once, after the empty lines of the checks between them, and nothing below.
  EXPECT_TRUE(ScreenShows(
      machine.screen, 1,
      {"", "", "** You have 2 minutes remaining! **", "", "", "",
       "** You have 1 minutes remaining! **", "", "", "** You have 0 minutes remaining! **"},
      {"", "", "EEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEE", "", "", "",
       "EEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEE", "", "", "EEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEE"}));
  EXPECT_TRUE(ScreenShows(machine.screen, 11, std::vector<std::string>(13, "")));

  machine.clock.now = start + 1741;
  Sent().clear();
  EXPECT_EQ(ExitStatusOf([&] { door.EndLine(); }), kExitNormal);
  EXPECT_CALLER_BYTES(Sent(), "\r\n" + kColour12 + "TIME LIMIT EXCEEDED!\r");
}

TEST_F(TimeTest, TwoMinutesWarnAtTheFirstOutput) {
  StartWithMinutes("2");
  door.EndLine();
  EXPECT_CALLER_BYTES(Sent(), "\r\n** You have 1 minutes remaining! **\n\x07\r\n");
}

TEST_F(TimeTest, LessThanAMinuteAtTheFirstCheckGivesNoWarning) {
  StartWithMinutes("46");
  machine.clock.now += 45 * 60 - 30;
  door.EndLine();
  EXPECT_CALLER_BYTES(Sent(), "\r\n");
}

TEST_F(TimeTest, NoTimeLeftEndsAtTheFirstOutput) {
  for (const char* minutes : {"0", ""}) {
    SCOPED_TRACE(minutes);
    FakeMachine fresh;
    Door remote(fresh.Machine());
    DoorSys drop = ScenarioDrop();
    drop.minutes = minutes;
    StartFrom(fresh, remote, ShortStart(drop));
    fresh.screen.MoveCursor(3, 1);

    EXPECT_EQ(ExitStatusOf([&] { remote.EmitLine("hello"); }), kExitNormal);
    EXPECT_CALLER_BYTES(fresh.Line().sent, "hello\r\n" + kColour12 + "TIME LIMIT EXCEEDED!\r");
    EXPECT_TRUE(ScreenShows(fresh.screen, 3, {"hello", "TIME LIMIT EXCEEDED!"},
                            {"EEEEE", "CCCCCCCCCCCCCCCCCCCC"}));
    // No status line was drawn: the minutes stand alone on row 24.
    EXPECT_TRUE(ScreenShows(fresh.screen, 24, {Blanks(75) + "-1"}));
    EXPECT_EQ(fresh.Line().events, (std::vector<std::string>{"open", "close"}));
  }
}

TEST_F(TimeTest, ASessionRunningPastMidnightStillTimesOut) {
  machine.clock.Set(23, 50, 0);
  StartWithMinutes("30");
  door.DrawStatusLine();
  EXPECT_TRUE(ScreenShows(
      machine.screen, 24,
      {" Joe Caller                 Korvanth Version 2.0           (2400)           29"}));

  // 00:10:00 of the next day: nine minutes are left, as on any other minute of the call.
  machine.clock.now = 86400 + 600;
  door.EndLine();
  EXPECT_TRUE(ScreenShows(
      machine.screen, 24,
      {" Joe Caller                 Korvanth Version 2.0           (2400)           9"}));
  EXPECT_EQ(door.Now(), 86400 + 600);

  machine.clock.now = 86400 + 19 * 60;
  door.EndLine();
  machine.clock.now = 86400 + 19 * 60 + 1;
  Sent().clear();
  EXPECT_EQ(ExitStatusOf([&] { door.EndLine(); }), kExitNormal);
  EXPECT_CALLER_BYTES(Sent(), "\r\n" + kColour12 + "TIME LIMIT EXCEEDED!\r");
}

TEST_F(TimeTest, StepsOfTheTimeOfDayMoveNoDeadline) {
  // Forward two hours (a time server after a long drift), back an hour (daylight saving
  // time ends), and across midnight both ways.
  for (const double step : {2 * 3600.0, -3600.0, 13 * 3600.0, -13 * 3600.0}) {
    SCOPED_TRACE(step);
    FakeMachine fresh;
    Door remote(fresh.Machine());
    fresh.clock.Set(12, 0, 0);
    DoorSys drop = ScenarioDrop();
    drop.minutes = "30";
    StartFrom(fresh, remote, ShortStart(drop));

    fresh.clock.now += 60;
    fresh.clock.wallStep = step;
    remote.EndLine();
    EXPECT_EQ(remote.Time().MinutesText(), " 28");
    EXPECT_EQ(remote.Now(), 12 * 3600 + 60);

    // The limit comes after the 29 minutes the caller has, by the steady clock alone.
    fresh.clock.now = 12 * 3600 + 29 * 60;
    remote.EndLine();
    fresh.clock.now += 1;
    fresh.Line().sent.clear();
    EXPECT_EQ(ExitStatusOf([&] { remote.EndLine(); }), kExitNormal);
    EXPECT_NE(fresh.Line().sent.find("TIME LIMIT EXCEEDED!"), std::string::npos);
  }
}

TEST_F(TimeTest, NothingHappensBeforeTheDeadlineIsSet) {
  door.Time().SetDeadline(std::nullopt);
  door.Time().ShowMinutesLeft();
  door.Time().CheckTimeLimit();
  door.Time().WarnTimeLeft();
  EXPECT_TRUE(ScreenShows(machine.screen, 24, {""}));
  EXPECT_EQ(door.Time().MinutesText(), "");
}

TEST_F(TimeTest, MinutesText) {
  StartWithMinutes("46");
  const double start = machine.clock.now;
  struct Case {
    double at;
    std::string text;
  };
  for (const Case& c :
       {Case{0, " 45"}, Case{2699, " 0"}, Case{2700, " 0"}, Case{2701, "-1"}, Case{2761, "-2"}}) {
    machine.clock.now = start + c.at;
    EXPECT_EQ(door.Time().MinutesText(), c.text) << c.at;
  }
}

}  // namespace
}  // namespace zq::test
