// The built game with a caller on a real line, started the three ways a BBS starts it: a
// pseudo-terminal named in DOOR.SYS, standard input and output on a pseudo-terminal
// (--stdio), and a socket inherited through DOOR32.SYS. The caller plays through the title
// page to the main menu and the quit question, then hangs up.
#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>

#include "tests/support/game_process.h"
#include "tests/support/line_descriptors.h"
#include "tests/support/pty_caller.h"

namespace zq::test {
namespace {

using namespace std::chrono_literals;
using namespace std::string_literals;

enum class Leaving { kHangUp, kQuit };

// Title page, main menu, the quit question answered N and asked again; then the caller
// hangs up there, and the game is gone within a second, or confirms, and the game closes
// the door. Either way nothing is logged and the score file is left alone.
void PlayToTheQuitQuestion(const TempDir& dir, GameProcess& game, CallerEnd& caller,
                           const std::string& enter, Leaving leaving) {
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
  CallerEnd caller;
  InstallGame(dir, "DOOR.SYS", CallerDoorSys(caller.Path(), "Dana Caller", "24"));
  GameProcess game(dir, {"ZQ-3.CFG"});
  PlayToTheQuitQuestion(dir, game, caller, "\r", Leaving::kHangUp);
}

// The pseudo-terminal as a BBS hands it over: cooked, and the game's controlling terminal,
// as forkpty makes it, so that the caller's hang-up also arrives as SIGHUP.
void StandardIoGame(const TempDir& dir, Leaving leaving) {
  InstallGame(dir, "DOOR.SYS", CallerDoorSys("COM1:", "Dana Caller", "24"));
  Pty pty;
  const int master = pty.master.Get();
  const int slave = pty.slave.Get();
  termios cooked{};
  ASSERT_EQ(::tcgetattr(slave, &cooked), 0);
  ASSERT_NE(cooked.c_lflag & ECHO, 0u);
  CallerEnd caller(std::move(pty.master));
  {
    GameProcess game(dir, {"--stdio", "ZQ-3.CFG"}, [master, slave] {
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
  InstallGame(dir, "DOOR32.SYS",
              "2\n" + std::to_string(inherited) +
                  "\n19200\nTest BBS 1.0\n7\nDana Caller\ndana\n50\n60\n1\n1\n");
  ::fcntl(ends[0], F_SETFD, FD_CLOEXEC);
  CallerEnd caller{UniqueFd(ends[0])};
  GameProcess game(dir, {"--dropfile", "DOOR32.SYS", "ZQ-3.CFG"});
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
