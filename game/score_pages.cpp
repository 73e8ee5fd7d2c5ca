// The score page, from the main menu and at the end of a game, and the end-of-game
// question that leads to the bulletins.
#include <string>

#include "game/screens.h"
#include "scores/score_lines.h"
#include "text/glyphs.h"
#include "text/text_helpers.h"

namespace zq {

namespace {

void DrawScoreTable(Game& game) {
  Door& door = game.door;
  const ScoreTable& table = game.scores;
  door.ClearScreen();
  door.Position(Positioning::kEscapePrefix, 1, 1);
  door.ShowInColour(CentreText("Korvanth Scores"), Colour::kBrightWhite);
  door.EndLine();
  door.ShowInColour(CentreText("Last Month's Korvanth High Scorer"), Colour::kLightGreen);
  door.EndLine();
  door.ShowInColour(CentreText(table.lastMonthName + " with " + ScoreText(table.lastMonthScore)),
                    Colour::kLightBlue);
  door.EndLine();
  door.Position(Positioning::kPlain, 4, 5);
  door.ShowInColour(RuleText(), Colour::kRed);
  door.EndLine();
  door.Position(Positioning::kPlain, 5, 10);
  door.ShowInColour("Player Name              Score               Last Played", Colour::kLightBlue);
  door.EndLine();
  door.Position(Positioning::kPlain, 6, 5);
  door.ShowInColour(RuleText(), Colour::kRed);
  door.EndLine();
  // A table longer than the screen is paged by the door's line counting.
  for (const PlayerRecord& row : table.rows) {
    door.ShowInColour(PlayerLine(row), Colour::kBrightWhite);
    door.EndLine();
  }
  door.Position(Positioning::kPlain, 20, 1);
  door.WaitForEnter();
}

}  // namespace

Next ShowScores(Game& game) {
  DrawScoreTable(game);
  return {MainMenu};
}

Next GameCompleteQuestion(Game& game) {
  Door& door = game.door;
  door.ClearScreen();
  for (;;) {
    door.Position(Positioning::kPlain, 12, 15);
    door.ShowInColour("Game complete.  Do you wish to see the scores (Y/N)? ",
                      Colour::kBrightWhite);
    const std::string answer = Capitals(door.ReadCallerLine());
    if (answer == "Y") {
      DrawScoreTable(game);
      return {WriteScoreBulletins};
    }
    if (answer == "N") return {WriteScoreBulletins};
    door.SoundBell();
    // Wipe the wrong answer behind the question.
    door.Position(Positioning::kEscapePrefix, 12, 68);
    door.EmitLine(Blanks(11), Ending::kNone);
  }
}

}  // namespace zq
