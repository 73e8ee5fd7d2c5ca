// The last steps of a saved game: the score bulletins, written outside local play, and the
// closing page that names the BBS.
#include "game/screens.h"
#include "scores/bulletins.h"
#include "scores/score_file.h"
#include "text/glyphs.h"

namespace zq {

namespace {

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

Next WriteScoreBulletins(Game& game) {
  Door& door = game.door;
  const DoorSession& session = door.Session();
  door.ClearScreen();
  // Made in local play and for callers without colour too: the closing page uses them.
  ColourTable colours = door.Paging().Colours();
  ReplaceBulletinColours(colours);
  door.UseColours(colours);
  const std::string colour = ColourBulletin(game.scores, colours);
  const std::string plain = PlainBulletin(game.scores);
  if (!session.localMode && !game.configLines[7].empty()) {
    Files& files = door.Machine().files;
    RefuseGameFile(game, game.configLines[7], kAtWriteColourBulletin);
    files.Replace(game.configLines[7], colour, kAtWriteColourBulletin,
                  Files::NewFileReaders::kEveryone);
    RefuseGameFile(game, game.configLines[8], kAtWritePlainBulletin);
    files.Replace(game.configLines[8], plain, kAtWritePlainBulletin,
                  Files::NewFileReaders::kEveryone);
  }
  return {ReturnToBbs};
}

Next ReturnToBbs(Game& game) {
  Door& door = game.door;
  door.Position(Positioning::kPlain, 12, 15);
  door.ShowInColour("Returning to ", Colour::kBrightWhite);
  door.ShowInColour(Run(glyph::kOpenMark, 1), Colour::kLightBlue);
  door.ShowInColour(door.Session().bbsName, Colour::kLightGreen);
  door.ShowInColour(Run(glyph::kCloseMark, 1), Colour::kLightBlue);
  door.ShowInColour(" ...", Colour::kBrightWhite);
  door.EndLine();
  door.Position(Positioning::kPlain, 14, 15);
  door.WaitForEnter();
  door.CloseDoor();
}

}  // namespace zq
