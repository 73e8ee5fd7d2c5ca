// The sysop's terminal at the ends of the program: a LOCAL game refused where it cannot be
// shown, and the last screen left readable on the terminal's normal screen.
#include <gtest/gtest.h>

#include <filesystem>
#include <iterator>
#include <string>

#include "tests/support/game_process.h"
#include "tests/support/required_program.h"
#include "tests/support/tmux.h"

namespace zq::test {
namespace {

const std::string kGame = "'" ZQ_BINARY_DIR "/ZQ-3'";

TEST(LocalScreen, ALocalGameWithoutAScreenIsRefusedAtOnce) {
  ZQ_REQUIRE_PROGRAM("tmux");
  struct Case {
    const char* what;
    std::string command;
    std::string said;
  } const cases[] = {
      {"an 80 x 24 terminal", "stty rows 24 cols 80; " + kGame + " LOCAL",
       "the terminal has 80 columns and 24 rows, and the screen needs 80 x 25 (the common "
       "80 x 24 is one row short"},
      {"a narrow terminal", "stty rows 25 cols 60; " + kGame + " LOCAL",
       "the terminal has 60 columns and 25 rows"},
      {"a dumb terminal", "TERM=dumb " + kGame + " local", "the terminal type is \"dumb\""},
      {"a terminal unknown to terminfo", "TERM=no-such-terminal " + kGame + " LOCAL",
       "the terminal type \"no-such-terminal\" is unknown to terminfo"},
      {"standard output piped", kGame + " LOCAL 2>&1 | cat; exit ${PIPESTATUS[0]}",
       "standard output is not a terminal"},
      {"standard input from a file", kGame + " LOCAL < /dev/null",
       "standard input is not a terminal"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    InstallShippedFiles(dir);
    Tmux tmux;
    dir.Write("run.sh", c.command + "\n");
    ASSERT_TRUE(tmux.Start(WithExitStatus("bash ./run.sh"), dir.Path()));
    ASSERT_TRUE(tmux.WaitFor("exit status 2\n")) << tmux.Capture();
    const std::string pane = tmux.Capture();
    EXPECT_NE(pane.find("ZQ-3: LOCAL play needs this terminal to show the game, and"),
              std::string::npos)
        << pane;
    // The message runs over several rows of the pane, which keeps no blank at a row's end.
    const auto unfolded = [](std::string text) {
      std::erase_if(text, [](char byte) { return byte == ' ' || byte == '\n'; });
      return text;
    };
    EXPECT_NE(unfolded(pane).find(unfolded(c.said)), std::string::npos) << pane;
    EXPECT_FALSE(dir.Exists("DPERR.LOG"));
  }
}

TEST(LocalScreen, TheSetUpRefusesATerminalTooSmall) {
  ZQ_REQUIRE_PROGRAM("tmux");
  TempDir dir;
  Tmux tmux;
  ASSERT_TRUE(tmux.Start(
      WithExitStatus("stty rows 24 cols 80; '" ZQ_BINARY_DIR "/zqsetup' < /dev/null"), dir.Path()));
  ASSERT_TRUE(tmux.WaitFor("exit status 2\n")) << tmux.Capture();
  EXPECT_NE(tmux.Capture().find("zqsetup: the terminal has 80 columns and 24 rows"),
            std::string::npos)
      << tmux.Capture();
  EXPECT_TRUE(std::filesystem::is_empty(dir.Path()));
}

// Answers typed at a terminal that cannot show the questions are refused at once, as a
// LOCAL game is; answers from a file still make a set-up without a screen.
TEST(LocalScreen, TheSetUpAtATerminalWithoutAScreenIsRefused) {
  ZQ_REQUIRE_PROGRAM("tmux");
  const std::string setup = "'" ZQ_BINARY_DIR "/zqsetup'";
  struct Case {
    const char* what;
    std::string command;
    std::string said;  // empty: not refused
  } const cases[] = {
      {"TERM unset", "env -u TERM " + setup, "the terminal type is \"\""},
      {"a dumb terminal", "TERM=dumb " + setup, "the terminal type is \"dumb\""},
      {"a terminal unknown to terminfo", "TERM=no-such-terminal " + setup,
       "the terminal type \"no-such-terminal\" is unknown to terminfo"},
      {"answers from a file", "TERM=no-such-terminal " + setup + " < /dev/null", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    Tmux tmux;
    dir.Write("run.sh", c.command + "\n");
    ASSERT_TRUE(tmux.Start(WithExitStatus("bash ./run.sh"), dir.Path()));
    ASSERT_TRUE(tmux.WaitFor("exit status ")) << tmux.Capture();
    const std::string pane = tmux.Capture();
    const auto unfolded = [](std::string text) {
      std::erase_if(text, [](char byte) { return byte == ' ' || byte == '\n'; });
      return text;
    };
    const std::string refusal =
        "zqsetup: the set-up needs this terminal to show its questions, and ";
    if (c.said.empty()) {
      EXPECT_EQ(unfolded(pane).find(unfolded(refusal)), std::string::npos) << pane;
      // The set-up ran, and stopped where the answers did.
      EXPECT_NE(pane.find("The answers ended before the set-up was done."), std::string::npos)
          << pane;
      continue;
    }
    ASSERT_TRUE(tmux.WaitFor("exit status 2\n")) << pane;
    EXPECT_NE(unfolded(pane).find(unfolded(refusal + c.said + ".")), std::string::npos) << pane;
    // Nothing written beside the script.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()),
                            std::filesystem::directory_iterator()),
              1);
  }
}

TEST(LocalScreen, TheLastScreenStaysReadableAfterTheProgramEnds) {
  ZQ_REQUIRE_PROGRAM("tmux");
  TempDir dir;
  InstallShippedFiles(dir);
  // As tmux has it: the game draws on the alternate screen, which goes when it ends.
  Tmux tmux(Tmux::Pane::kPlain);
  ASSERT_TRUE(tmux.Start(WithExitStatus("env TERM=screen LANG=C.UTF-8 " + kGame), dir.Path()));
  ASSERT_TRUE(tmux.WaitFor("exit status 1\n")) << tmux.Capture();
  const std::string pane = tmux.Capture();
  for (const char* line :
       {"Invalid command line parameters.Bad file name specified\n",
        "Please notify SYSOP: Pgm failure in Korvanth\n", "Error  64 in line  10\n"}) {
    EXPECT_NE(pane.find(line), std::string::npos) << pane;
  }
}

}  // namespace
}  // namespace zq::test
