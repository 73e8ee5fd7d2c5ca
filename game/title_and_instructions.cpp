// The title page that opens every visit and the instructions viewer of the main menu.
#include <string>
#include <vector>

#include "game/screens.h"
#include "text/lines.h"
#include "text/text_helpers.h"

namespace zq {

namespace {

constexpr const char* kInstructionsFileName = "ZQ-3.TXT";
// The viewer's own page break, counted in its steps and the door's line ends together.
constexpr int kViewerPageCount = 22;

void ShowCentred(Door& door, std::string_view text, Colour colour) {
  door.ShowInColour(CentreText(text), colour);
  door.EndLine();
}

}  // namespace

Next TitleScreen(Game& game) {
  Door& door = game.door;
  const DoorSession& session = door.Session();
  CheckResultCanBeKept(game);
  door.ClearScreen();
  door.Position(Positioning::kPlain, 5, 1);
  ShowCentred(door, "Quillmere Systems International", Colour::kLightBlue);
  door.EndLine();
  ShowCentred(door, "presents...", Colour::kBrightWhite);
  door.EndLine();
  ShowCentred(door, Capitals(session.gameTitle), Colour::kLightGreen);
  door.EndLine();
  ShowCentred(door, session.versionText, Colour::kLightBlue);
  door.EndLine();
  if (session.dropKind == DropKind::kCallInfo) {
    ShowCentred(door, "A door game for Wildcat Version 1.xx/2.xx", Colour::kRed);
  } else if (session.dropKind == DropKind::kDoorSys || session.dropKind == DropKind::kDoor32) {
    // "BBS'" with its apostrophe is the game's own spelling, kept.
    ShowCentred(door, "A door game for Wildcat Version 3.0 & Other BBS'", Colour::kRed);
  }
  door.EndLine();
  door.Position(Positioning::kPlain, 22, 1);
  door.WaitForEnter();
  door.ClearScreen();
  return {LoadScoreFile};
}

Next ShowInstructions(Game& game) {
  Door& door = game.door;
  door.ClearScreen();
  const std::vector<std::string> lines =
      SplitLines(door.Machine().files.ReadAll(kInstructionsFileName, kAtShowInstructions));
  door.SetLinesOnPage(0);
  for (const std::string& line : lines) {
    // Counted here and again by the line end, so the count rises by two per line.
    door.CountLine();
    door.ShowInColour(line, Colour::kBrightWhite);
    door.EndLine();
    if (door.LinesOnPage() > kViewerPageCount) {
      door.SetNonStop(false);
      door.MorePrompt();
      door.SetLinesOnPage(0);
    }
  }
  door.Position(Positioning::kPlain, 22, 1);
  door.WaitForEnter();
  return {MainMenu};
}

}  // namespace zq
