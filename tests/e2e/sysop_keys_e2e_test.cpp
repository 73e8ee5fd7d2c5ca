// The sysop's side of the built game: ZQ-3 runs in tmux, the sysop's terminal, while the
// caller sits on a pseudo-terminal named in DOOR.SYS. F10 sends the caller back to the BBS,
// F7 and F8 open and close a chat. A LOCAL game in tmux ended with SIGTERM or SIGHUP leaves
// the terminal as it found it.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/fakes.h"

namespace zq::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

const std::string kColour9 = "\x1b[1;34;40m";   // the sysop's side of a chat
const std::string kColour10 = "\x1b[1;32;40m";  // the chat's own lines
const std::string kColour12 = "\x1b[1;31;40m";  // the caller's side
const std::string kColour14 = "\x1b[1;33;40m";
const std::string kColour15 = "\x1b[1;37;40m";

bool HaveTmux() {
  return std::system("command -v tmux >/dev/null 2>&1") == 0;
}

// A tmux server of its own with one 80 x 25 pane, which keeps what the program showed
// after the program has ended.
class Tmux {
 public:
  explicit Tmux(const std::string& name)
      : socket_(fs::temp_directory_path() /
                ("zq-sysop-" + std::to_string(::getpid()) + "-" + name)) {}
  ~Tmux() {
    Run("kill-server 2>/dev/null");
    std::error_code ignored;
    fs::remove(socket_, ignored);
  }
  Tmux(const Tmux&) = delete;
  Tmux& operator=(const Tmux&) = delete;

  int Run(const std::string& arguments) const {
    return std::system(("tmux -f /dev/null -S '" + socket_.string() + "' " + arguments).c_str());
  }

  // Runs the script in the pane.
  bool Start(const fs::path& script) const {
    return Run("start-server \\; set-option -g remain-on-exit on \\; "
               "set-window-option -g alternate-screen off \\; "
               "new-session -d -x 80 -y 25 -s zq \"sh '" +
               script.string() + "'\"") == 0;
  }

  std::string Capture() const { return Output("capture-pane -p -S -10 -t zq"); }
  void Keys(const std::string& names) const { Run("send-keys -t zq " + names); }
  void Type(const std::string& text) const { Run("send-keys -t zq -l '" + text + "'"); }

  // Waits until the pane shows `text`; false after twenty seconds.
  bool WaitFor(const std::string& text) const {
    for (const auto until = Clock::now() + 20s; Clock::now() < until;) {
      if (Capture().find(text) != std::string::npos) return true;
      std::this_thread::sleep_for(50ms);
    }
    return Capture().find(text) != std::string::npos;
  }

 private:
  std::string Output(const std::string& arguments) const {
    std::string text;
    if (FILE* pipe = popen(("tmux -S '" + socket_.string() + "' " + arguments).c_str(), "r")) {
      char buffer[4096];
      std::size_t got;
      while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) text.append(buffer, got);
      pclose(pipe);
    }
    return text;
  }

  fs::path socket_;
};

// The caller's end of the pseudo-terminal: everything received, and keys typed.
class Caller {
 public:
  explicit Caller(int fd) : fd_(fd) {}
  ~Caller() { ::close(fd_); }
  Caller(const Caller&) = delete;
  Caller& operator=(const Caller&) = delete;

