// The flight deck's panel entries, shared by the page that draws them and the mission
// that recolours them in place.
#pragma once

#include <string_view>

#include "text/colours.h"

namespace zq {

// One entry of a panel: drawn again with the same text at the same place to change state.
struct PanelItem {
  int row;
  int column;
  std::string_view text;
};

// The lamp character of code page 437.
inline constexpr std::string_view kLamp = "\xB2";

inline constexpr PanelItem kBombsLamp{8, 6, kLamp};
inline constexpr PanelItem kBombsLabel{8, 9, "Bombs"};
inline constexpr PanelItem kEcmLamp{10, 6, kLamp};
inline constexpr PanelItem kEcmLabel{10, 9, "E.C.M."};
inline constexpr PanelItem kMissilesLamp{12, 6, kLamp};
inline constexpr PanelItem kMissilesLabel{12, 9, "Missiles"};
inline constexpr PanelItem kBombsKey{8, 26, "B"};
inline constexpr PanelItem kBombsCommand{8, 29, "Drop Bombs"};
inline constexpr PanelItem kMissilesKey{10, 26, "M"};
// Drawn so on the fresh deck; the used entry is written over it correctly spelt.
// "Missles" as the page is first drawn, "Missiles" once used: the game's own texts, kept.
inline constexpr PanelItem kMissilesCommand{10, 29, "Launch Missles"};
inline constexpr PanelItem kMissilesCommandUsed{10, 29, "Launch Missiles"};
inline constexpr PanelItem kDepartKey{8, 51, "D"};
inline constexpr PanelItem kDepartCommand{8, 54, "Depart to Target"};
inline constexpr PanelItem kReturnKey{10, 51, "R"};
inline constexpr PanelItem kReturnCommand{10, 54, "Return to Base"};

// Colours of the entries' states.
inline constexpr Colour kLampReady = Colour::kGreen;
inline constexpr Colour kLampArmed = Colour::kRed;
inline constexpr Colour kLampDone = Colour::kLightGreen;
inline constexpr Colour kKeyOffered = Colour::kGreen;
inline constexpr Colour kKeyChosen = Colour::kLightGreen;
inline constexpr Colour kLabelColour = Colour::kWhite;
inline constexpr Colour kUsedColour = Colour::kDarkGrey;

}  // namespace zq
