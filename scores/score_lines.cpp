#include "scores/score_lines.h"

#include "text/text_helpers.h"

namespace zq {

std::string ScoreText(double total) {
  return InsertCommas(NumberText(total));
}

std::string PlayerLine(const PlayerRecord& row) {
  return std::string(9, ' ') + PadRight(row.playerName, 20) + std::string(5, ' ') +
         PadRight(ScoreText(row.totalScore), 20) + PadRight(row.lastPlayed, 8);
}

std::string RuleText() {
  return std::string(70, '\xCD');
}

}  // namespace zq