  // Reads until what arrived since `from` holds `text`; false after twenty seconds.
  bool WaitFor(const std::string& text, std::size_t from) {
    for (const auto until = Clock::now() + 20s; Clock::now() < until;) {
      if (received.find(text, from) != std::string::npos) return true;
      // Until the game opens its side, the pseudo-terminal reads as hung up.
      if (!Receive(100)) std::this_thread::sleep_for(10ms);
    }
    return received.find(text, from) != std::string::npos;
  }
  // Reads what arrives within a short while from now.
  void Settle() {
    while (Receive(300)) {
    }
  }
  void Type(std::string_view keys) {
    ASSERT_EQ(::write(fd_, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
  }

  std::string received;

 private:
  bool Receive(int milliseconds) {
    pollfd wait{fd_, POLLIN, 0};
    if (::poll(&wait, 1, milliseconds) <= 0 || !(wait.revents & POLLIN)) return false;
    char buffer[4096];
    const ssize_t got = ::read(fd_, buffer, sizeof buffer);
    if (got <= 0) return false;
    received.append(buffer, static_cast<std::size_t>(got));
    return true;
  }
  int fd_;
};

// The game's directory as installed, and the script the pane runs: the game on the
// sysop's terminal with the one argument, then the terminal's modes and the exit status.
// The game's process id is that of the shell that writes it and then becomes the game.
void Install(const TempDir& dir, const std::string& argument) {
  for (const char* name : {"ZQ-3.SCO", "ZQ-3.TXT"}) {
    fs::copy_file(fs::path(ZQ_SOURCE_DIR) / "data" / name, dir.Path() / name);
  }
  dir.Write("run.sh", "cd '" + dir.Path().string() +
                          "' || exit\n"
                          "stty -g >modes-before.txt\n"
                          "sh -c 'echo $$ >zq.pid; "
                          "exec env TERM=screen LANG=C.UTF-8 \"" ZQ_BINARY_DIR "/ZQ-3\" " +
                          argument +
                          "'\n"
                          "status=$?\n"
                          "stty -g >modes-after.txt\n"
                          "stty -a >stty.txt\n"
                          "echo \"exit status $status\"\n"
                          "read rest\n");
}

pid_t GameProcess(const TempDir& dir) {
  return static_cast<pid_t>(std::stol(dir.Read("zq.pid")));
}

// The sysop's session with a caller on a pseudo-terminal, played to the main menu.
class SysopAndCaller : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!HaveTmux()) GTEST_SKIP() << "tmux is not installed";
    int master = -1;
    int slave = -1;
    ASSERT_EQ(::openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    ::fcntl(master, F_SETFD, FD_CLOEXEC);
    caller = std::make_unique<Caller>(master);
    const std::string path = ::ttyname(slave);
    // The game opens the pseudo-terminal by its name, as it finds it in DOOR.SYS.
    ::close(slave);

    dir.Write("ZQ-3.CFG",
              "2\r\nTest BBS\r\nAnn\r\nSysop\r\nDOOR.SYS\r\nNO\r\nZQ3.SCR\r\nZQ3.BBS\r\n\r\n");
    std::string drop;
    for (int n = 1; n <= 21; ++n) {
      const std::string line = n == 1    ? path
                               : n == 2  ? "19200"
                               : n == 3  ? "8"
                               : n == 10 ? "Dana Caller"
                               : n == 19 ? "60"
                               : n == 20 ? "GR"
                               : n == 21 ? "24"
                                         : "";
      drop += line + "\r\n";
    }
    dir.Write("DOOR.SYS", drop);
    Install(dir, "ZQ-3.CFG");
    scores = dir.Read("ZQ-3.SCO");
    ASSERT_TRUE(tmux.Start(dir.Path() / "run.sh"));

    // The title page, then the greeting of a caller new this month, then the menu.
    ASSERT_TRUE(caller->WaitFor("to continue...", 0)) << caller->received;
    caller->Type("\r");
    std::size_t mark = caller->received.size();
    ASSERT_TRUE(caller->WaitFor("good luck playing Korvanth!", mark)) << caller->received;
    ASSERT_TRUE(caller->WaitFor("to continue...", mark)) << caller->received;
    caller->Type("\r");
    mark = caller->received.size();
    ASSERT_TRUE(caller->WaitFor("Enter your selection ==> ", mark)) << caller->received;
    ASSERT_TRUE(tmux.WaitFor("Enter your selection ==>")) << tmux.Capture();
    caller->Settle();
    atMenu = caller->received.size();
  }

  // What the caller received since the main menu's prompt.
  std::string SinceMenu() const { return caller->received.substr(atMenu); }

  // The modes are written before the status is shown.
  void EndsCleanly() {
    ASSERT_TRUE(tmux.WaitFor("exit status 0\n")) << tmux.Capture();
    EXPECT_EQ(dir.Read("modes-after.txt"), dir.Read("modes-before.txt"));
    EXPECT_FALSE(dir.Exists("DPERR.LOG")) << dir.Read("DPERR.LOG");
    EXPECT_EQ(dir.Read("ZQ-3.SCO"), scores);
  }

  TempDir dir;
  Tmux tmux{::testing::UnitTest::GetInstance()->current_test_info()->name()};
  std::unique_ptr<Caller> caller;
  std::string scores;
  std::size_t atMenu = 0;
};

TEST_F(SysopAndCaller, F10SendsTheCallerBackToTheBbs) {
  tmux.Keys("F10");

  const std::string closing = "\xae Closing Door and Returning you to your BBS -- Please Wait \xaf";
  ASSERT_TRUE(caller->WaitFor(closing + "\r\n", atMenu)) << SinceMenu();
  EXPECT_EQ(SinceMenu(), "\r\n\r\n" + kColour12 + "Sysop has requested that you return to " +
                             kColour14 + "Test BBS\r\n\r\n\r\n" + kColour15 + closing + "\r\n");
  EndsCleanly();
  EXPECT_NE(tmux.Capture().find("Sysop has requested that you return to Test BBS\n\n\n"
                                "« Closing Door and Returning you to your BBS -- Please Wait »\n"),
            std::string::npos)
      << tmux.Capture();
}

