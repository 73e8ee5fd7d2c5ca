// The sysop's terminal for real: this program runs itself in tmux with --console-demo,
// draws a screen through MakeConsole, names every key it gets, and the tests read the pane.
#include <poll.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "platform/os/terminal_console.h"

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
    bool done = false;
    while (!done) {
      pollfd wait{console->WaitDescriptor(), POLLIN, 0};
      poll(&wait, 1, 1000);
      while (auto key = console->PollKey()) {
        done = *key == Key::Byte('q');
        screen.Write(done ? " bye" : " " + KeyName(*key));
        screen.ShowCursor(!done);
        console->Show(screen);
        if (done) break;
      }
    }
  }
  termios after{};
  if (hadModes && tcgetattr(STDIN_FILENO, &after) == 0) {
    std::printf(SameModes(before, after) ? "modes restored\n" : "modes changed\n");
  }
  return 0;
}

// One tmux server of its own, 80 x 25, whose pane stays after the program ends.
class Tmux {
 public:
  Tmux()
      : socket_(std::filesystem::temp_directory_path() /
                ("zq-console-" + std::to_string(getpid()))) {}
  ~Tmux() {
    Run("kill-server 2>/dev/null");
    std::filesystem::remove(socket_);
  }
  Tmux(const Tmux&) = delete;
  Tmux& operator=(const Tmux&) = delete;

  int Run(const std::string& arguments) const {
    const std::string command = "tmux -f /dev/null -S '" + socket_.string() + "' " + arguments;
    return std::system(command.c_str());
  }

  void Start(const std::string& environment) const {
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    // The pane stays when the program ends and keeps what it showed; the options come
    // before the pane so that even a program that ends at once is caught. The program's
    // exit status follows its output, so that a sanitizer's complaint fails the test; then
    // the pane waits, as tmux hides the cursor of a pane whose program has ended.
    ASSERT_EQ(
        Run("start-server \\; set-option -g remain-on-exit on \\; "
            "set-window-option -g alternate-screen off \\; "
            "new-session -d -x 80 -y 25 -s zq 'env " +
            environment + " \"" + self + "\" --console-demo; echo \"exit status $?\"; read rest'"),
        0);
  }

  std::string Capture(const char* flags = "") const {
    // From a little way back in the history, as the program's last lines may scroll the
    // pane when it ends.
    return Output("capture-pane -p -S -10 " + std::string(flags) + " -t zq");
  }

  std::string Format(const std::string& format) const {
    return Output("display-message -p -t zq '" + format + "'");
  }

  // Waits until the pane shows `text`; gives up after ten seconds.
  bool WaitFor(const std::string& text) const {
    for (int tries = 0; tries < 200; ++tries) {
      if (Capture().find(text) != std::string::npos) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  }

 private:
  std::string Output(const std::string& arguments) const {
    const std::string command = "tmux -S '" + socket_.string() + "' " + arguments;
    std::string text;
    if (FILE* pipe = popen(command.c_str(), "r")) {
      char buffer[4096];
      std::size_t got;
      while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) text.append(buffer, got);
      pclose(pipe);
    }
    return text;
  }

  std::filesystem::path socket_;
};

bool HaveTmux() {
  return std::system("command -v tmux >/dev/null 2>&1") == 0;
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
  if (!HaveTmux()) GTEST_SKIP() << "tmux is not installed";
  Tmux tmux;
  tmux.Start(GetParam().environment);
  ASSERT_TRUE(tmux.WaitFor("Keys:")) << tmux.Capture();

  const std::string pane = tmux.Capture();
  EXPECT_EQ(pane.rfind("╔══╗ «» ░▒▓█ ☺⌂ ┌─┬┐\nBLINKING YELLOW\nKeys:\n", 0), 0u) << pane;
  EXPECT_NE(pane.find("\n" + std::string(60, ' ') + "[F10]=Return to BBS\n"), std::string::npos)
      << pane;
  const std::string coloured = tmux.Capture("-e");
  EXPECT_NE(coloured.find("\x1b[5m\x1b[31mBLINKING"), std::string::npos) << coloured;
  EXPECT_NE(coloured.find(std::string(GetParam().yellow) + " YELLOW"), std::string::npos)
      << coloured;
  EXPECT_NE(coloured.find(std::string(GetParam().status) + "[F10]"), std::string::npos) << coloured;

  // The cursor sits where the model has it: row 3, column 6 ("x,y" from 0).
  EXPECT_EQ(tmux.Format("#{cursor_flag} #{cursor_x},#{cursor_y}"), "0 5,2\n");

  tmux.Run("send-keys -t zq F7");
  ASSERT_TRUE(tmux.WaitFor("Keys: F7\n")) << tmux.Capture();
  EXPECT_EQ(tmux.Format("#{cursor_flag} #{cursor_x},#{cursor_y}"), "1 8,2\n");

  tmux.Run("send-keys -t zq F8 F10 Enter BSpace A");
  tmux.Run("send-keys -t zq -l é");
  tmux.Run("send-keys -t zq F1 Up q");
  ASSERT_TRUE(tmux.WaitFor("modes restored\nexit status 0\n")) << tmux.Capture();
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

TEST(TerminalConsole, UnknownTerminalTypeFallsBackToHeadless) {
  if (!HaveTmux()) GTEST_SKIP() << "tmux is not installed";
  Tmux tmux;
  tmux.Start("TERM=no-such-terminal");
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
