/*
 * Lays out the pieces of a score listing; PlayerLine pads what ScoreText returns, so separators
 * count towards a total's width.
 */
#include "scores/score_lines.h"

#include "text/glyphs.h"
#include "text/text_helpers.h"

namespace zq {

std::string ScoreText(double total) {
  return InsertCommas(NumberText(total));
}

std::string PlayerLine(const PlayerRecord& row) {
  return Blanks(9) + PadRight(row.playerName, 20) + Blanks(5) +
         PadRight(ScoreText(row.totalScore), 20) + PadRight(row.lastPlayed, 8);
}

std::string RuleText() {
  return Run(glyph::kDoubleHorizontal, 70);
}

}  // namespace zq
