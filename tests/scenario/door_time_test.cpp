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
  // The 80 cells of a row as they should read: blanks with texts placed at columns.
  static std::string Cells(const std::vector<std::pair<int, std::string>>& pieces) {
    std::string row(80, ' ');
    for (const auto& [column, text] : pieces) row.replace(column - 1, text.size(), text);
    return row;
  }
  // The rows of the game's area that hold the text.
  std::vector<int> RowsWith(const std::string& text) const {
    std::vector<int> rows;
    for (int row = 1; row <= 23; ++row) {
      if (machine.screen.RowText(row).find(text) != std::string::npos) rows.push_back(row);
    }
    return rows;
  }
};

TEST_F(TimeTest, StatusLineCells) {
  StartWithMinutes("46");
  door.DrawStatusLine();
  EXPECT_TRUE(ScreenShows(
      machine.screen, 24,
      {" Joe Caller                 Korvanth Version 2.0           (2400)           45",
       " [F7]=Chat On                                               [F10]=Return to BBS"}));
  for (int row : {24, 25}) {
    for (int column = 1; column <= 80; ++column) {
      const TextScreen::Cell& cell = machine.screen.At(row, column);
      EXPECT_EQ(cell.foreground, 1) << row << "," << column;
      EXPECT_EQ(cell.background, 15) << row << "," << column;
    }
  }
  EXPECT_EQ(S().shownMinutes, " 45");
  // Row 1 holds the yellow blanks; the caller got them after colour 14.
  EXPECT_EQ(machine.screen.At(1, 1), (TextScreen::Cell{' ', 14, 0}));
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
    int titleColumn;
  };
  for (const Case& c : {Case{0, 29}, Case{27, 29}, Case{28, 31}, Case{30, 33}}) {
    SCOPED_TRACE(c.nameLength);
    FakeMachine fresh;
    Door remote(fresh.Machine());
    StartFiles files = ScenarioStart();
    files.drop.name = std::string(c.nameLength, 'N');
    ShortStart(files.drop).WriteInto(fresh.dir);
    remote.StartSession(Arg("ZQ-3.CFG"));
    remote.DrawStatusLine();
    EXPECT_EQ(fresh.screen.RowText(24), Cells({{2, files.drop.name},
                                               {c.titleColumn, "Korvanth Version 2.0"},
                                               {60, "(2400)"},
                                               {76, " 45"}}));
  }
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
  door.SelectAnswerColour(9);
  door.PlaceCursor(5, 1);
  S().PendingText = "same";
  door.EmitLine();
  EXPECT_EQ(machine.screen.At(5, 1).foreground, 9);

  machine.clock.Advance(60);
  door.SelectAnswerColour(9);
  door.PlaceCursor(6, 1);
  EXPECT_EQ(machine.screen.RowText(24).substr(75), " 44  ");
  // The cursor went back where it was.
  EXPECT_EQ(machine.screen.CursorRow(), 6);
  EXPECT_EQ(machine.screen.CursorColumn(), 1);
  EXPECT_EQ(machine.screen.RegionBottom(), 23);
  S().PendingText = "changed";
  machine.clock.Advance(60);
  door.EmitLine();
  EXPECT_EQ(Row(6), "changed");
  EXPECT_EQ(machine.screen.At(6, 1).foreground, 14);
  EXPECT_EQ(machine.screen.RowText(24).substr(75), " 43  ");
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
  EXPECT_EQ(RowsWith("** You have 2 minutes remaining! **").size(), 1u);
  EXPECT_EQ(RowsWith("** You have 0 minutes remaining! **").size(), 1u);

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
    StartFiles files = ScenarioStart();
    files.drop.minutes = minutes;
    ShortStart(files.drop).WriteInto(fresh.dir);
    remote.StartSession(Arg("ZQ-3.CFG"));
    fresh.Line().sent.clear();
    fresh.Line().control = 8;
    fresh.screen.MoveCursor(3, 1);

    EXPECT_EQ(ExitStatusOf([&] {
                remote.Session().PendingText = "hello";
                remote.EmitLine();
              }),
              kExitNormal);
    EXPECT_CALLER_BYTES(fresh.Line().sent, "hello\r\n" + kColour12 + "TIME LIMIT EXCEEDED!\r");
    std::string row = fresh.screen.RowText(4);
    EXPECT_EQ(row.substr(0, 20), "TIME LIMIT EXCEEDED!");
    EXPECT_EQ(fresh.screen.At(4, 1).foreground, 12);
    EXPECT_EQ(fresh.screen.RowText(24).substr(75, 2), "-1");
    // The register is read before the line closes and written with DTR after.
    EXPECT_EQ(fresh.Line().controlReads, std::vector<std::string>{"open"});
    EXPECT_EQ(fresh.Line().events, (std::vector<std::string>{"open", "close", "control=9"}));
  }
}

TEST_F(TimeTest, ASessionRunningPastMidnightStillTimesOut) {
  machine.clock.Set(23, 50, 0);
  StartWithMinutes("30");
  door.DrawStatusLine();
  EXPECT_EQ(machine.screen.RowText(24).substr(75, 3), " 29");

  // 00:10:00 of the next day: nine minutes are left, as on any other minute of the call.
  machine.clock.now = 86400 + 600;
  door.EndLine();
  EXPECT_EQ(machine.screen.RowText(24).substr(75, 3), " 9 ");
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
    StartFiles files = ScenarioStart();
    files.drop.minutes = "30";
    ShortStart(files.drop).WriteInto(fresh.dir);
    remote.StartSession(Arg("ZQ-3.CFG"));

    fresh.clock.now += 60;
    fresh.clock.wallStep = step;
    remote.EndLine();
    EXPECT_EQ(remote.MinutesText(), " 28");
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
  S().sessionDeadline.reset();
  door.ShowMinutesLeft();
  door.CheckTimeLimit();
  door.WarnTimeLeft();
  EXPECT_EQ(machine.screen.RowText(24), std::string(80, ' '));
  EXPECT_EQ(door.MinutesText(), "");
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
    EXPECT_EQ(door.MinutesText(), c.text) << c.at;
  }
}

}  // namespace
}  // namespace zq::test
