// The one save of a visit. Other nodes of the BBS may have saved games since this visit
// loaded the file, so the save re-reads the file under its exclusive lock and applies
// only this visit's change to what it finds there.
#include <string>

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

}  // namespace

Next FinishGame(Game& game) {
  Door& door = game.door;
  door.ClearScreen();
  const std::string today = door.Machine().clock.DateText();
  const std::string name = StoredPlayerName(door.Session().callerName);
  const double points = VisitPoints(game, name);

  ScoreTable saved;
  door.Machine().files.Update(
      kScoreFileName,
      [&](const std::string& bytes) {
        saved = ParseScoreFile(bytes, kAtSaveScoreFile);
        if (!BelongsToMonth(saved, today)) StartMonthOver(saved);
        const int row = FindPlayerRow(saved, name);
        if (row == 0) {
          saved.rows.push_back({name, points, today});
        } else {
          PlayerRecord& record = saved.rows[static_cast<std::size_t>(row - 1)];
          record.totalScore += points;
          record.lastPlayed = today;
        }
        SortScoreTable(saved);
        return ScoreFileText(saved);
      },
      kAtSaveScoreFile);

  game.saved = true;
  // The pages and bulletins that follow show the table as it now stands on disk.
  game.scores = std::move(saved);
  game.callerRow = FindPlayerRow(game.scores, name);
  game.callerTotal = game.scores.rows.at(static_cast<std::size_t>(game.callerRow - 1)).totalScore;
  return {GameCompleteQuestion};
}

}  // namespace zq
