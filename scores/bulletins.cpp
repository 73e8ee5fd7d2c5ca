// The score bulletins, written after every saved game outside local play, and the
// closing page that names the BBS.
#include "scores/bulletins.h"

#include "game/game.h"
#include "scores/score_file.h"
#include "scores/score_lines.h"
#include "scores/screens.h"
#include "text/text_helpers.h"

namespace zq {

namespace {

constexpr const char* kLineEnd = "\r\n";

std::string BulletinRule() {
  return std::string(5, ' ') + RuleText();
}

// A bulletin is never written over one of the game's own files: lines 7 and 8 are the
// sysop's to edit, and a name there that leads to the score file would lose the table.
// Compared as files, so that another spelling, a case or a symbolic link is no way round.
void RefuseGameFile(Game& game, std::string_view bulletin, int location) {
  const DoorSession& session = game.door.Session();
  Files& files = game.door.Machine().files;
  const std::string_view gameFiles[] = {kScoreFileName,          kPendingFileName, "ZQ-3.CFG",
                                        session.commandArgument, "ZQ-3.TXT",       "DPERR.LOG",
                                        session.dropFilePath};
  for (const std::string_view file : gameFiles) {
    if (!file.empty() && files.SameFile(bulletin, file)) {
      throw RuntimeFailure{kBadFileName, location};
    }
  }
}

}  // namespace

void ReplaceBulletinColours(std::array<std::string, 33>& colourTable) {
  const std::string escape = "\x1b";
  colourTable[9] = escape + "[34;40m";
  colourTable[10] = escape + "[32;40m";
  colourTable[12] = escape + "[31;40m";
  colourTable[15] = escape + "[37;40m";
  colourTable[14] = escape + "[33;40m";
}

std::string ColourBulletin(const ScoreTable& table,
                           const std::array<std::string, 33>& colourTable) {
  const std::string& e9 = colourTable[9];
  const std::string& e10 = colourTable[10];
  const std::string& e12 = colourTable[12];
  const std::string& e15 = colourTable[15];
  std::string text;
  text += kLineEnd;
  text += kLineEnd;
  text += e15 + kLineEnd;
  text += CentreText("Korvanth Top Scorers") + e10 + kLineEnd;
  text += CentreText("Last Month's Korvanth High Scorer") + kLineEnd;
  text +=
      e9 + CentreText(table.lastMonthName + " with " + ScoreText(table.lastMonthScore)) + kLineEnd;
  text += e12 + BulletinRule() + kLineEnd;
  text += e9 + std::string(9, ' ') + "Player Name              Score               Last Played" +
          kLineEnd;
  text += e12 + BulletinRule() + kLineEnd;
  for (const PlayerRecord& row : table.rows) text += e15 + PlayerLine(row) + kLineEnd;
  text += kLineEnd;
  return text;
}

std::string PlainBulletin(const ScoreTable& table) {
  std::string text;
  text += std::string("\x0c") + kLineEnd;
  text += CentreText("Korvanth Top Scorers") + kLineEnd;
  text += kLineEnd;
  text += kLineEnd;
  text += CentreText("Last Month's Korvanth High Scorer " + table.lastMonthName + " with " +
                     ScoreText(table.lastMonthScore)) +
          kLineEnd;
  text += BulletinRule() + kLineEnd;
  text +=
      std::string(10, ' ') + "Player Name             Score               Last Played" + kLineEnd;
  text += BulletinRule() + kLineEnd;
  text += kLineEnd;
  for (const PlayerRecord& row : table.rows) text += PlayerLine(row) + kLineEnd;
  text += kLineEnd;
  return text;
}

Next WriteScoreBulletins(Game& game) {
  Door& door = game.door;
  DoorSession& session = door.Session();
  door.ClearScreen();
  // Made in local play and for callers without colour too: the closing page uses them.
  ReplaceBulletinColours(session.ColourTable);
  const std::string colour = ColourBulletin(game.scores, session.ColourTable);
  const std::string plain = PlainBulletin(game.scores);
  if (!session.localMode && !game.configLines[7].empty()) {
    Files& files = door.Machine().files;
    RefuseGameFile(game, game.configLines[7], kAtWriteColourBulletin);
    files.Replace(game.configLines[7], colour, kAtWriteColourBulletin);
    RefuseGameFile(game, game.configLines[8], kAtWritePlainBulletin);
    files.Replace(game.configLines[8], plain, kAtWritePlainBulletin);
  }
  return {ReturnToBbs};
}

Next ReturnToBbs(Game& game) {
  Door& door = game.door;
  door.Position(Positioning::kPlain, 12, 15);
  door.ShowInColour("Returning to ", 15);
  door.ShowInColour("\xAE", 9);
  door.ShowInColour(door.Session().bbsName, 10);
  door.ShowInColour("\xAF", 9);
  door.ShowInColour(" ...", 15);
  door.EndLine();
  door.Position(Positioning::kPlain, 14, 15);
  door.WaitForEnter();
  door.CloseDoor();
}

}  // namespace zq
