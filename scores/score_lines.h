// Pieces shared by the score page and the bulletins.
#pragma once

#include <string>

#include "scores/score_table.h"

namespace zq {

// A total as shown: its digits with thousands separators, 1000000 as 1,000,000.
std::string ScoreText(double total);

// Name from column 10, total from column 35, date from column 55; a name or total of
// more than 20 characters pushes the rest of its line to the right.
std::string PlayerLine(const PlayerRecord& row);

// 70 double horizontal lines.
std::string RuleText();

}  // namespace zq
