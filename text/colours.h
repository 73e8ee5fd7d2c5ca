// The colours of the game's screens, named once: the colour table's 32 entries, which the
// game, the door and the bulletins use, and the 16 colours of the sysop's screen, which
// the door's own lines and the set-up program use.
#pragma once

#include <cstddef>

namespace zq {

// An entry of the colour table: what the sysop's screen shows, and the caller's sequence
// (door/page.cpp). Entries 1 to 15 are that colour on black; the others name their pair
// as the sysop sees it, foreground on background. Entries 22, 23, 24 and 28 reach the
// caller otherwise than the sysop sees them.
enum class Colour : int {
  kBlue = 1,
  kGreen,
  kCyan,
  kRed,
  kMagenta,
  kBrown,
  kWhite,
  kDarkGrey,
  kLightBlue,
  kLightGreen,
  kLightCyan,
  kLightRed,
  kLightMagenta,
  kYellow,
  kBrightWhite,
  kRedOnWhite,
  kBlackOnWhite,
  kRedOnCyan,
  kGreenOnCyan,
  kBlueOnCyan,
  kYellowOnCyan,
  kDarkGreyOnCyan,
  kDarkGreyOnBlue,
  kDarkGreyOnGreen,
  kBlinkingRed,
  kBlinkingGreen,
  kDarkGreyOnWhite,
  kDarkGreyOnRed,
  kBrownOnCyan,
  kBrownOnWhite,
  kBrightWhiteOnBrown,
  kBlueOnWhite,
};

// The entry's place in the table, 1 to 32.
constexpr std::size_t TableIndex(Colour colour) {
  return static_cast<std::size_t>(colour);
}

// The sysop's screen's colours (TextScreen::SetColour), those of the PC's text mode.
namespace screen_colour {
inline constexpr int kBlack = 0;
inline constexpr int kBlue = 1;
inline constexpr int kGreen = 2;
inline constexpr int kCyan = 3;
inline constexpr int kRed = 4;
inline constexpr int kMagenta = 5;
inline constexpr int kBrown = 6;
inline constexpr int kWhite = 7;
inline constexpr int kDarkGrey = 8;
inline constexpr int kLightBlue = 9;
inline constexpr int kLightGreen = 10;
inline constexpr int kLightCyan = 11;
inline constexpr int kLightRed = 12;
inline constexpr int kLightMagenta = 13;
inline constexpr int kYellow = 14;
inline constexpr int kBrightWhite = 15;
// Added to a foreground: the same colour, blinking.
inline constexpr int kBlinking = 16;
}  // namespace screen_colour

}  // namespace zq
