// The built game with a caller on a real line, started the three ways a BBS starts it: a
// pseudo-terminal named in DOOR.SYS, standard input and output on a pseudo-terminal
// (--stdio), and a socket inherited through DOOR32.SYS. The caller plays through the title
// page to the main menu and the quit question, then hangs up.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/fakes.h"

namespace zq::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using namespace std::string_literals;
using Clock = std::chrono::steady_clock;

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The game's directory as installed, with a configuration file and a drop file.
void Install(const TempDir& dir, const std::string& dropName, const std::string& drop) {
  dir.Write("ZQ-3.CFG", "2\r\nTest BBS\r\nAnn\r\nSysop\r\n" + dropName +
                            "\r\nNO\r\nZQ3.SCR\r\nZQ3.BBS\r\n\r\n");
  dir.Write(dropName, drop);
  dir.Write("ZQ-3.SCO", ReadFile(ZQ_SOURCE_DIR "/data/ZQ-3.SCO"));
  dir.Write("ZQ-3.TXT", ReadFile(ZQ_SOURCE_DIR "/data/ZQ-3.TXT"));
}

std::string DoorSys(const std::string& port) {
  std::string text;
  for (int n = 1; n <= 21; ++n) {
    const char* line = n == 1    ? port.c_str()
                       : n == 2  ? "19200"
                       : n == 3  ? "8"
                       : n == 10 ? "Dana Caller"
                       : n == 19 ? "60"
                       : n == 20 ? "GR"
                       : n == 21 ? "24"
                                 : "";
    text += std::string(line) + "\r\n";
  }
  return text;
}

// The game as a child process in `dir`, its errors in stderr.txt there. `wire` runs in
// the child before the program starts and sets up its standard descriptors.
class Game {
 public:
  Game(const TempDir& dir, std::vector<std::string> arguments, const std::function<void()>& wire)
      : dir_(dir) {
    arguments.insert(arguments.begin(), ZQ_BINARY_DIR "/ZQ-3");
    pid_ = ::fork();
    if (pid_ != 0) return;
    if (::chdir(dir.Path().c_str()) != 0) ::_exit(120);
    const int null = ::open("/dev/null", O_RDWR);
    ::dup2(null, STDIN_FILENO);
    ::dup2(null, STDOUT_FILENO);
    const int errors = ::open("stderr.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ::dup2(errors, STDERR_FILENO);
    wire();
    std::vector<char*> argv;
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    ::execv(argv[0], argv.data());
    ::_exit(121);
  }
  ~Game() {
    if (pid_ > 0 && !status_) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
  }
  Game(const Game&) = delete;
  Game& operator=(const Game&) = delete;

  // The exit status once the program has ended, within `limit`; nothing if it runs on.
  std::optional<int> EndsWithin(std::chrono::milliseconds limit) {
    for (const auto until = Clock::now() + limit; !status_ && Clock::now() < until;) {
      int raw = 0;
      if (::waitpid(pid_, &raw, WNOHANG) == pid_) {
        status_ = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
      } else {
        std::this_thread::sleep_for(5ms);
      }
    }
    return status_;
  }
  std::string Errors() const { return dir_.Read("stderr.txt"); }

 private:
  const TempDir& dir_;
  pid_t pid_ = -1;
  std::optional<int> status_;
};

// The caller's end of the line: everything received, and keys sent.
class Caller {
 public:
  explicit Caller(int fd) : fd_(fd) {}
  ~Caller() { HangUp(); }
  Caller(const Caller&) = delete;
  Caller& operator=(const Caller&) = delete;

