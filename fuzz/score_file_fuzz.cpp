// ZQ-3.SCO as it may be found on the disk. A file that loads is sorted and saved, and
// what is saved must load again with the same players: a save must never leave a file
// that the next visit cannot read.
#include <cmath>

#include "fuzz/fuzz_checks.h"
#include "platform/failures.h"
#include "scores/score_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace zq;
  using namespace zq::fuzz;
  ScoreTable table;
  try {
    table = ParseScoreFile(Bytes(data, size), kAtLoadScoreFile);
  } catch (const RuntimeFailure& failure) {
    Require(failure.location == kAtLoadScoreFile, "a load failure names the loader");
    Require(failure.number == kReadPastEnd || failure.number == kTypeMismatch,
            "a load failure is read past end or a type mismatch");
    return 0;
  }

  SortScoreTable(table);
  for (std::size_t i = 1; i < table.rows.size(); ++i) {
    Require(!(table.rows[i - 1].totalScore < table.rows[i].totalScore), "rows sorted by total");
  }

  const std::string saved = ScoreFileText(table);
  ScoreTable again;
  try {
    again = ParseScoreFile(saved, kAtLoadScoreFile);
  } catch (const RuntimeFailure&) {
    Require(false, "a saved score file loads again");
  }
  Require(again.rows.size() == table.rows.size(), "every row saved");
  Require(again.lastMonthName == StoredPlayerName(table.lastMonthName), "last month's name saved");
  for (std::size_t i = 0; i < table.rows.size(); ++i) {
    Require(again.rows[i].playerName == StoredPlayerName(table.rows[i].playerName),
            "a player's name saved");
    Require(again.rows[i].lastPlayed == StoredPlayerName(table.rows[i].lastPlayed),
            "a player's date saved");
  }
  // What was saved once is saved the same way again, for totals a double holds exactly as
  // whole numbers; beyond 2^53 a reading of the digits may round another way each time.
  const auto exact = [](double total) { return std::fabs(total) <= 9007199254740992.0; };
  bool allExact = exact(table.lastMonthScore);
  for (const PlayerRecord& row : table.rows) allExact = allExact && exact(row.totalScore);
  if (allExact) Require(ScoreFileText(again) == saved, "a second save writes the same bytes");
  return 0;
}
