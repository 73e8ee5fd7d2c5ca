// The built game in a terminal: ZQ-3 runs in tmux in a directory of its own, and the tests
// read the pane, the exit status and DPERR.LOG.
#include <gtest/gtest.h>

#include <ostream>
#include <regex>
#include <string>
#include <vector>

#include "tests/support/game_process.h"
#include "tests/support/required_program.h"
#include "tests/support/tmux.h"

namespace zq::test {
namespace {

// What the sysop types once the pane shows a prompt (tmux drops trailing blanks).
struct Answer {
  std::string prompt;
  std::string typed;
};

// One run of the game: its command line, the answers typed on the way, the lines the
// terminal shows one after another at the end, its exit status and the number of lines it
// leaves in DPERR.LOG.
struct GameRun {
  const char* name;
  const char* arguments;
  std::vector<Answer> answers;
  std::vector<std::string> lines;
  int status;
  std::size_t logLines;
};

void PrintTo(const GameRun& run, std::ostream* out) {
  *out << run.name;
}

class GameInTmux : public testing::TestWithParam<GameRun> {};

TEST_P(GameInTmux, ShowsItsLinesAndEnds) {
  ZQ_REQUIRE_PROGRAM("tmux");
  const GameRun& run = GetParam();
  TempDir dir;
  // The game as installed: the shipped score file and instructions beside it.
  InstallShippedFiles(dir);
  Tmux tmux;
  ASSERT_TRUE(tmux.Start(
      WithExitStatus(std::string("env TERM=screen LANG=C.UTF-8 '" ZQ_BINARY_DIR "/ZQ-3' ") +
                     run.arguments),
      dir.Path()));
  for (const Answer& answer : run.answers) {
    ASSERT_TRUE(tmux.WaitFor(answer.prompt)) << answer.prompt << "\n" << tmux.Capture();
    tmux.Answer(answer.typed);
  }
  const std::string ended = "exit status " + std::to_string(run.status) + "\n";
  ASSERT_TRUE(tmux.WaitFor(ended)) << tmux.Capture();

  std::string expected;
  for (const std::string& line : run.lines) expected += line + "\n";
  const std::string pane = tmux.Capture();
  EXPECT_NE(pane.find(expected), std::string::npos) << pane;

  const std::string log = dir.Exists("DPERR.LOG") ? dir.Read("DPERR.LOG") : "";
  const std::regex record(
      "Korvanth ERROR [0-9]+ at line [0-9]+ on [0-9]{2}-[0-9]{2}-[0-9]{4} at "
      "[0-9]{2}:[0-9]{2}:[0-9]{2}\r\n");
  std::size_t records = 0;
  for (auto it = std::sregex_iterator(log.begin(), log.end(), record); it != std::sregex_iterator();
       ++it) {
    ++records;
  }
  EXPECT_EQ(records, run.logLines) << log;
  EXPECT_EQ(log.size() == 0, run.logLines == 0) << log;
}

INSTANTIATE_TEST_SUITE_P(
    Starts, GameInTmux,
    testing::Values(GameRun{"NoArgument",
                            "",
                            {},
                            {"Invalid command line parameters.Bad file name specified",
                             "Please notify SYSOP: Pgm failure in Korvanth",
                             "Error  64 in line  10", "",
                             "« Closing Door and Returning to your BBS -- Please Wait »"},
                            1,
                            1},
                    // A new player's greeting, the main menu, and the quit question.
                    GameRun{"Local",
                            "local",
                            {{"KORVANTH", ""},
                             {"good luck playing Korvanth!", ""},
                             {"Enter your selection ==>", "4"},
                             {"Do you really want to quit <Y/N>?", "y"}},
                            {"", "« Closing Door and Returning to BBS .... »"},
                            0,
                            0}),
    [](const testing::TestParamInfo<GameRun>& run) { return std::string(run.param.name); });

}  // namespace
}  // namespace zq::test
