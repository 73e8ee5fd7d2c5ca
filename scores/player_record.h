// Who the caller is in the score table: the month test, the month's start-over and the
// caller's row.
#pragma once

#include <string>
#include <string_view>

#include "scores/score_table.h"

namespace zq {

// The month of a MM-DD-YYYY date: its first two characters.
std::string_view MonthOf(std::string_view date);

// True when row 1 was last played in today's month; never for a table without rows.
// The year plays no part.
bool BelongsToMonth(const ScoreTable& table, std::string_view today);

// The month starts over: row 1, the old month's best, becomes last month's best (an
// empty name and 0 for a table without rows), and every row goes.
void StartMonthOver(ScoreTable& table);

// The number (from 1) of the last row holding exactly this name; 0 when there is none.
int FindPlayerRow(const ScoreTable& table, std::string_view storedName);

}  // namespace zq
