// The one save of a visit. Other nodes of the BBS may have saved games since this visit
// loaded the file, so the save re-reads the file under its exclusive lock and applies
// only this visit's change to what it finds there: first the results that other saves
// had to leave pending, then this one.
//
// The visit's result is written ahead: appended to the pending file, and on disk, before
// the save begins. Whatever then stops the save (a failure of any kind, a kill, a power
// cut) leaves it either taken in or still pending for the next save, never lost and never
// counted twice: the save that takes it in takes it out of the pending file in the same
// step. Only where the result could be neither appended nor saved is the game lost, and
// the sysop is told so.
#include <algorithm>
#include <string>
#include <vector>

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

// Keeps the result for the next save, in one appended line; false when not even that fits.
bool KeepPending(Files& files, const std::string& line) {
  try {
    files.Append(kPendingFileName, line, kAtSaveScoreFile);
    return true;
  } catch (const RuntimeFailure&) {
    return false;
  }
}

// Takes the visit's own line out of the pending results, where another save has not taken
// it in already; true when it was there. Lines alike in every field are one result each
// whichever of them is this visit's.
bool TakeOutOwnLine(std::vector<PlayerRecord>& pending, const PlayerRecord& own) {
  const auto found = std::find(pending.rbegin(), pending.rend(), own);
  if (found == pending.rend()) return false;
  pending.erase(std::next(found).base());
  return true;
}

// The line for the sysop's error log when the game could not be kept anywhere: the row
// as the pending file would have held it, so that it can be put there by hand.
void LogLostGame(Door& door, const std::string& line) {
  const DoorSession& s = door.Session();
  const Door::ScreenMachine machine = door.Machine();
  const std::string row = line.substr(0, line.find('\r'));
  try {
    machine.files.Append("DPERR.LOG",
                         s.gameTitle + " GAME NOT KEPT " + row + " on " + machine.clock.DateText() +
                             " at " + machine.clock.TimeText() + "\r\n",
                         kAtAppendErrorLog);
  } catch (const RuntimeFailure&) {
    // The disk that took neither the save nor the pending line: the error trap says that
    // DPERR.LOG could not be written, and the sysop's line on standard error names the row.
  }
}

}  // namespace

Next FinishGame(Game& game) {
  Door& door = game.door;
  door.ClearScreen();
  const std::string name = StoredPlayerName(door.Session().callerName);
  const PlayerRecord result{name, VisitPoints(game, name), door.Machine().clock.DateText()};
  const std::string line = ScoreRowText(result);
  // The line as the save reads it back among the pending ones.
  const PlayerRecord own = ParseScoreRows(line, kAtSaveScoreFile).front();

  Files& files = door.Machine().files;
  const bool writtenAhead = KeepPending(files, line);
  // A stop asked for during a long take-in ends the save as it ends a wait for the lock;
  // the result stays pending.
  const auto checkpoint = [&door] {
    if (door.EndRequested()) {
      throw RuntimeFailure{kPermissionDenied, kAtSaveScoreFile};
    }
  };
  ScoreTable saved;
  try {
    files.UpdateWithPending(
        kScoreFileName, kPendingFileName,
        [&](const std::string& bytes, const std::string& pending) {
          saved = ParseScoreFile(bytes, kAtSaveScoreFile);
          std::vector<PlayerRecord> others = ParseScoreRows(pending, kAtSaveScoreFile);
          const bool ownHere = !writtenAhead || TakeOutOwnLine(others, own);
          TakeInPending(saved, std::move(others), checkpoint);
          if (ownHere) TakeInResult(saved, result);
          SortScoreTable(saved);
          return ScoreFileText(saved);
        },
        kAtSaveScoreFile);
  } catch (const RuntimeFailure&) {
    // Written ahead, the result waits beside the score file whatever failed. Otherwise it
    // gets one more chance to be kept, now that the save has let go of the files.
    if (!writtenAhead && !KeepPending(files, line)) {
      game.lostResult = line.substr(0, line.find('\r'));
      LogLostGame(door, line);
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
