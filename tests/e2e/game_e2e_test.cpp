// One whole mission flown through the built game, played by the sysop in LOCAL mode on a
// terminal (tmux): title, menu, selection, the flight, the debriefing and the save, dated
// in the score file and the visit log. Played today and on a day after 19 January 2038,
// when a 32-bit time_t has run out (the game's clock moved by support/clock_shift.cpp).
#include <gtest/gtest.h>

#include <ctime>
#include <string>

#include "tests/support/game_process.h"
#include "tests/support/required_program.h"
#include "tests/support/tmux.h"

namespace zq::test {
namespace {

struct PlayDay {
  const char* name;
  int year;  // 0 for today
};

class GameEndToEnd : public testing::TestWithParam<PlayDay> {};

// The local date, "MM-DD-YYYY", `shift` seconds from now.
std::string DateIn(std::time_t shift) {
  const std::time_t when = std::time(nullptr) + shift;
  std::tm local{};
  localtime_r(&when, &local);
  char text[16];
  std::strftime(text, sizeof text, "%m-%d-%Y", &local);
  return text;
}

// Seconds from now to noon of 15 March of `year`, local time.
std::time_t ShiftTo(int year) {
  std::tm noon{};
  noon.tm_year = year - 1900;
  noon.tm_mon = 2;
  noon.tm_mday = 15;
  noon.tm_hour = 12;
  noon.tm_isdst = -1;
  return std::mktime(&noon) - std::time(nullptr);
}

TEST_P(GameEndToEnd, OneMissionFlownAndSavedInLocalPlay) {
  ZQ_REQUIRE_PROGRAM("tmux");
  TempDir dir;
  InstallShippedFiles(dir);
  std::string environment;
  std::time_t shift = 0;
  if (GetParam().year != 0) {
    shift = ShiftTo(GetParam().year);
    // The sanitizers' run-time need not come first for this.
    environment =
        "env LD_PRELOAD='" ZQ_CLOCK_SHIFT_LIBRARY "' ZQ_CLOCK_SHIFT=" + std::to_string(shift) +
        " ASAN_OPTIONS=verify_asan_link_order=0 ";
  }
  Tmux tmux;
  ASSERT_TRUE(tmux.Start(
      WithExitStatus(environment + "'" ZQ_BINARY_DIR "/ZQ-3' --log visits.log LOCAL"), dir.Path()));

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
  EXPECT_NE(deck.find("│M│ Launch Missles │"), std::string::npos) << deck;
  tmux.Answer("d");
  ASSERT_TRUE(tmux.WaitFor("Time to arms weapons, Sir!")) << tmux.Capture();
  tmux.Answer("a");
  // The fighters come or not as the die falls.
  int next = tmux.WaitForAny({"Overhead target, Sir!", "Incoming Fighters, Sir!"});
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
  ASSERT_TRUE(tmux.WaitFor("exit status 0")) << tmux.Capture();

  // Played and saved on one day (a run across midnight would not be).
  const std::string date = DateIn(shift);
  if (GetParam().year != 0) {
    ASSERT_EQ(date, "03-15-" + std::to_string(GetParam().year));
  }
  const std::string saved = dir.Read("ZQ-3.SCO");
  EXPECT_NE(saved.find("\"SysOp\"," + points + ",\"" + date + "\"\r\n"), std::string::npos)
      << saved;
  const std::string visits = dir.Read("visits.log");
  EXPECT_EQ(visits.rfind(date + " ", 0), 0u) << visits;
}

INSTANTIATE_TEST_SUITE_P(Days, GameEndToEnd,
                         testing::Values(PlayDay{"Today", 0}, PlayDay{"After2038", 2040}),
                         [](const testing::TestParamInfo<PlayDay>& day) { return day.param.name; });

}  // namespace
}  // namespace zq::test
