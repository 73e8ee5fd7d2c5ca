// Coloured pieces of a line and the prompts built from them, shared by the game's pages.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "door/door.h"
#include "text/colours.h"
#include "text/glyphs.h"

namespace zq {

// One piece of a line: a text shown in a colour of the colour table.
struct Piece {
  std::string_view text;
  Colour colour;
};

// The colours every screen's questions share: the question's text, the keys it offers
// and the caller's answer.
inline constexpr Colour kPromptColour = Colour::kBrightWhite;
inline constexpr Colour kKeyColour = Colour::kLightBlue;
inline constexpr Colour kAnswerColour = Colour::kLightBlue;

// Shows the pieces one after the other on the current line.
void ShowPieces(Door& door, std::span<const Piece> pieces);

// Shows the prompt's pieces, selects the answer's colour and reads a line; the answer
// comes back in capitals, for comparison only.
std::string AskInCapitals(Door& door, std::span<const Piece> prompt, Colour answerColour);

}  // namespace zq
