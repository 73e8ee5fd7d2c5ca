// Starting a door session on the fakes: a LOCAL start, or a remote caller from a
// configuration file and a DOOR.SYS written into the machine's temporary directory.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "game/game.h"
#include "tests/support/fakes.h"

namespace zq::test {

// A DOOR.SYS for a caller on COM1: at 2400 with 60 minutes; `changes` replaces lines by
// number (for example {{20, "NG"}}). Line 21, the screen length, is empty: no page prompts.
std::vector<std::string> DoorSysLines(const std::map<int, std::string>& changes = {});

// Writes ZQ-3.CFG, whose line 5 names "DOOR.SYS", and DOOR.SYS with these lines into dir.
void WriteRemoteSetup(const TempDir& dir, const std::vector<std::string>& dropLines);

void StartLocal(Door& door);
// Writes the set-up files into the machine's directory and starts from "ZQ-3.CFG".
void StartRemote(FakeMachine& machine, Door& door, const std::vector<std::string>& dropLines);

// A machine, a door and a game on it, not yet started.
struct Visit {
  FakeMachine machine;
  Door door{machine.Machine()};
  Game game{door};
};

}  // namespace zq::test
