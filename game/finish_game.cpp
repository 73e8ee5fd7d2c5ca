// The one save of a visit. Other nodes of the BBS may have saved games since this visit
// loaded the file, so the save re-reads the file under its exclusive lock and applies
// only this visit's change to what it finds there: first the results that other saves
// had to leave pending, then this one. A save that finds the file locked for too long or
// the disk full leaves its own result pending in turn, so no finished game is lost.
#include <string>

#include "game/screens.h"
#include "scores/player_record.h"
#include "scores/score_file.h"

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
          TakeInPending(saved, ParseScoreRows(pending, kAtSaveScoreFile));
          TakeInResult(saved, result);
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

  game.saved = true;
  // The pages and bulletins that follow show the table as it now stands on disk.
  game.scores = std::move(saved);
  game.callerRow = FindPlayerRow(game.scores, name);
  game.callerTotal = game.scores.rows.at(static_cast<std::size_t>(game.callerRow - 1)).totalScore;
  return {GameCompleteQuestion};
}

}  // namespace zq
