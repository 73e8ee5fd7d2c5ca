// The score file's format: a header line with last month's best and one line per
// player, quoted texts and plain numbers separated by commas, each line ended CR LF; and
// how a finished game's result, saved at once or left pending, goes into the table.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "scores/score_file_locations.h"
#include "scores/score_table.h"

namespace zq {

inline constexpr const char* kScoreFileName = "ZQ-3.SCO";
// Beside it, the results of games whose save found the score file locked or the disk
// full: one row a line, as the score file writes rows, taken in by the next save.
inline constexpr const char* kPendingFileName = "ZQ-3.PND";

// The table held by the file's bytes. A file that ends inside the header or a row fails
// with read past end (62), a total that is not a number with 13; both at `location`.
ScoreTable ParseScoreFile(std::string_view bytes, int location);

// Rows alone, as the pending file holds them; failures as ParseScoreFile's.
std::vector<PlayerRecord> ParseScoreRows(std::string_view bytes, int location);

// One row as a line of the file, ended CR LF.
std::string ScoreRowText(const PlayerRecord& row);

// The file's bytes for a table. A double quote inside a text is written as the stored
// form of StoredPlayerName, so the file always stays readable.
std::string ScoreFileText(const ScoreTable& table);

// One finished game's result (its points as the total) applied as its save applies it:
// the month starts over when the table is of another month, then the points go to the
// player's row, or a new one, dated with the game's day unless it holds a later one.
void TakeInResult(ScoreTable& table, const PlayerRecord& result);

// Pending results, oldest first, each as its own save would have applied it, the table
// sorted after each. One of a month that the table has already left behind belongs to a
// month that is over: its row would have gone at the start-over, so it counts in none
// that is kept. The time grows with the number of rows and results, not their product.
// `checkpoint`, when given, is called every kCheckpointResults results, so that a long
// take-in can be ended from outside (it throws to end it).
void TakeInPending(ScoreTable& table, std::vector<PlayerRecord> pending,
                   const std::function<void()>& checkpoint = {});
inline constexpr std::size_t kCheckpointResults = 4096;

// Descending order of total; rows with equal totals keep their order.
void SortScoreTable(ScoreTable& table);

// A name as the score file can carry it: every double quote, which would end the
// quoted text early, becomes the cp437 quotation mark 174.
std::string StoredPlayerName(std::string_view name);

}  // namespace zq
