// The one save of a visit. Other nodes of the BBS may have saved games since this visit
// loaded the file, so the save re-reads the file under its exclusive lock and applies
// only this visit's change to what it finds there: first the results that other saves
// had to leave pending, then this one. A save that finds the file locked for too long or
// the disk full leaves its own result pending in turn, so no finished game is lost.
#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "scores/player_record.h"
#include "scores/score_file.h"
#include "scores/screens.h"

namespace zq {

namespace {

// The points this visit has added to the total the caller's row held when it was loaded.
double VisitPoints(const Game& game, std::string_view storedName) {
  const auto& rows = game.scores.rows;
  double loaded = 0;
  if (game.callerRow >= 1 && static_cast<std::size_t>(game.callerRow) <= rows.size() &&
      rows[static_cast<std::size_t>(game.callerRow - 1)].playerName == storedName) {
    loaded = rows[static_cast<std::size_t>(game.callerRow - 1)].totalScore;
  }
  return game.callerTotal - loaded;
}

// A MM-DD-YYYY date as YYYYMMDD, which orders dates; nothing for a text of another form.
std::optional<long> DateKey(std::string_view date) {
  if (date.size() != 10 || date[2] != '-' || date[5] != '-') return std::nullopt;
  long key = 0;
  for (const std::size_t i : {6u, 7u, 8u, 9u, 0u, 1u, 3u, 4u}) {
    if (date[i] < '0' || date[i] > '9') return std::nullopt;
    key = key * 10 + (date[i] - '0');
  }
  return key;
}

bool DayBefore(std::string_view date, std::string_view other) {
  const std::optional<long> a = DateKey(date);
  const std::optional<long> b = DateKey(other);
  return a && b && *a < *b;
}

bool MonthBefore(std::string_view date, std::string_view other) {
  const std::optional<long> a = DateKey(date);
  const std::optional<long> b = DateKey(other);
  return a && b && *a / 100 < *b / 100;
}

// One finished game's result (its points as the total) applied as its save applies it:
// the month starts over when the table is of another month, then the points go to the
// player's row, or a new one, dated with the game's day unless it holds a later one.
void ApplyResult(ScoreTable& table, const PlayerRecord& result) {
  if (!BelongsToMonth(table, result.lastPlayed)) StartMonthOver(table);
  const int row = FindPlayerRow(table, result.playerName);
  if (row == 0) {
    table.rows.push_back(result);
    return;
  }
  PlayerRecord& record = table.rows[static_cast<std::size_t>(row - 1)];
  record.totalScore += result.totalScore;
  if (!DayBefore(result.lastPlayed, record.lastPlayed)) record.lastPlayed = result.lastPlayed;
}

// The pending results, oldest first, each as its own save would have applied it. One of
// a month that the table has already left behind belongs to a month that is over: its row
// would have gone at the start-over, so it counts in none that is kept.
void ApplyPending(ScoreTable& table, std::vector<PlayerRecord> pending) {
  std::stable_sort(pending.begin(), pending.end(), [](const auto& a, const auto& b) {
    return DateKey(a.lastPlayed).value_or(0) < DateKey(b.lastPlayed).value_or(0);
  });
  for (const PlayerRecord& result : pending) {
    if (!table.rows.empty() && MonthBefore(result.lastPlayed, table.rows.front().lastPlayed)) {
      continue;
    }
    ApplyResult(table, result);
  }
}

// Keeps the result for the next save, in one appended line.
void KeepPending(Files& files, const PlayerRecord& result) {
  try {
    files.Append(kPendingFileName, ScoreRowText(result), kAtSaveScoreFile);
  } catch (const RuntimeFailure&) {
    // Not even one line fits: the failure of the save itself is the one to report.
  }
}

}  // namespace

Next FinishGame(Game& game) {
  Door& door = game.door;
  door.ClearScreen();
  const std::string name = StoredPlayerName(door.Session().callerName);
  const PlayerRecord result{name, VisitPoints(game, name), door.Machine().clock.DateText()};

  Files& files = door.Machine().files;
  ScoreTable saved;
  try {
    files.UpdateWithPending(
        kScoreFileName, kPendingFileName,
        [&](const std::string& bytes, const std::string& pending) {
          saved = ParseScoreFile(bytes, kAtSaveScoreFile);
          ApplyPending(saved, ParseScoreRows(pending, kAtSaveScoreFile));
          ApplyResult(saved, result);
          SortScoreTable(saved);
          return ScoreFileText(saved);
        },
        kAtSaveScoreFile);
  } catch (const RuntimeFailure& failure) {
    // Locked elsewhere for too long (or the wait ended by a stop), or no room for the new
    // file: the result waits beside the score file. A damaged file is left to the sysop.
    if (failure.number == kPermissionDenied || failure.number == kDiskFull) {
      KeepPending(files, result);
    }
    throw;
  }

  // The pages and bulletins that follow show the table as it now stands on disk.
  game.scores = std::move(saved);
  game.callerRow = FindPlayerRow(game.scores, name);
  game.callerTotal = game.scores.rows.at(static_cast<std::size_t>(game.callerRow - 1)).totalScore;
  return {GameCompleteQuestion};
}

}  // namespace zq
