// Running a visit's screens one after another, as the game's run loop does, up to a chosen
// screen or to the end of the session.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>

#include "game/game.h"

namespace zq::test {

struct ScreenRun {
  bool stopped = false;  // `stopAt` was reached
  int status = -1;       // the exit status when the session ended instead
};

// Runs screens from `first` until one hands over to `stopAt` (which is not run) or an exit
// ends the session; a run-time failure goes through the error trap as in the game.
inline ScreenRun RunScreens(Game& game, Next first, Next::Run stopAt) {
  try {
    try {
      for (Next next = first;; next = next.run(game)) {
        if (next.run == stopAt) return {true, -1};
        if (next.run == nullptr) {
          ADD_FAILURE() << "a screen handed over to nothing";
          return {};
        }
      }
    } catch (const RuntimeFailure& failure) {
      game.door.ErrorTrap(failure.number, failure.location);
    }
  } catch (const SessionEnd& end) {
    return {false, end.status};
  }
  std::abort();
}

}  // namespace zq::test
