/*
 * Prints coloured prompts through the door and reads the caller's replies.
 */
#include "game/pieces.h"

#include "text/text_helpers.h"

namespace zq {

void ShowPieces(Door& door, std::span<const Piece> pieces) {
  for (const Piece& piece : pieces) door.ShowInColour(piece.text, piece.colour);
}

std::string AskInCapitals(Door& door, std::span<const Piece> prompt, Colour answerColour) {
  ShowPieces(door, prompt);
  // Must follow the pieces, which leave their own last colour selected.
  door.SelectAnswerColour(answerColour);
  return Capitals(door.ReadCallerLine());
}

}  // namespace zq
