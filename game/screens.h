// Every screen of the game: the title and instructions, the score file's loading and the
// player check, the menu, the mission choice and the mission, the score pages, the save,
// the bulletins and the return to the BBS. A screen draws through the door and returns
// the next one.
#pragma once

#include <string_view>

#include "game/game.h"

namespace zq {

// Title page and instructions.
Next TitleScreen(Game& game);
Next ShowInstructions(Game& game);  // back to MainMenu

// The score file and the player record. Before the title page, a visit whose result
// could not be kept (the score file not replaceable, the pending file not writable) ends
// through the error trap with 70 at the score file's loading.
void CheckResultCanBeKept(Game& game);
Next LoadScoreFile(Game& game);  // on to CheckPlayer
Next CheckPlayer(Game& game);    // on to MainMenu, or CloseDoor for a second game today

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

// Score pages, the save and the way back to the BBS.
Next ShowScores(Game& game);  // back to MainMenu
Next FinishGame(Game& game);  // saves the visit, on to GameCompleteQuestion
Next GameCompleteQuestion(Game& game);
Next WriteScoreBulletins(Game& game);
Next ReturnToBbs(Game& game);  // ends in CloseDoor

}  // namespace zq