  // Reads until what arrived since `from` holds `text`; false after 20 seconds.
  bool WaitFor(const std::string& text, std::size_t from = 0) {
    for (const auto until = Clock::now() + 20s; Clock::now() < until;) {
      if (received.find(text, from) != std::string::npos) return true;
      if (!Receive(100)) std::this_thread::sleep_for(10ms);
    }
    return received.find(text, from) != std::string::npos;
  }
  // What arrives within a short while from now.
  std::string Settle() {
    const std::size_t from = received.size();
    while (Receive(300)) {
    }
    return received.substr(from);
  }
  void Type(std::string_view keys) {
    ASSERT_EQ(::write(fd_, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
  }
  void HangUp() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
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

enum class Leaving { kHangUp, kQuit };

// Title page, main menu, the quit question answered N and asked again; then the caller
// hangs up there, and the game is gone within a second, or confirms, and the game closes
// the door. Either way nothing is logged and the score file is left alone.
void PlayToTheQuitQuestion(const TempDir& dir, Game& game, Caller& caller, const std::string& enter,
                           Leaving leaving) {
  const std::string scores = dir.Read("ZQ-3.SCO");
  ASSERT_TRUE(caller.WaitFor("KORVANTH")) << caller.received;
  ASSERT_TRUE(caller.WaitFor("to continue...")) << caller.received;
  caller.Type(enter);
  // A caller new this month is greeted before the menu.
  std::size_t mark = caller.received.size();
  ASSERT_TRUE(caller.WaitFor("good luck playing Korvanth!", mark)) << caller.received;
  ASSERT_TRUE(caller.WaitFor("to continue...", mark)) << caller.received;
  caller.Type(enter);
  mark = caller.received.size();
  ASSERT_TRUE(caller.WaitFor("Enter your selection ==> ", mark)) << caller.received;
  caller.Settle();

  // The door echoes the key once; the line discipline adds nothing.
  caller.Type("4");
  EXPECT_EQ(caller.Settle(), "4");
  caller.Type(enter);
  mark = caller.received.size();
  ASSERT_TRUE(caller.WaitFor("Do you really want to quit ", mark)) << caller.received;
  caller.Settle();
  caller.Type("N");
  EXPECT_EQ(caller.Settle(), "N");
  caller.Type(enter);
  mark = caller.received.size();
  ASSERT_TRUE(caller.WaitFor("Enter your selection ==> ", mark)) << caller.received;
  caller.Type("4");
  caller.Type(enter);
  mark = caller.received.size();
  ASSERT_TRUE(caller.WaitFor("Do you really want to quit ", mark)) << caller.received;
  caller.Settle();

  if (leaving == Leaving::kHangUp) {
    caller.HangUp();
    EXPECT_EQ(game.EndsWithin(1000ms), std::optional<int>(0));
  } else {
    caller.Type("Y");
    caller.Type(enter);
    mark = caller.received.size();
    EXPECT_TRUE(caller.WaitFor("Closing Door and Returning to ", mark)) << caller.received;
    EXPECT_EQ(game.EndsWithin(20'000ms), std::optional<int>(0));
  }
  EXPECT_FALSE(dir.Exists("DPERR.LOG")) << dir.Read("DPERR.LOG");
  EXPECT_EQ(dir.Read("ZQ-3.SCO"), scores);
  EXPECT_EQ(game.Errors(), "");
}

TEST(LineEndToEnd, ACallerOnAPseudoTerminalNamedInDoorSys) {
  TempDir dir;
  int master = -1;
  int slave = -1;
  ASSERT_EQ(::openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
  const std::string path = ::ttyname(slave);
  // The game finds the pseudo-terminal cooked, as a BBS would leave it.
  ::close(slave);
  Install(dir, "DOOR.SYS", DoorSys(path));
  Caller caller(master);
  Game game(dir, {"ZQ-3.CFG"}, [master] { ::close(master); });
  PlayToTheQuitQuestion(dir, game, caller, "\r", Leaving::kHangUp);
}

// The pseudo-terminal as a BBS hands it over: cooked, and the game's controlling terminal,
// as forkpty makes it, so that the caller's hang-up also arrives as SIGHUP.
void StandardIoGame(const TempDir& dir, Leaving leaving) {
  Install(dir, "DOOR.SYS", DoorSys("COM1:"));
  int master = -1;
  int slave = -1;
  ASSERT_EQ(::openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
  termios cooked{};
  ASSERT_EQ(::tcgetattr(slave, &cooked), 0);
  ASSERT_NE(cooked.c_lflag & ECHO, 0u);
  Caller caller(master);
  {
    Game game(dir, {"--stdio", "ZQ-3.CFG"}, [master, slave] {
      ::close(master);
      ::setsid();
      ::ioctl(slave, TIOCSCTTY, 0);
      ::dup2(slave, STDIN_FILENO);
      ::dup2(slave, STDOUT_FILENO);
      ::close(slave);
    });
    PlayToTheQuitQuestion(dir, game, caller, "\r", leaving);
  }
  if (leaving == Leaving::kQuit) {
    // The terminal is put back as the game found it.
    termios after{};
    ASSERT_EQ(::tcgetattr(slave, &after), 0);
    EXPECT_EQ(after.c_lflag, cooked.c_lflag);
    EXPECT_EQ(after.c_iflag, cooked.c_iflag);
    EXPECT_EQ(after.c_oflag, cooked.c_oflag);
  }
  ::close(slave);
}

TEST(LineEndToEnd, ACallerOnStandardInputAndOutputHangsUp) {
  TempDir dir;
  // As some BBS programs write it: COM1: while the caller is on standard I/O.
  StandardIoGame(dir, Leaving::kHangUp);
}

TEST(LineEndToEnd, ACallerOnStandardInputAndOutputQuits) {
  TempDir dir;
  StandardIoGame(dir, Leaving::kQuit);
}

TEST(LineEndToEnd, ACallerOnASocketNamedInDoor32Sys) {
  TempDir dir;
  int ends[2];
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, ends), 0);
  const int inherited = ends[1];
  Install(dir, "DOOR32.SYS",
          "2\n" + std::to_string(inherited) +
              "\n19200\nTest BBS 1.0\n7\nDana Caller\ndana\n50\n60\n1\n1\n");
  ::fcntl(ends[0], F_SETFD, FD_CLOEXEC);
  Caller caller(ends[0]);
  Game game(dir, {"--dropfile", "DOOR32.SYS", "ZQ-3.CFG"}, [] {});
  ::close(inherited);

  // A telnet client: the door asks to echo and to drop go-ahead; the client agrees and
  // offers its window size, which the door declines.
  ASSERT_TRUE(caller.WaitFor("\xff\xfb\x01\xff\xfb\x03")) << caller.received;
  EXPECT_EQ(caller.received.find("\xff\xfb\x01\xff\xfb\x03"), 0u);
  caller.Type("\xff\xfd\x01\xff\xfd\x03\xff\xfb\x1f");
  ASSERT_TRUE(caller.WaitFor("\xff\xfe\x1f")) << caller.received;
  PlayToTheQuitQuestion(dir, game, caller, "\r"s + '\0', Leaving::kHangUp);
}

}  // namespace
}  // namespace zq::test
