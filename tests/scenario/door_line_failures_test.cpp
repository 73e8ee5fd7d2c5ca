// Where a failure of the caller's line is reported. The line and its opener fail with no
// location, as the real ones do; the door gives the failure the operation it was in:
// opening (30), connecting (33), or sending to the caller (31) for everything that writes
// to the line, a read among them.
#include <gtest/gtest.h>

#include <functional>

#include "tests/scenario/door_scenario.h"
#include "tests/support/runtime_failure.h"

namespace zq::test {
namespace {

enum class Route { kPort, kDescriptor, kStandardIo, kConnect };

// The start files and command line of a session whose line comes by `route`.
StartOptions StartBy(Route route, FakeMachine& machine) {
  StartOptions options = Arg("ZQ-3.CFG");
  if (route == Route::kDescriptor) {
    machine.opener.openDescriptors = {7};
    machine.dir.Write("ZQ-3.CFG", ConfigFile{.dropPath = "DOOR32.SYS", .bulletins = {}}.Text());
    machine.dir.Write("DOOR32.SYS", Door32Sys{.lineType = "2", .handle = "7"}.Text());
    options.dropFile = "DOOR32.SYS";
    return options;
  }
  ShortStart().WriteInto(machine.dir);
  options.stdio = route == Route::kStandardIo;
  if (route == Route::kConnect) {
    options.connectHost = "127.0.0.1";
    options.connectPort = "2323";
  }
  return options;
}

TEST(DoorLineFailures, AnOpenThatFailsIsReportedAtTheOpenOrTheConnection) {
  struct Case {
    const char* name;
    Route route;
    int number;
    const char* opened;
    int location;
  } const cases[] = {
      {"the drop file's port", Route::kPort, kCommPortError, "COM1:2400,N,8,1,CS,DS,CD",
       kAtOpenCallerLine},
      {"a port text the line refuses", Route::kPort, kBadFileName, "COM1:2400,N,8,1,CS,DS,CD",
       kAtOpenCallerLine},
      {"an inherited descriptor", Route::kDescriptor, kCommPortError, "fd 7 telnet",
       kAtOpenCallerLine},
      {"standard input and output", Route::kStandardIo, kCommPortError, "stdio", kAtOpenCallerLine},
      {"--connect, nobody listening", Route::kConnect, kCommPortError, "connect 127.0.0.1 2323",
       kAtConnectCallerLine},
      {"--connect, an address elsewhere", Route::kConnect, kBadFileName, "connect 127.0.0.1 2323",
       kAtConnectCallerLine},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeMachine machine;
    Door door(machine.Machine());
    const StartOptions options = StartBy(c.route, machine);
    machine.opener.failure = RuntimeFailure{c.number, kNoLocation};
    EXPECT_RUNTIME_FAILURE(door.StartSession(options), c.number, c.location);
    EXPECT_EQ(machine.opener.openTexts, std::vector<std::string>{c.opened});
    EXPECT_FALSE(door.LineOpen());
  }
}

// SIGHUP or SIGTERM while the door waits for the BBS's port: the connection is given up,
// and the visit ends as a lost carrier does, with nothing logged.
TEST(DoorLineFailures, AConnectionGivenUpAtASignalIsALostCarrier) {
  for (const bool signalled : {true, false}) {
    SCOPED_TRACE(signalled ? "SIGTERM" : "nobody listening");
    FakeMachine machine;
    EndingConsole console;
    Door door(
        {machine.screen, console, machine.clock, machine.random, machine.files, machine.opener});
    const StartOptions options = StartBy(Route::kConnect, machine);
    machine.opener.failure = RuntimeFailure{kCommPortError, kNoLocation};
    console.ended = signalled;
    EXPECT_EQ(RunAsTheRunLoop(door, [&] { door.StartSession(options); }),
              signalled ? kExitNormal : kExitErrorTrap);
    EXPECT_EQ(machine.dir.Exists("DPERR.LOG"), !signalled);
  }
}

TEST(DoorLineFailures, EveryWriteToAnOpenLineThatFailsIsAFailedSend) {
  struct Case {
    const char* name;
    // Sets the line to fail and meets it; the session is started unless `atStart`.
    std::function<void(FakeMachine&, Door&)> fail;
    bool atStart = false;
  } const cases[] = {
      {"the question for the terminal type",
       [](FakeMachine& machine, Door& door) {
         machine.Line().canAskTerminalType = true;
         machine.Line().failSends = true;
         StartOptions options = Arg("ZQ-3.CFG");
         options.terminal = std::nullopt;
         door.StartSession(options);
       },
       true},
      {"a send",
       [](FakeMachine& machine, Door& door) {
         machine.Line().failSends = true;
         door.SendToCaller("x");
       }},
      {"a flush",
       [](FakeMachine& machine, Door& door) {
         door.SendToCaller("x");
         machine.Line().failFlushes = true;
         door.FlushOutput();
       }},
      {"the flush of the line handed back",
       [](FakeMachine& machine, Door& door) {
         door.SendToCaller("x");
         machine.Line().failFlushes = true;
         door.ReleaseLine();
       }},
      // A telnet line answers the client's negotiation as it reads.
      {"a read for the caller's answer",
       [](FakeMachine& machine, Door& door) {
         machine.Line().failReads = true;
         door.ReadCallerLine();
       }},
      {"a read while the line lingers",
       [](FakeMachine& machine, Door& door) {
         door.Session().options.lingerSeconds = 5;
         machine.Line().failReads = true;
         door.ReleaseLine(Parting::kUnanswered);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeMachine machine;
    Door door(machine.Machine());
    ShortStart().WriteInto(machine.dir);
    if (!c.atStart) door.StartSession(Arg("ZQ-3.CFG"));
    EXPECT_RUNTIME_FAILURE(c.fail(machine, door), kCommPortError, kAtSendToCaller);
  }
}

}  // namespace
}  // namespace zq::test
