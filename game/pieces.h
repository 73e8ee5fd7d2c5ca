// Coloured pieces of a line and the prompts built from them, shared by the game's pages.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "door/door.h"
#include "text/glyphs.h"

namespace zq {

// One piece of a line: a text shown in colour k of the colour table.
struct Piece {
  std::string_view text;
  int colour;
};

// Shows the pieces one after the other on the current line.
void ShowPieces(Door& door, std::span<const Piece> pieces);

// Shows the prompt's pieces, selects the answer's colour and reads a line; the answer
// comes back in capitals, for comparison only.
std::string AskInCapitals(Door& door, std::span<const Piece> prompt, int answerColour);

}  // namespace zq
