// One node's visit on the fakes with its files in a real directory, which other nodes
// (other processes) may share: started from ZQ-3.CFG and DOOR.SYS there as a remote
// caller, so that a finished game also writes the bulletins.
#pragma once

#include <filesystem>
#include <string>

#include "game/screens.h"
#include "tests/support/fakes.h"
#include "tests/support/screen_runs.h"
#include "tests/support/start_files.h"

namespace zq::test {

// ZQ-3.CFG naming DOOR.SYS and the bulletins ZQ3.SCR and ZQ3.BBS, and a DOOR.SYS for a
// caller on COM1: with an hour left; every node sets its own caller's name.
inline void WriteNodeSetup(const TempDir& dir) {
  StartFiles{.drop = {.name = "Anybody"}}.WriteInto(dir);
}

struct GameNode {
  // `files` replaces the directory's own files (a decorator of `posix`, say).
  explicit GameNode(const std::filesystem::path& directory, Files* files = nullptr)
      : posix(directory), door({screen, console, clock, random, files ? *files : posix, opener}) {}

  TextScreen screen;
  ScriptedConsole console;
  FakeClock clock;
  FakeRandom random;
  PosixFiles posix;
  FakeLineOpener opener;
  Door door;
  Game game{door};

  // Starts the visit for this caller and loads the score file, answering a new
  // player's greeting; false when it did not reach the main menu.
  bool Load(const std::string& name) {
    try {
      StartOptions options;
      options.argument = "ZQ-3.CFG";
      door.StartSession(options);
    } catch (...) {
      return false;
    }
    door.Session().callerName = name;
    console.Type("\r");
    return RunScreens(game, {LoadScoreFile}, MainMenu).stopped;
  }
  // Finishes the game with this total: the save, "N" at the end-of-game question and the
  // bulletins, up to the closing page.
  ScreenRun Finish(double total) {
    game.callerTotal = total;
    console.Type("N\r");
    return RunScreens(game, {FinishGame}, ReturnToBbs);
  }
  // Everything the caller has been sent.
  const std::string& Sent() const { return opener.state->sent; }
};

}  // namespace zq::test
