#include "game/game.h"

namespace zq {

int RunGame(Door& door, const StartOptions& options, Next first) {
  try {
    try {
      door.StartSession(options);
      Game game(door);
      for (Next next = first; next.run != nullptr;) next = next.run(game);
      // Every screen leaves through an exit; a screen that returned nothing is a fault.
      door.CloseDoor();
    } catch (const RuntimeFailure& failure) {
      door.ErrorTrap(failure.number, failure.location);
    }
  } catch (const SessionEnd& end) {
    return end.status;
  }
}

}  // namespace zq
