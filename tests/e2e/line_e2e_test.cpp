// The built game with a caller on a real line, started the three ways a BBS starts it: a
// pseudo-terminal named in DOOR.SYS, standard input and output on a pseudo-terminal
// (--stdio), and a socket inherited through DOOR32.SYS. The caller plays through the title
// page to the main menu and the quit question, then hangs up.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/bbs_port.h"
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
  InstallGame(
      dir, "DOOR.SYS",
      DoorSys{.port = caller.Path(), .rate = "19200", .name = "Dana Caller", .screenLength = "24"}
          .Text());
  GameProcess game(dir, {"ZQ-3.CFG"});
  PlayToTheQuitQuestion(dir, game, caller, "\r", Leaving::kHangUp);
}

// The pseudo-terminal as a BBS hands it over: cooked, and the game's controlling terminal,
// as forkpty makes it, so that the caller's hang-up also arrives as SIGHUP.
void StandardIoGame(const TempDir& dir, Leaving leaving) {
  InstallGame(dir, "DOOR.SYS",
              DoorSys{.port = "COM1:", .rate = "19200", .name = "Dana Caller", .screenLength = "24"}
                  .Text());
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

// What ends a visit while the game starts (SIGHUP or SIGTERM, here already waiting when it
// starts; a caller who half-closed the connection) is found before the first page: the
// title page never goes out, and the visit ends as a lost carrier, with nothing logged.
TEST(LineEndToEnd, AVisitEndedBeforeTheFirstPageIsSentNothing) {
  enum class Way { kPortByName, kStandardIo, kSocket };
  struct Case {
    const char* name;
    Way way;
    int signal;  // 0: none
  } const cases[] = {
      {"SIGTERM, port by name", Way::kPortByName, SIGTERM},
      {"SIGHUP, standard I/O", Way::kStandardIo, SIGHUP},
      {"SIGTERM, DOOR32.SYS socket", Way::kSocket, SIGTERM},
      {"half-closed DOOR32.SYS socket", Way::kSocket, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    std::optional<CallerEnd> caller;
    UniqueFd lineEnd;  // the game's end of the line, handed over at its start
    if (c.way == Way::kSocket) {
      int ends[2];
      ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, ends), 0);
      ::fcntl(ends[0], F_SETFD, FD_CLOEXEC);
      lineEnd.Reset(ends[1]);
      InstallGame(dir, "DOOR32.SYS",
                  "2\n" + std::to_string(ends[1]) +
                      "\n19200\nTest BBS 1.0\n7\nDana Caller\ndana\n50\n60\n1\n1\n");
      if (c.signal == 0) ::shutdown(ends[0], SHUT_WR);
      caller.emplace(UniqueFd(ends[0]));
    } else if (c.way == Way::kStandardIo) {
      Pty pty;
      lineEnd = std::move(pty.slave);
      caller.emplace(std::move(pty.master));
      InstallGame(dir, "DOOR.SYS", DoorSys{.port = "COM1:", .name = "Dana Caller"}.Text());
    } else {
      caller.emplace();
      InstallGame(dir, "DOOR.SYS", DoorSys{.port = caller->Path(), .name = "Dana Caller"}.Text());
    }
    const std::string scores = dir.Read("ZQ-3.SCO");
    std::vector<std::string> arguments = {"ZQ-3.CFG"};
    if (c.way == Way::kSocket) arguments = {"--dropfile", "DOOR32.SYS", "ZQ-3.CFG"};
    if (c.way == Way::kStandardIo) arguments = {"--stdio", "ZQ-3.CFG"};
    const int line = lineEnd.Get();
    const bool standardIo = c.way == Way::kStandardIo;
    const int signal = c.signal;
    GameProcess game(dir, arguments, [line, standardIo, signal] {
      if (standardIo) {
        ::dup2(line, STDIN_FILENO);
        ::dup2(line, STDOUT_FILENO);
      }
      if (signal != 0) {
        // Blocked, it waits through exec for the game to take it.
        sigset_t set;
        sigemptyset(&set);
        sigaddset(&set, signal);
        ::sigprocmask(SIG_BLOCK, &set, nullptr);
        ::kill(::getpid(), signal);
      }
    });
    lineEnd.Reset();
    EXPECT_EQ(game.EndsWithin(5s), std::optional<int>(0)) << game.Errors();
    caller->Settle();
    EXPECT_EQ(caller->received.find("KORVANTH"), std::string::npos) << caller->received;
    EXPECT_FALSE(dir.Exists("DPERR.LOG"));
    EXPECT_EQ(dir.Read("ZQ-3.SCO"), scores);
    EXPECT_EQ(game.Errors(), "");
  }
}