TEST_F(SysopAndCaller, F7OpensAChatAndF8ClosesIt) {
  tmux.Keys("F7");
  const std::string opened = "\r\n\r\n" + kColour10 + "Sysop CHAT active...\r\n\r\n";
  ASSERT_TRUE(caller->WaitFor(opened, atMenu)) << SinceMenu();
  ASSERT_TRUE(tmux.WaitFor("Sysop, press F8 to exit.")) << tmux.Capture();

  // Each side's letters in its own colour, the sysop's first and then the caller's.
  std::string sysop;
  for (char c : std::string("hello ")) sysop += kColour9 + c;
  std::string typed;
  for (char c : std::string("world")) typed += kColour12 + c;
  tmux.Type("hello ");
  ASSERT_TRUE(caller->WaitFor(opened + sysop, atMenu)) << SinceMenu();
  caller->Type("world");
  ASSERT_TRUE(tmux.WaitFor("hello world")) << tmux.Capture();
  tmux.Keys("F8");

  const std::string closed =
      "\r\n" + kColour10 + "Sysop CHAT Deactivated.  Press <ENTER> to continue...\r\n\r\n\r\n";
  ASSERT_TRUE(caller->WaitFor(closed, atMenu)) << SinceMenu();
  EXPECT_EQ(SinceMenu(), opened + sysop + typed + closed);
  ASSERT_TRUE(tmux.WaitFor("Sysop CHAT Deactivated.  Press <ENTER> to continue...\n"))
      << tmux.Capture();
  EXPECT_NE(tmux.Capture().find("Sysop CHAT active...\nSysop, press F8 to exit.\n\nhello world\n"
                                "Sysop CHAT Deactivated.  Press <ENTER> to continue...\n"),
            std::string::npos)
      << tmux.Capture();

  // The menu's prompt still takes the caller's answer.
  std::size_t mark = caller->received.size();
  caller->Type("4\r");
  ASSERT_TRUE(caller->WaitFor("Do you really want to quit ", mark)) << caller->received;
  mark = caller->received.size();
  caller->Type("y\r");
  ASSERT_TRUE(caller->WaitFor("Closing Door and Returning to ", mark)) << caller->received;
  EndsCleanly();
}

// A shutting-down system ends the visit as a lost carrier does: nothing more for the
// caller, the message on the sysop's screen, the line handed back.
TEST_F(SysopAndCaller, TerminatedTheGameEndsAsALostCarrier) {
  const pid_t game = GameProcess(dir);
  ASSERT_GT(game, 1);
  ASSERT_EQ(::kill(game, SIGTERM), 0);

  ASSERT_TRUE(tmux.WaitFor("Carrier Dropped - Returning to Test BBS")) << tmux.Capture();
  EndsCleanly();
  caller->Settle();
  EXPECT_EQ(SinceMenu(), "");
}

// Words of `stty -a`, split at blanks and semicolons.
std::vector<std::string> ModeWords(const std::string& text) {
  std::vector<std::string> words;
  std::string word;
  for (char c : text + " ") {
    if (c == ' ' || c == ';' || c == '\n') {
      if (!word.empty()) words.push_back(word);
      word.clear();
    } else {
      word += c;
    }
  }
  return words;
}

bool Has(const std::vector<std::string>& words, const std::string& word) {
  return std::find(words.begin(), words.end(), word) != words.end();
}

struct Ending {
  const char* name;
  int signal;
};

void PrintTo(const Ending& ending, std::ostream* out) {
  *out << ending.name;
}

class LocalGameEndedFromOutside : public ::testing::TestWithParam<Ending> {};

// The system shutting down or the sysop's terminal hanging up: the game ends as it does
// when a caller's carrier drops, and the shell gets its terminal back as it was.
TEST_P(LocalGameEndedFromOutside, LeavesTheTerminalAsItWas) {
  if (!HaveTmux()) GTEST_SKIP() << "tmux is not installed";
  TempDir dir;
  Install(dir, "local");
  const std::string scores = dir.Read("ZQ-3.SCO");
  Tmux tmux(GetParam().name);
  ASSERT_TRUE(tmux.Start(dir.Path() / "run.sh"));
  ASSERT_TRUE(tmux.WaitFor("Press [ENTER] to continue...")) << tmux.Capture();
  tmux.Keys("Enter");
  ASSERT_TRUE(tmux.WaitFor("good luck playing Korvanth!")) << tmux.Capture();
  tmux.Keys("Enter");
  ASSERT_TRUE(tmux.WaitFor("Enter your selection ==>")) << tmux.Capture();

  const pid_t game = GameProcess(dir);
  ASSERT_GT(game, 1);
  ASSERT_EQ(::kill(game, GetParam().signal), 0);

  // The modes are written before the status is shown.
  ASSERT_TRUE(tmux.WaitFor("exit status 0\n")) << tmux.Capture();
  EXPECT_EQ(dir.Read("modes-after.txt"), dir.Read("modes-before.txt"));
  const std::vector<std::string> modes = ModeWords(dir.Read("stty.txt"));
  EXPECT_TRUE(Has(modes, "echo") && Has(modes, "icanon")) << dir.Read("stty.txt");
  EXPECT_FALSE(dir.Exists("DPERR.LOG")) << dir.Read("DPERR.LOG");
  EXPECT_EQ(dir.Read("ZQ-3.SCO"), scores);
}

INSTANTIATE_TEST_SUITE_P(Signals, LocalGameEndedFromOutside,
                         testing::Values(Ending{"Terminated", SIGTERM}, Ending{"HungUp", SIGHUP}),
                         [](const testing::TestParamInfo<Ending>& ending) {
                           return std::string(ending.param.name);
                         });

}  // namespace
}  // namespace zq::test
