// The main menu and the quit confirmation. Both pages position with a fixed ESC, whatever
// the caller's graphics setting.
#include <array>
#include <string>
#include <string_view>

#include "game/pieces.h"
#include "game/screens.h"
#include "text/text_helpers.h"

namespace zq {

namespace {

constexpr Positioning kPlain = Positioning::kPlain;

constexpr Colour kFrameColour = Colour::kLightBlue;
constexpr Colour kItemColour = Colour::kBrightWhite;
// The menu's answers are light green, where every other question's are light blue.
constexpr Colour kMenuAnswerColour = Colour::kLightGreen;
constexpr int kItemWidth = 27;

struct MenuEntry {
  std::string_view key;
  std::string_view item;
  // Done before the entry's screen starts; nothing for most entries.
  void (*before)(Game&);
  Next::Run next;
};

const std::array<MenuEntry, 4> kMenu{{
    {"1", " 1.  Play Korvanth", ResetTargets, MissionSelection},
    {"2", " 2.  View Scores", nullptr, ShowScores},
    {"3", " 3.  Read Instructions", nullptr, ShowInstructions},
    {"4", " 4.  Return to BBS", nullptr, QuitConfirmation},
}};

constexpr std::string_view kMenuPrompt = "Enter your selection ==> ";
// The one question in light blue with its keys in bright white, the other way round from
// every other question's.
constexpr std::array<Piece, 2> kQuitQuestion{{
    {"Do you really want to quit ", Colour::kLightBlue},
    {"<Y/N>? ", Colour::kBrightWhite},
}};

}  // namespace

Next MainMenu(Game& game) {
  Door& door = game.door;
  door.ClearScreen();
  door.Position(kPlain, 8, 26);
  door.ShowInColour(Run(glyph::kDoubleTopLeft, 1) + Run(glyph::kDoubleHorizontal, 28) +
                        Run(glyph::kDoubleTopRight, 1),
                    kFrameColour);
  door.EndLine();
  for (const MenuEntry& entry : kMenu) {
    door.ShowInColour(Blanks(25) + Run(glyph::kDoubleVertical, 1), kFrameColour);
    door.ShowInColour(PadRight(entry.item, kItemWidth), kItemColour);
    door.ShowInColour(" " + Run(glyph::kDoubleVertical, 1), kFrameColour);
    door.EndLine();
  }
  // The bottom rule keeps the frame colour still selected from the last item row.
  door.EmitLine(Blanks(25) + Run(glyph::kDoubleBottomLeft, 1) + Run(glyph::kDoubleHorizontal, 28) +
                Run(glyph::kDoubleBottomRight, 1));
  door.EmitLine();
  door.EmitLine();
  door.ShowInColour(Blanks(26) + std::string(kMenuPrompt), kItemColour);
  door.SelectAnswerColour(kMenuAnswerColour);
  const std::string answer = door.ReadCallerLine();
  // Menu keys are compared exactly: no trimming, no change of case.
  for (const MenuEntry& entry : kMenu) {
    if (answer != entry.key) continue;
    if (entry.before != nullptr) entry.before(game);
    return {entry.next};
  }
  door.SoundBell();
  return {MainMenu};
}

Next QuitConfirmation(Game& game) {
  Door& door = game.door;
  door.ClearScreen();
  door.Position(kPlain, 12, 20);
  ShowPieces(door, kQuitQuestion);
  door.SelectAnswerColour(kMenuAnswerColour);
  const std::string answer = door.ReadCallerLine();
  // Leaving from here records no game: the score file stays as it is.
  if (answer == "Y" || answer == "y") door.CloseDoor();
  if (answer == "N" || answer == "n") return {MainMenu};
  door.SoundBell();
  return {QuitConfirmation};
}

}  // namespace zq