// As the Node.js BBS program writes it for its socket mode: comm type 2, no handle.
const std::string kSocketModeDoor32 =
    "2\n-1\n19200\nTest BBS 1.0\n7\nDana Caller\ndana\n50\n60\n1\n1\n";

TEST(LineEndToEnd, ACallerOnAConnectionToTheBbssPort) {
  for (const Leaving leaving : {Leaving::kQuit, Leaving::kHangUp}) {
    SCOPED_TRACE(leaving == Leaving::kQuit ? "quit" : "hang-up");
    TempDir dir;
    BbsPort bbs;
    InstallGame(dir, "DOOR32.SYS", kSocketModeDoor32);
    GameProcess game(dir, {bbs.Option(), "--dropfile", "DOOR32.SYS", "ZQ-3.CFG"});
    UniqueFd connection = bbs.Accept();
    ASSERT_TRUE(connection.Valid());
    CallerEnd caller(std::move(connection));
    // Without --telnet the connection carries plain bytes: nothing is negotiated.
    ASSERT_TRUE(caller.WaitFor("KORVANTH")) << caller.received;
    EXPECT_EQ(caller.received.find('\xff'), std::string::npos);
    PlayToTheQuitQuestion(dir, game, caller, "\r", leaving);
  }
}

TEST(LineEndToEnd, AutoAsksATelnetClientItsTerminalType) {
  struct Case {
    const char* name;
    std::string answer;  // after the door's DO TERMINAL-TYPE; empty: silence
    bool utf8;
    bool clears;  // ESC [ 2 J in place of the form feed
  } const cases[] = {
      {"xterm", "\xff\xfb\x18", true, true},
      {"refusal", "\xff\xfc\x18", false, false},
      {"silence", "", false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    BbsPort bbs;
    InstallGame(dir, "DOOR32.SYS", kSocketModeDoor32);
    GameProcess game(
        dir, {bbs.Option(), "--telnet", "--terminal=auto", "--dropfile", "DOOR32.SYS", "ZQ-3.CFG"});
    UniqueFd connection = bbs.Accept();
    ASSERT_TRUE(connection.Valid());
    CallerEnd caller(std::move(connection));
    ASSERT_TRUE(caller.WaitFor("\xff\xfb\x01\xff\xfb\x03\xff\xfd\x18")) << caller.received;
    if (!c.answer.empty()) caller.Type(c.answer);
    if (c.utf8) {
      ASSERT_TRUE(caller.WaitFor("\xff\xfa\x18\x01\xff\xf0")) << caller.received;
      caller.Type("\xff\xfa\x18\x00XTERM-256COLOR\xff\xf0"s);
    }
    using Clock = std::chrono::steady_clock;
    const auto asked = Clock::now();
    ASSERT_TRUE(caller.WaitFor("KORVANTH")) << caller.received;
    // A client that says nothing holds the game up for a second at most.
    EXPECT_LT(Clock::now() - asked, 5s);
    EXPECT_EQ(caller.received.find('\f') == std::string::npos, c.clears);
    EXPECT_EQ(caller.received.find("\x1b[2J\x1b[H") != std::string::npos, c.clears);
    caller.HangUp();
    EXPECT_EQ(game.EndsWithin(1000ms), std::optional<int>(0));
  }
}

TEST(LineEndToEnd, AConnectionElsewhereIsRefused) {
  struct Case {
    std::string address;
    std::string named;  // how standard error names the port
  } const cases[] = {
      // Documentation addresses: refused before anything is sent to them.
      {"192.0.2.1:23", "the port 192.0.2.1:23 "},
      {"[2001:db8::1]:23", "the port [2001:db8::1]:23 "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.address);
    TempDir dir;
    InstallGame(dir, "DOOR32.SYS", kSocketModeDoor32);
    GameProcess game(dir, {"--connect=" + c.address, "--dropfile", "DOOR32.SYS", "ZQ-3.CFG"});
    ASSERT_EQ(game.EndsWithin(10s), std::optional<int>(1));
    EXPECT_NE(game.Errors().find("error 64"), std::string::npos) << game.Errors();
    EXPECT_NE(game.Errors().find(c.named), std::string::npos) << game.Errors();
    EXPECT_NE(game.Errors().find("--connect-any"), std::string::npos) << game.Errors();
    EXPECT_NE(dir.Read("DPERR.LOG").find("ERROR 64 at line 33"), std::string::npos);
  }
}

// SIGTERM while the game waits for the BBS's port to take its connection: the visit ends
// as a lost carrier, with nothing logged.
TEST(LineEndToEnd, SigtermWhileThePortIsWaitedForIsALostCarrier) {
  // A port whose queue of connections is full, so that a further one is not answered.
  BbsPort bbs(0);
  std::vector<UniqueFd> queued;
  for (int i = 0; i < 3; ++i) queued.push_back(bbs.Queue());
  TempDir dir;
  InstallGame(dir, "DOOR32.SYS", kSocketModeDoor32);
  GameProcess game(dir, {bbs.Option(), "--dropfile", "DOOR32.SYS", "ZQ-3.CFG"});
  // Still waiting for the port.
  ASSERT_EQ(game.EndsWithin(1500ms), std::nullopt) << game.Errors();
  ::kill(game.Pid(), SIGTERM);
  EXPECT_EQ(game.EndsWithin(2s), std::optional<int>(0)) << game.Errors();
  EXPECT_FALSE(dir.Exists("DPERR.LOG"));
  EXPECT_EQ(game.Errors(), "");
}

// The refusal of a second game today is read before the game ends: the line stays up
// for the linger after its last byte, and then the program is gone.
TEST(LineEndToEnd, TheRefusalIsSeenBeforeTheLineCloses) {
  struct Case {
    std::vector<std::string> options;
    std::chrono::milliseconds linger;
  } const cases[] = {
      {{}, 2000ms},
      {{"--linger=0"}, 0ms},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.linger.count());
    TempDir dir;
    CallerEnd caller;
    InstallGame(
        dir, "DOOR.SYS",
        DoorSys{.port = caller.Path(), .rate = "19200", .name = "Dana Caller", .screenLength = "24"}
            .Text());
    dir.Write("ZQ-3.SCO", "\"\",0\r\n\"Dana Caller\",100,\"" + DateToday() + "\"\r\n");
    std::vector<std::string> arguments = c.options;
    arguments.push_back("ZQ-3.CFG");
    GameProcess game(dir, arguments);
    ASSERT_TRUE(caller.WaitFor("to continue...")) << caller.received;
    caller.Type("\r");
    ASSERT_TRUE(caller.WaitFor("See you again tomorrow!")) << caller.received;
    ASSERT_TRUE(caller.WaitFor("Closing Door and Returning to ")) << caller.received;
    ASSERT_TRUE(caller.WaitFor(" \xaf\r\n")) << caller.received;
    using Clock = std::chrono::steady_clock;
    const auto seen = Clock::now();
    if (c.linger > 0ms) {
      EXPECT_EQ(game.EndsWithin(0ms), std::nullopt);
    }
    EXPECT_EQ(game.EndsWithin(c.linger + 1000ms), std::optional<int>(0));
    EXPECT_GE(Clock::now() - seen, c.linger - 500ms);
    EXPECT_FALSE(dir.Exists("DPERR.LOG"));
  }
}

