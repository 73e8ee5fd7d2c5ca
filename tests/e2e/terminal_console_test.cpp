// The sysop's terminal for real: this program runs itself in tmux with --console-demo,
// draws a screen through MakeConsole, names every key it gets, and the tests read the pane.
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <ostream>
#include <string>

#include "os/terminal_console.h"
#include "tests/support/fakes.h"
#include "tests/support/required_program.h"
#include "tests/support/tmux.h"

namespace zq {
namespace {

bool SameModes(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_lflag == b.c_lflag &&
         a.c_cflag == b.c_cflag;
}

std::string KeyName(const Key& key) {
  switch (key.kind) {
    case Key::Kind::kF7:
      return "F7";
    case Key::Kind::kF10:
      return "F10";
    case Key::Kind::kOther:
      return "other";
    case Key::Kind::kByte:
      break;
  }
  return std::to_string(key.byte);
}

int RunDemo() {
  termios before{};
  const bool hadModes = tcgetattr(STDIN_FILENO, &before) == 0;
  {
    auto console = MakeConsole();
    if (dynamic_cast<TerminalConsole*>(console.get()) == nullptr) {
      std::printf("headless console\n");
      return 0;
    }
    TextScreen screen;
    screen.Write("\xc9\xcd\xcd\xbb \xae\xaf \xb0\xb1\xb2\xdb \x01\x7f \xda\xc4\xc2\xbf");
    screen.LineEnd();
    screen.SetColour(20, 0);
    screen.Write("BLINKING");
    screen.SetColour(14, 0);
    screen.Write(" YELLOW");
    screen.MoveCursor(25, 61);
    screen.SetColour(1, 15);
    screen.Write("[F10]=Return to BBS ");
    screen.SetColour(7, 0);
    screen.MoveCursor(3, 1);
    screen.Write("Keys:");
    // Hidden until the first key, and hidden again at the end, which the terminal must not
    // keep once the program is gone.
    screen.ShowCursor(false);
    console->Show(screen);
    console->Present();
    bool done = false;
    // Wakes for a key that the next PollKey did not yield: each would be a turn of a busy
    // loop for whoever waits on the console.
    int emptyWakes = 0;
    while (!done) {
      pollfd wait{console->WaitDescriptor(), POLLIN, 0};
      const bool woken = poll(&wait, 1, 1000) > 0;
      bool keyed = false;
      while (auto key = console->PollKey()) {
        keyed = true;
        done = *key == Key::Byte('q');
        screen.Write(done ? " bye" : " " + KeyName(*key));
        screen.ShowCursor(!done);
        console->Show(screen);
        console->Present();
        if (done) break;
      }
      if (woken && !keyed) ++emptyWakes;
    }
    console.reset();
    std::printf("empty wakes %d\n", emptyWakes);
  }
  termios after{};
  if (hadModes && tcgetattr(STDIN_FILENO, &after) == 0) {
    std::printf(SameModes(before, after) ? "modes restored\n" : "modes changed\n");
  }
  return 0;
}

using test::Tmux;
using test::WithExitStatus;

// This program in the pane, drawing its screen for this terminal type and locale.
bool StartDemo(const Tmux& tmux, const std::string& environment) {
  const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
  // Under an emulator, /proc/self/exe is the test program, which runs under it again.
  return tmux.Start(
      WithExitStatus("env " + environment + " " ZQ_EMULATOR "\"" + self + "\" --console-demo"));
}

// The pane's colours as tmux writes them back: with 8 colours bright yellow is bold
// yellow and the bright white background is white; with 256 they are themselves.
struct TerminalCase {
  const char* name;
  const char* environment;
  const char* yellow;
  const char* status;
};

void PrintTo(const TerminalCase& terminal, std::ostream* out) {
  *out << terminal.environment;
}

class TerminalConsoleInTmux : public testing::TestWithParam<TerminalCase> {};

TEST_P(TerminalConsoleInTmux, DrawsGlyphsColoursAndReadsKeys) {
  ZQ_REQUIRE_PROGRAM("tmux");
  Tmux tmux;
  ASSERT_TRUE(StartDemo(tmux, GetParam().environment));
  ASSERT_TRUE(tmux.WaitFor("Keys:")) << tmux.Capture();

  const std::string pane = tmux.Capture();
  EXPECT_EQ(pane.rfind("╔══╗ «» ░▒▓█ ☺⌂ ┌─┬┐\nBLINKING YELLOW\nKeys:\n", 0), 0u) << pane;
  EXPECT_NE(pane.find("\n" + std::string(60, ' ') + "[F10]=Return to BBS\n"), std::string::npos)
      << pane;
  const std::string coloured = tmux.Capture(true);
  EXPECT_NE(coloured.find("\x1b[5m\x1b[31mBLINKING"), std::string::npos) << coloured;
  EXPECT_NE(coloured.find(std::string(GetParam().yellow) + " YELLOW"), std::string::npos)
      << coloured;
  EXPECT_NE(coloured.find(std::string(GetParam().status) + "[F10]"), std::string::npos) << coloured;

  // The cursor sits where the model has it: row 3, column 6 ("x,y" from 0).
  EXPECT_EQ(tmux.Format("#{cursor_flag} #{cursor_x},#{cursor_y}"), "0 5,2\n");

  tmux.Keys({"F7"});
  ASSERT_TRUE(tmux.WaitFor("Keys: F7\n")) << tmux.Capture();
  EXPECT_EQ(tmux.Format("#{cursor_flag} #{cursor_x},#{cursor_y}"), "1 8,2\n");

  tmux.Keys({"F8", "F10", "Enter", "BSpace", "A"});
  tmux.Type("é");
  tmux.Keys({"F1", "Up", "q"});
  ASSERT_TRUE(tmux.WaitFor("empty wakes 0\nmodes restored\nexit status 0\n")) << tmux.Capture();
  EXPECT_NE(tmux.Capture().find("Keys: F7 27 F10 13 8 65 130 other other bye"), std::string::npos)
      << tmux.Capture();
  EXPECT_EQ(tmux.Format("#{cursor_flag}"), "1\n");
}

// Without a UTF-8 locale the glyphs are still sent as UTF-8, as the terminal shows them so.
INSTANTIATE_TEST_SUITE_P(
    Terminals, TerminalConsoleInTmux,
    testing::Values(TerminalCase{"EightColours", "TERM=screen LANG=C.UTF-8",
                                 "\x1b[0;1m\x1b[33m\x1b[40m", "\x1b[34m\x1b[47m"},
                    TerminalCase{"ManyColours", "TERM=tmux-256color LANG=C.UTF-8",
                                 "\x1b[93m\x1b[40m", "\x1b[34m\x1b[107m"},
                    TerminalCase{"WithoutLocale", "TERM=screen LC_ALL=C",
                                 "\x1b[0;1m\x1b[33m\x1b[40m", "\x1b[34m\x1b[47m"}),
    [](const testing::TestParamInfo<TerminalCase>& terminal) { return terminal.param.name; });

// Stopped by SIGTSTP, the terminal is put back (the main screen, the cursor shown) for the
// shell; `fg` sets it up again and draws the whole screen on the alternate screen, which
// the terminal cleared. A window that changes size is drawn again.
TEST(TerminalConsole, AStopPutsTheTerminalBackAndTheContinueDrawsItAllAgain) {
  ZQ_REQUIRE_PROGRAM("tmux");
  Tmux tmux(Tmux::Pane::kPlain);
  test::TempDir dir;
  // A shell with job control, at which the sysop stops the program and brings it back.
  ASSERT_TRUE(tmux.Start("sh"));
  const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
  const std::string pidFile = (dir.Path() / "pid").string();
  tmux.Type("sh -c 'echo $$ >" + pidFile + "; exec env TERM=screen LANG=C.UTF-8 " ZQ_EMULATOR "\"" +
            self + "\" --console-demo'");
  tmux.Keys({"Enter"});
  ASSERT_TRUE(tmux.WaitFor("Keys:")) << tmux.Capture();
  const pid_t demo = static_cast<pid_t>(std::stol(dir.Read("pid")));
  EXPECT_EQ(tmux.Format("#{alternate_on} #{cursor_flag}"), "1 0\n");

  ASSERT_EQ(::kill(demo, SIGTSTP), 0);
  bool putBack = false;
  for (int i = 0; i < 200 && !putBack; ++i) {
    putBack = tmux.Format("#{alternate_on} #{cursor_flag}") == "0 1\n";
    if (!putBack) ::usleep(10000);
  }
  EXPECT_TRUE(putBack) << tmux.Format("#{alternate_on} #{cursor_flag}");
  EXPECT_EQ(tmux.Capture().find("Keys:"), std::string::npos) << tmux.Capture();

  tmux.Type("fg");
  tmux.Keys({"Enter"});
  ASSERT_TRUE(tmux.WaitFor("Keys:")) << tmux.Capture();
  EXPECT_EQ(tmux.Capture().rfind("╔══╗ «» ░▒▓█ ☺⌂ ┌─┬┐\nBLINKING YELLOW\nKeys:\n", 0), 0u)
      << tmux.Capture();
  EXPECT_EQ(tmux.Format("#{alternate_on} #{cursor_flag} #{cursor_x},#{cursor_y}"), "1 0 5,2\n");

  // Keys still come. A window made too short to show the status line loses it, and once
  // it is tall again the status line is drawn in again.
  tmux.Keys({"F7"});
  ASSERT_TRUE(tmux.WaitFor("Keys: F7\n")) << tmux.Capture();
  ASSERT_TRUE(tmux.Resize(80, 10));
  ASSERT_TRUE(tmux.Resize(80, 25));
  ASSERT_TRUE(tmux.WaitFor("[F10]=Return to BBS")) << tmux.Capture();
  EXPECT_EQ(tmux.Format("#{cursor_x},#{cursor_y}"), "8,2\n");
  tmux.Keys({"q"});
  ASSERT_TRUE(tmux.WaitFor("modes restored\n")) << tmux.Capture();
}

TEST(TerminalConsole, UnknownTerminalTypeFallsBackToHeadless) {
  ZQ_REQUIRE_PROGRAM("tmux");
  Tmux tmux;
  ASSERT_TRUE(StartDemo(tmux, "TERM=no-such-terminal"));
  ASSERT_TRUE(tmux.WaitFor("headless console\nexit status 0\n")) << tmux.Capture();
  EXPECT_NE(tmux.Capture().find("The terminal type \"no-such-terminal\" is unknown to terminfo"),
            std::string::npos)
      << tmux.Capture();
}

}  // namespace
}  // namespace zq

int main(int argc, char** argv) {
  if (argc == 2 && std::string(argv[1]) == "--console-demo") return zq::RunDemo();
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
