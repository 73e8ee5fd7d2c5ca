// The screens of the menu, the mission choice and the mission.
#pragma once

#include <string_view>

#include "game/game.h"

namespace zq {

// Main menu and quit confirmation.
Next MainMenu(Game& game);
Next QuitConfirmation(Game& game);

// Mission catalogue and the run's target list.
void ResetTargets(Game& game);
bool IsTargetAvailable(const Game& game, std::string_view targetKey);
void StrikeTarget(Game& game, std::string_view targetName);
bool AllTargetsStruck(const Game& game);

// Mission selection, flight deck, mission sequence, debriefing.
Next MissionSelection(Game& game);
Next DrawFlightDeck(Game& game);
Next FlyMission(Game& game);
Next DebriefMission(Game& game);

// A whole number from 1 to n; the generator is reseeded from the clock's MMSS first.
int RollDie(Game& game, int n);

}  // namespace zq
