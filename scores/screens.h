// The screens of the score file, the player record, the listings, the title and the
// instructions, the bulletins and the return to the BBS.
#pragma once

#include "game/game.h"

namespace zq {

Next TitleScreen(Game& game);
Next ShowInstructions(Game& game);  // back to MainMenu
Next LoadScoreFile(Game& game);     // on to CheckPlayer
Next CheckPlayer(Game& game);       // on to MainMenu, or CloseDoor for a second game today
Next ShowScores(Game& game);        // back to MainMenu
Next FinishGame(Game& game);        // saves the visit, on to GameCompleteQuestion
Next GameCompleteQuestion(Game& game);
Next WriteScoreBulletins(Game& game);
Next ReturnToBbs(Game& game);  // ends in CloseDoor

}  // namespace zq
