// Starting a door session on the fakes: a LOCAL start, or a remote caller from a
// configuration file and a DOOR.SYS written into the machine's temporary directory.
#pragma once

#include "game/game.h"
#include "tests/support/fakes.h"
#include "tests/support/start_files.h"

namespace zq::test {

// The configuration file of a visit: sysop Sam, DOOR.SYS, the bulletins ZQ3BULL.SCR and
// ZQ3BULL.BBS.
inline ConfigFile VisitConfig() {
  return {.sysopFirst = "Sam", .bulletins = {"ZQ3BULL.SCR", "ZQ3BULL.BBS", ""}};
}

// Writes the visit's ZQ-3.CFG and this DOOR.SYS into dir. The DOOR.SYS left as it is
// holds John Doe on COM1: at 2400 with 60 minutes and no page prompts.
void WriteRemoteSetup(const TempDir& dir, const DoorSys& drop = {});

void StartLocal(Door& door);
// Writes the set-up files into the machine's directory and starts from "ZQ-3.CFG".
void StartRemote(FakeMachine& machine, Door& door, const DoorSys& drop = {});
// Writes these start files into the machine's directory and starts the door by `options`
// (from "ZQ-3.CFG" unless they say otherwise); what start-up sent is forgotten.
void StartFrom(FakeMachine& machine, Door& door, const StartFiles& files,
               const StartOptions& options = {.argument = "ZQ-3.CFG"});

// A machine, a door and a game on it, not yet started.
struct Visit {
  FakeMachine machine;
  Door door{machine.Machine()};
  Game game{door};
};

}  // namespace zq::test
