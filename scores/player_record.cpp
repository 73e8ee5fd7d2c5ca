/*
 * Matches players and months against the score table. Row 1 stands for the table's month and its
 * best score, so the table must be sorted before StartMonthOver.
 */
#include "scores/player_record.h"

namespace zq {

std::string_view MonthOf(std::string_view date) {
  return date.substr(0, 2);
}

bool BelongsToMonth(const ScoreTable& table, std::string_view today) {
  return !table.rows.empty() && MonthOf(table.rows.front().lastPlayed) == MonthOf(today);
}

void StartMonthOver(ScoreTable& table) {
  if (table.rows.empty()) {
    table.lastMonthName.clear();
    table.lastMonthScore = 0;
    return;
  }
  // Copied before clear() destroys row 1.
  table.lastMonthName = table.rows.front().playerName;
  table.lastMonthScore = table.rows.front().totalScore;
  table.rows.clear();
}

int FindPlayerRow(const ScoreTable& table, std::string_view storedName) {
  // Counting down from size() makes i the row number itself.
  for (std::size_t i = table.rows.size(); i > 0; --i) {
    if (table.rows[i - 1].playerName == storedName) return static_cast<int>(i);
  }
  return 0;
}

}  // namespace zq
