// A door on the fake machine, with the files of a start written into its directory:
// the pieces the door's scenario tests share.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "game/game.h"
#include "tests/support/caller_bytes.h"
#include "tests/support/exit_status.h"
#include "tests/support/fakes.h"
#include "tests/support/sessions.h"
#include "tests/support/start_files.h"

namespace zq::test {

// A command line of one argument.
inline StartOptions Arg(std::string argument) {
  StartOptions options;
  options.argument = std::move(argument);
  return options;
}

// The caller of the door's scenarios: Joe Caller on COM1: at 2400 with 46 minutes left and a
// screen of 24 lines.
inline DoorSys ScenarioDrop() {
  return {.name = "Joe Caller", .minutes = "46", .screenLength = "24"};
}

// The start of a case on a machine of its own: a configuration file without the bulletins'
// lines, naming DOOR.SYS, and this DOOR.SYS.
inline StartFiles ShortStart(const DoorSys& drop = ScenarioDrop(),
                             const std::string& bbsName = "Test BBS") {
  return {.config = {.bbsName = bbsName, .bulletins = {}}, .drop = drop};
}

// The start of the fixture's remote sessions: the bulletins in C:\BBS and the scenario's
// caller.
inline StartFiles ScenarioStart() {
  return {.config = {.bulletins = {"C:\\BBS\\ZQ3.SCR", "C:\\BBS\\ZQ3.BBS", ""}},
          .drop = ScenarioDrop()};
}

// A remote start on COM2:; what start-up sent is forgotten.
inline void StartOnCom2(FakeMachine& machine, Door& door) {
  DoorSys drop = ScenarioDrop();
  drop.port = "COM2:";
  StartFrom(machine, door, ShortStart(drop));
}

// A console that can be told the program was asked to end from outside (SIGHUP, SIGTERM).
class EndingConsole : public ScriptedConsole {
 public:
  bool EndRequested() override { return ended; }
  bool ended = false;
};

// Runs `body` as the run loop does: a failure goes to the error trap. The exit status.
inline int RunAsTheRunLoop(Door& door, const std::function<void()>& body) {
  return ExitStatusOf([&] {
    try {
      body();
    } catch (const RuntimeFailure& failure) {
      door.ErrorTrap(failure.number, failure.location);
    }
  });
}

// The ends of a visit that leave the line up: the caller refused, the caller's own quit,
// the input time-out, the time limit, the sysop's F10 and the error trap.
enum class DoorEnd { kRefusal, kQuit, kTimeOut, kTimeLimit, kForcedReturn, kErrorTrap };

// Brings a started session to this end; returns its exit status.
inline int EndTheVisit(Door& door, FakeMachine& fake, ScriptedConsole& console, DoorEnd end) {
  return RunAsTheRunLoop(door, [&] {
    switch (end) {
      case DoorEnd::kRefusal:
        door.CloseDoor(Parting::kUnanswered);
      case DoorEnd::kQuit:
        door.CloseDoor();
      case DoorEnd::kTimeOut:
        door.ReadCallerLine();
        break;
      case DoorEnd::kTimeLimit:
        fake.clock.now += 2 * 3600;
        door.EmitLine();
        break;
      case DoorEnd::kForcedReturn:
        console.keys.push_back(Key::F10());
        door.EmitLine();
        break;
      case DoorEnd::kErrorTrap:
        throw RuntimeFailure{kFileNotFound, kAtLoadScoreFile};
    }
  });
}

class DoorScenario : public ::testing::Test {
 protected:
  void WriteFiles(const StartFiles& files) { files.WriteInto(machine.dir); }
  // A file-name start; what start-up sent is forgotten.
  void StartWith(const StartFiles& files) { StartFrom(machine, door, files); }
  void StartRemote() { StartWith(ScenarioStart()); }
  void StartLocal() { door.StartSession(Arg("LOCAL")); }

  int Run(const std::function<void()>& body) { return RunAsTheRunLoop(door, body); }

  // A screen row without its trailing blanks.
  std::string Row(int row) const {
    std::string text = machine.screen.RowText(row);
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
  }
  std::string& Sent() { return machine.Line().sent; }
  DoorSession& S() { return door.Session(); }

  FakeMachine machine;
  Door door{machine.Machine()};
};

}  // namespace zq::test