// After the caller's own quit nothing holds the game up.
TEST(LineEndToEnd, NoLingerAfterTheCallersQuit) {
  TempDir dir;
  CallerEnd caller;
  InstallGame(
      dir, "DOOR.SYS",
      DoorSys{.port = caller.Path(), .rate = "19200", .name = "Dana Caller", .screenLength = "24"}
          .Text());
  GameProcess game(dir, {"--linger=10", "ZQ-3.CFG"});
  for (const char* answer : {"\r", "\r", "4\r", "Y\r"}) {
    std::size_t mark = caller.received.size();
    ASSERT_EQ(
        caller.WaitForAny(
            {"to continue...", "Enter your selection ==> ", "Do you really want to quit "}, mark),
        answer[0] == '\r'  ? 0
        : answer[0] == '4' ? 1
                           : 2)
        << caller.received;
    caller.Settle();
    caller.Type(answer);
  }
  ASSERT_TRUE(caller.WaitFor(" \xaf\r\n")) << caller.received;
  EXPECT_EQ(game.EndsWithin(1000ms), std::optional<int>(0));
}

// A host that relays the door's pseudo-terminal one byte at a time and stops relaying
// the moment the door has ended, dropping what it has not read: after the caller's quit
// the whole closing line still reaches the caller, under each kind.
TEST(LineEndToEnd, TheClosingLineAfterAQuitPassesARelayThatStopsAtTheDoorsEnd) {
  struct Case {
    const char* kind;
    std::string closing;
  } const cases[] = {
      {"bbs", "\xae Closing Door and Returning to BBS .... \xaf\r\n"},
      {"utf8", "\u00ab Closing Door and Returning to BBS .... \u00bb\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    TempDir dir;
    InstallGame(
        dir, "DOOR.SYS",
        DoorSys{.port = "COM1:", .rate = "19200", .name = "Dana Caller", .screenLength = "24"}
            .Text());
    Pty pty;
    const int master = pty.master.Get();
    const int slave = pty.slave.Get();
    GameProcess game(dir, {"--stdio", std::string("--terminal=") + c.kind, "ZQ-3.CFG"},
                     [master, slave] {
                       ::close(master);
                       ::setsid();
                       ::ioctl(slave, TIOCSCTTY, 0);
                       ::dup2(slave, STDIN_FILENO);
                       ::dup2(slave, STDOUT_FILENO);
                       ::close(slave);
                     });
    pty.slave.Reset();
    std::string relayed;
    // Relays until `text` has come or the door has ended (looked at before every byte,
    // without reaping it); true when the text came.
    const auto relayUntil = [&](const std::string& text, std::size_t from) {
      const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
      while (std::chrono::steady_clock::now() < until) {
        if (WithoutSequences(relayed).find(text, from) != std::string::npos) return true;
        siginfo_t info{};
        if (::waitid(P_PID, static_cast<id_t>(game.Pid()), &info, WEXITED | WNOHANG | WNOWAIT) ==
                0 &&
            info.si_pid == game.Pid()) {
          return false;
        }
        if (!Readable(master, 50)) continue;
        char byte = 0;
        if (::read(master, &byte, 1) != 1) return false;
        relayed += byte;
      }
      return false;
    };
    for (const auto& [prompt, answer] :
         {std::pair{"to continue...", "\r"}, std::pair{"to continue...", "\r"},
          std::pair{"Enter your selection ==> ", "4\r"},
          std::pair{"Do you really want to quit ", "Y\r"}}) {
      ASSERT_TRUE(relayUntil(prompt, WithoutSequences(relayed).size())) << relayed;
      Put(master, answer);
    }
    EXPECT_TRUE(relayUntil(c.closing, 0)) << ::testing::PrintToString(
        relayed.substr(relayed.size() - std::min<std::size_t>(relayed.size(), 120)));
    EXPECT_EQ(game.EndsWithin(2000ms), std::optional<int>(0));
  }
}

}  // namespace
}  // namespace zq::test
