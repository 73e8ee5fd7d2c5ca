// The end of a visit with the line still up: everything sent first, then, after an end the
// caller did not answer, the line stays up for the linger; none after the caller's own
// quit or once the carrier is gone. And how the door picks the caller's line and terminal
// kind from the command line: --connect, --telnet, --terminal=auto.
#include <gtest/gtest.h>

#include "game/screens.h"
#include "tests/scenario/door_scenario.h"
#include "tests/support/exit_status.h"
#include "tests/support/sessions.h"

namespace zq::test {
namespace {

struct Machine {
  FakeMachine fake;
  EndingConsole console;
  Door door{{fake.screen, console, fake.clock, fake.random, fake.files, fake.opener}};
  FakeLineState& Line() { return fake.Line(); }
};

// The usual remote start with a chosen linger; zero switches the linger off.
StartOptions Lingering(double seconds) {
  StartOptions options = Arg("ZQ-3.CFG");
  options.lingerSeconds = seconds;
  return options;
}

using End = DoorEnd;

int EndTheVisit(Machine& m, End end) {
  return test::EndTheVisit(m.door, m.fake, m.console, end);
}

// After the caller's own quit only a line on standard I/O is held, briefly: a host that
// relays one byte at a time and stops at the door's end still passes the closing line on.
TEST(DoorLastWords, TheLingerFollowsOnlyTheEndsNobodyAnswered) {
  struct Case {
    const char* name;
    End end;
    double linger;
    bool stdio;
    double held;
  } const cases[] = {
      {"refusal", End::kRefusal, 2, false, 2},
      {"quit", End::kQuit, 2, false, 0},
      {"quit, standard I/O", End::kQuit, 2, true, 0.05},
      {"quit, standard I/O, --linger=0", End::kQuit, 0, true, 0},
      {"quit, standard I/O, --linger=0.02", End::kQuit, 0.02, true, 0.02},
      {"refusal, standard I/O", End::kRefusal, 2, true, 2},
      {"time-out", End::kTimeOut, 2, false, 2},
      {"time limit", End::kTimeLimit, 2, false, 2},
      {"forced return", End::kForcedReturn, 2, false, 2},
      {"error trap", End::kErrorTrap, 2, false, 2},
      {"refusal, --linger=0", End::kRefusal, 0, false, 0},
      {"refusal, --linger=5", End::kRefusal, 5, false, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Machine m;
    StartOptions options = Lingering(c.linger);
    options.stdio = c.stdio;
    StartFrom(m.fake, m.door, ShortStart(), options);
    const double before = m.fake.clock.now;
    // An input time-out takes its five minutes first; the time limit is two hours away.
    const double waited = c.end == End::kTimeOut ? 301 : c.end == End::kTimeLimit ? 7200 : 0;
    EndTheVisit(m, c.end);
    EXPECT_EQ(m.Line().finishedSending, 1);
    EXPECT_FALSE(m.Line().open);
    const double after = m.fake.clock.now - before - waited;
    EXPECT_GE(after, c.held - 1e-9);
    EXPECT_LT(after, c.held + (c.held < 1 ? 0.05 : 1.5));
  }
}

TEST(DoorLastWords, NoneOnceTheCarrierIsGoneOrTheProgramIsToEnd) {
  for (const bool outside : {false, true}) {
    SCOPED_TRACE(outside ? "SIGTERM" : "carrier lost");
    Machine m;
    StartFrom(m.fake, m.door, ShortStart(), Lingering(2));
    if (outside) {
      m.console.ended = true;
    } else {
      m.Line().carrier = false;
    }
    const double before = m.fake.clock.now;
    EXPECT_EQ(EndTheVisit(m, End::kRefusal), kExitNormal);
    EXPECT_EQ(m.Line().finishedSending, 0);
    EXPECT_LT(m.fake.clock.now - before, 1);
  }
}

TEST(DoorLastWords, AHangUpOrASignalDuringTheLingerEndsItAtOnce) {
  for (const bool outside : {false, true}) {
    SCOPED_TRACE(outside ? "SIGTERM" : "hang-up");
    Machine m;
    StartFrom(m.fake, m.door, ShortStart(), Lingering(10));
    const double before = m.fake.clock.now;
    m.fake.clock.At(before + 3, [&] {
      if (outside) {
        m.console.ended = true;
      } else {
        m.Line().carrier = false;
      }
    });
    // Keys typed during the linger answer nothing and do not keep the line up.
    m.fake.clock.At(before + 1, [&] { m.Line().Type("y\r"); });
    EXPECT_EQ(EndTheVisit(m, End::kRefusal), kExitNormal);
    EXPECT_GE(m.fake.clock.now - before, 3);
    EXPECT_LT(m.fake.clock.now - before, 4.5);
    EXPECT_TRUE(m.Line().incoming.empty());
  }
  // The hold after a quit on standard I/O ends as soon as the caller hangs up.
  Machine m;
  StartOptions options = Lingering(10);
  options.stdio = true;
  StartFrom(m.fake, m.door, ShortStart(), options);
  const double before = m.fake.clock.now;
  m.fake.clock.At(before + 0.02, [&] { m.Line().carrier = false; });
  EXPECT_EQ(EndTheVisit(m, End::kQuit), kExitNormal);
  EXPECT_GE(m.fake.clock.now - before, 0.02 - 1e-9);
  EXPECT_LT(m.fake.clock.now - before, 0.04);
}

// The refusal of a second game today leaves through CloseDoor as one nobody answered.
TEST(DoorLastWords, TheRefusalOfASecondVisitLingers) {
  Visit visit;
  WriteRemoteSetup(visit.machine.dir);
  // The caller's entry carries today's date, taken from the same fake clock, and that is what
  // makes this visit the second of the day.
  visit.machine.dir.Write("ZQ-3.SCO", "\"BEST\",900\r\n\"John Doe\",100,\"" +
                                          visit.machine.clock.DateText() + "\"\r\n");
  StartOptions options = Arg("ZQ-3.CFG");
  options.lingerSeconds = 2;
  visit.door.StartSession(options);
  const double before = visit.machine.clock.now;
  EXPECT_EQ(ExitStatusOf([&] {
              // Each step returns the next one to run, and a step without a function would end the
              // loop. Here the refusal leaves from inside a step, through CloseDoor.
              for (Next next{LoadScoreFile}; next.run != nullptr;) next = next.run(visit.game);
            }),
            kExitNormal);
  const std::string& sent = visit.machine.Line().sent;
  EXPECT_NE(sent.find("already played"), std::string::npos) << sent;
  EXPECT_NE(sent.find("Closing Door"), std::string::npos);
  EXPECT_GE(visit.machine.clock.now - before, 2);
  EXPECT_LT(visit.machine.clock.now - before, 3.5);
}

TEST(DoorLastWords, WhichLineTheCommandLineNames) {
  struct Case {
    const char* name;
    std::string lineType;  // DOOR32.SYS comm type
    std::string handle;
    TelnetMode telnet;
    std::string connect;
    bool stdio;
    std::string opened;
  } const cases[] = {
      {"telnet socket", "2", "7", TelnetMode::kAuto, "", false, "fd 7 telnet"},
      {"telnet socket, --telnet=off", "2", "7", TelnetMode::kOff, "", false, "fd 7"},
      {"plain socket, --telnet", "1", "7", TelnetMode::kOn, "", false, "fd 7 telnet"},
      {"--connect", "2", "-1", TelnetMode::kAuto, "127.0.0.1", false, "connect 127.0.0.1 2323"},
      {"--connect --telnet", "2", "-1", TelnetMode::kOn, "::1", false, "connect ::1 2323 telnet"},
      // A local logon in the drop file still plays on the connection.
      {"--connect, comm type 0", "0", "0", TelnetMode::kAuto, "localhost", false,
       "connect localhost 2323"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeMachine machine;
    // Marks descriptor 7 as open for the fake opener, matching the handle that the socket cases
    // name.
    machine.opener.openDescriptors = {7};
    Door door(machine.Machine());
    machine.dir.Write("ZQ-3.CFG", ConfigFile{.dropPath = "DOOR32.SYS", .bulletins = {}}.Text());
    machine.dir.Write("DOOR32.SYS", Door32Sys{.lineType = c.lineType,
                                              .handle = c.handle,
                                              .rate = "19200",
                                              .software = "BBS",
                                              .userNumber = "1",
                                              .name = "Joe Caller",
                                              .alias = "joe",
                                              .security = "10",
                                              .minutes = "60",
                                              .emulation = "1",
                                              .node = "1",
                                              .end = "\r\n"}
                                        .Text());
    StartOptions options = Arg("ZQ-3.CFG");
    options.dropFile = "DOOR32.SYS";
    options.telnet = c.telnet;
    options.connectHost = c.connect;
    // The port goes with a host only; the socket cases leave both empty.
    options.connectPort = c.connect.empty() ? "" : "2323";
    door.StartSession(options);
    // One entry means one attempt: a connection is not opened in addition to the drop file's
    // handle.
    EXPECT_EQ(machine.opener.openTexts, std::vector<std::string>{c.opened});
    // Comm type 0 alone would mean a local game; with a connection named, the session must still
    // be a remote one.
    EXPECT_FALSE(door.Session().localMode);
  }
}

TEST(DoorLastWords, AutoTakesTheKindTheClientNames) {
  using State = TerminalTypeAnswer::State;
  struct Case {
    const char* name;
    bool canAsk;
    TerminalTypeAnswer answer;
    TerminalKind kind;
    double mostWait;
  } const cases[] = {
      {"xterm", true, {State::kNamed, "XTERM-256COLOR"}, TerminalKind::kUtf8, 0},
      {"SyncTERM", true, {State::kNamed, "SyncTERM"}, TerminalKind::kBbs, 0},
      {"refused", true, {State::kRefused, ""}, TerminalKind::kBbs, 0},
      // A client that never answers: a second, then clears that every terminal takes.
      {"silent", true, {State::kWaiting, ""}, TerminalKind::kAnsi, 1.01},
      // No question off a telnet line: the host's word, here a host that says nothing.
      {"not a telnet line", false, {}, TerminalKind::kAnsi, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeMachine machine;
    Door door(machine.Machine());
    machine.Line().canAskTerminalType = c.canAsk;
    machine.Line().terminalType = c.answer;
    // Typed before the door looks: kept for the first read.
    machine.Line().Type("2\r");
    StartOptions options = Arg("ZQ-3.CFG");
    options.terminal = std::nullopt;
    const double before = machine.clock.now;
    StartFrom(machine, door, ShortStart(), options);
    EXPECT_EQ(door.Line().Kind(), c.kind);
    EXPECT_LE(machine.clock.now - before, c.mostWait);
    if (c.mostWait > 0) {
      EXPECT_GE(machine.clock.now - before, 1);
    }
    EXPECT_EQ(door.ReadCallerLine(), "2");
  }
}

}  // namespace
}  // namespace zq::test
