// The flight deck: the chosen mission and the three panels, drawn once per mission.
#include <array>
#include <string>

#include "game/flight_deck.h"
#include "game/pieces.h"
#include "game/screens.h"
#include "text/text_helpers.h"

namespace zq {

namespace {

constexpr Positioning kPrefixed = Positioning::kEscapePrefix;

constexpr Colour kFrameColour = Colour::kBrightWhite;

// The values index kFrameShapes, from kTop at 0 to kBottom at 3, so a kind added or moved here
// needs its shape at the same place there.
enum class FrameRow { kTop, kEntry, kSeparator, kBottom };

// The characters of each kind of frame row: left end, narrow cell, divider, fill, right end.
struct FrameRowShape {
  unsigned char left, cell, divider, fill, right;
};

constexpr std::array<FrameRowShape, 4> kFrameShapes{{
    {glyph::kSingleTopLeft, glyph::kSingleHorizontal, glyph::kSingleTeeDown,
     glyph::kSingleHorizontal, glyph::kSingleTopRight},
    {glyph::kSingleVertical, ' ', glyph::kSingleVertical, ' ', glyph::kSingleVertical},
    {glyph::kSingleTeeRight, glyph::kSingleHorizontal, glyph::kSingleCrossing,
     glyph::kSingleHorizontal, glyph::kSingleTeeLeft},
    {glyph::kSingleBottomLeft, glyph::kSingleHorizontal, glyph::kSingleTeeUp,
     glyph::kSingleHorizontal, glyph::kSingleBottomRight},
}};

constexpr std::array<FrameRow, 7> kWeaponsFrame{
    FrameRow::kTop,       FrameRow::kEntry, FrameRow::kSeparator, FrameRow::kEntry,
    FrameRow::kSeparator, FrameRow::kEntry, FrameRow::kBottom};
constexpr std::array<FrameRow, 5> kCommandFrame{
    FrameRow::kTop, FrameRow::kEntry, FrameRow::kSeparator, FrameRow::kEntry, FrameRow::kBottom};

// A row takes width + 4 columns. With width 16 from column 25, the cell is column 26, the divider
// 27, the fill 28 to 43 and the right end 44, so the 15 characters of the used missile command,
// written from column 29, just fit.
std::string FrameText(FrameRow kind, int width) {
  const FrameRowShape& shape = kFrameShapes[static_cast<std::size_t>(kind)];
  return Run(shape.left, 1) + Run(shape.cell, 1) + Run(shape.divider, 1) + Run(shape.fill, width) +
         Run(shape.right, 1);
}

void Put(Door& door, const PanelItem& item, Colour colour) {
  door.PutItem(kPrefixed, item.row, item.column, item.text, colour);
}

// A command panel: heading, frame rows from row 7 and its two commands.
void DrawCommandPanel(Door& door, std::string_view heading, int column, int width,
                      std::array<PanelItem, 4> items) {
  door.PutItem(kPrefixed, 6, column, heading, kFrameColour);
  int row = 7;
  for (FrameRow kind : kCommandFrame) {
    door.PutItem(kPrefixed, row++, column, FrameText(kind, width), kFrameColour);
  }
  // The frame must be drawn first, as its entry rows hold blanks where these items go. The colour
  // is picked by position, so callers pass key, command, key, command.
  Put(door, items[0], kKeyOffered);
  Put(door, items[1], kLabelColour);
  Put(door, items[2], kKeyOffered);
  Put(door, items[3], kLabelColour);
}

}  // namespace

Next DrawFlightDeck(Game& game) {
  Door& door = game.door;
  const MissionChoice& choice = game.choice;
  door.ClearScreen();
  door.Position(kPrefixed, 2, 2);
  door.ShowInColour("Target Area: ", Colour::kBrightWhite);
  door.ShowInColour(choice.cityName + ", " + choice.countryName, Colour::kLightBlue);
  door.EndLine();
  door.Position(kPrefixed, 3, 2);
  door.ShowInColour("Target: ", Colour::kBrightWhite);
  door.ShowInColour(choice.targetName, Colour::kBrown);
  door.EndLine();
  door.Position(kPrefixed, 4, 2);
  door.ShowInColour("Target Value: ", Colour::kBrightWhite);
  // Green here, cyan in the mission selection: the same value in two colours, as the game has it.
  door.ShowInColour(InsertCommas(NumberText(choice.targetValue)), Colour::kGreen);
  door.EndLine();

  // The heading's line end leaves the cursor on row 7, where the frame follows unpositioned.
  door.PutItem(kPrefixed, 6, 5, "Weapons", kFrameColour);
  for (FrameRow kind : kWeaponsFrame) {
    door.ShowInColour("    " + FrameText(kind, 10), kFrameColour);
    door.EndLine();
  }
  Put(door, kBombsLamp, kLampReady);
  Put(door, kBombsLabel, kLabelColour);
  Put(door, kEcmLamp, kLampReady);
  Put(door, kEcmLabel, kLabelColour);
  Put(door, kMissilesLamp, kLampReady);
  Put(door, kMissilesLabel, kLabelColour);

  DrawCommandPanel(door, "W. S. O.", 25, 16,
                   {kBombsKey, kBombsCommand, kMissilesKey, kMissilesCommand});
  DrawCommandPanel(door, "Navigator", 50, 18,
                   {kDepartKey, kDepartCommand, kReturnKey, kReturnCommand});
  return {FlyMission};
}

}  // namespace zq
