// The score file loaded at the start of a visit and the caller's place in it: a known
// player goes to the menu, a new row gets the greeting, a second game today is refused.
#include <optional>
#include <string>

#include "game/screens.h"
#include "scores/player_record.h"
#include "scores/score_file.h"
#include "text/text_helpers.h"

namespace zq {

namespace {

constexpr std::size_t kConfigLineRoom = 10;
// As long as a path may be (the system's PATH_MAX, its NUL included): a line cut there
// still names no file, so the cut never makes a bulletin name another file.
constexpr std::size_t kMostConfigLineBytes = 4096;

void ShowPlainLine(Door& door, std::string_view text) {
  door.EmitLine(text);
}

// The bulletin writer needs lines 7 and 8; only the first ten lines have room.
void ReadConfigLines(Game& game) {
  game.configLines.fill(std::string());
  const DoorSession& session = game.door.Session();
  if (session.localMode) return;
  const std::vector<std::string> lines = game.door.Machine().files.ReadLines(
      session.commandArgument, kAtReadConfigLines, kConfigLineRoom, kMostConfigLineBytes);
  for (std::size_t i = 0; i < lines.size(); ++i) game.configLines[i + 1] = lines[i];
}

Next AddNewPlayer(Game& game) {
  Door& door = game.door;
  const std::string today = door.Machine().clock.DateText();
  if (!BelongsToMonth(game.scores, today)) StartMonthOver(game.scores);
  game.callerTotal = 0;
  game.scores.rows.push_back({StoredPlayerName(door.Session().callerName), 0, today});
  game.callerRow = static_cast<int>(game.scores.rows.size());

  // The screen was cleared by the title page just before the score file was loaded.
  door.Position(Positioning::kPlain, 9, 11);
  door.ShowInColour("Since your total score was zero, one of two things has", Colour::kLightBlue);
  door.EndLine();
  ShowPlainLine(door,
                std::string(10, ' ') + "happened.  A new month has started, or this is your first");
  ShowPlainLine(door,
                std::string(10, ' ') + "time playing.  Either way, good luck playing Korvanth!");
  door.Position(Positioning::kPlain, 22, 1);
  door.WaitForEnter();
  return {MainMenu};
}

Next AlreadyPlayedToday(Game& game) {
  Door& door = game.door;
  game.refusedToday = true;
  door.ClearScreen();
  door.Position(Positioning::kEscapePrefix, 11, 1);
  door.ShowInColour(CentreText("You have already played " + door.Session().gameTitle + " today!"),
                    Colour::kBrightWhite);
  door.EndLine();
  ShowPlainLine(door, " ");
  door.ShowInColour(CentreText("See you again tomorrow!"), Colour::kLightGreen);
  door.EndLine();
  // Nobody answers the refusal: the line stays up a while so that it is read.
  door.CloseDoor(Parting::kUnanswered);
}

}  // namespace

void CheckResultCanBeKept(Game& game) {
  Files& files = game.door.Machine().files;
  if (const std::optional<Files::Unwritable> refused =
          files.CheckAllWritable({kScoreFileName, kPendingFileName}, true)) {
    game.unkeptBecause = refused->Text("game");
    throw RuntimeFailure{kPermissionDenied, kAtLoadScoreFile};
  }
}

Next LoadScoreFile(Game& game) {
  Door& door = game.door;
  const std::string today = door.Machine().clock.DateText();
  // Read whole, however many players the month has. The games whose saves were left
  // pending count as the next save will count them: shown on the score page, and a
  // caller whose game is among them has played today.
  const Files::WithPending read =
      door.Machine().files.ReadWithPending(kScoreFileName, kPendingFileName, kAtLoadScoreFile);
  game.scores = ParseScoreFile(read.bytes, kAtLoadScoreFile);
  // A stop asked for during a long take-in ends the load as it ends a wait for the lock.
  TakeInPending(game.scores, ParseScoreRows(read.pending, kAtLoadScoreFile), [&door] {
    if (door.EndRequested()) throw RuntimeFailure{kPermissionDenied, kAtLoadScoreFile};
  });
  game.callerFound = false;
  game.callerRow = 0;
  if (BelongsToMonth(game.scores, today)) {
    const int row = FindPlayerRow(game.scores, StoredPlayerName(door.Session().callerName));
    if (row > 0) {
      game.callerRow = row;
      game.callerFound = true;
    }
  } else if (!game.scores.rows.empty()) {
    // A file of an earlier month: its leader is last month's best, nobody is matched.
    game.scores.lastMonthName = game.scores.rows.front().playerName;
    game.scores.lastMonthScore = game.scores.rows.front().totalScore;
  }
  ReadConfigLines(game);
  return {CheckPlayer};
}

Next CheckPlayer(Game& game) {
  if (!game.callerFound) return {AddNewPlayer};
  const PlayerRecord& row = game.scores.rows.at(static_cast<std::size_t>(game.callerRow - 1));
  if (row.lastPlayed == game.door.Machine().clock.DateText()) return {AlreadyPlayedToday};
  game.callerTotal = row.totalScore;
  return {MainMenu};
}

}  // namespace zq
