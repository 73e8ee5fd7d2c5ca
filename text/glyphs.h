// The code page 437 bytes the screens are drawn with, named once for the game, the door and
// the set-up program, and the helpers that repeat them.
#pragma once

#include <string>

namespace zq {

namespace glyph {

// Single lines: ─ │ ┌ ┐ └ ┘, the tees ┬ ┴ ├ ┤ and the crossing ┼.
inline constexpr unsigned char kSingleHorizontal = 196;
inline constexpr unsigned char kSingleVertical = 179;
inline constexpr unsigned char kSingleTopLeft = 218;
inline constexpr unsigned char kSingleTopRight = 191;
inline constexpr unsigned char kSingleBottomLeft = 192;
inline constexpr unsigned char kSingleBottomRight = 217;
inline constexpr unsigned char kSingleTeeDown = 194;
inline constexpr unsigned char kSingleTeeUp = 193;
inline constexpr unsigned char kSingleTeeRight = 195;
inline constexpr unsigned char kSingleTeeLeft = 180;
inline constexpr unsigned char kSingleCrossing = 197;

// Double lines: ═ ║ ╔ ╗ ╚ ╝ and the tees ╠ ╣.
inline constexpr unsigned char kDoubleHorizontal = 205;
inline constexpr unsigned char kDoubleVertical = 186;
inline constexpr unsigned char kDoubleTopLeft = 201;
inline constexpr unsigned char kDoubleTopRight = 187;
inline constexpr unsigned char kDoubleBottomLeft = 200;
inline constexpr unsigned char kDoubleBottomRight = 188;
inline constexpr unsigned char kDoubleTeeRight = 204;
inline constexpr unsigned char kDoubleTeeLeft = 185;

// Where double and single lines meet: ╤ ╧ (double across, single down or up) and ╟ ╢
// (double down, single across).
inline constexpr unsigned char kDoubleSingleTeeDown = 209;
inline constexpr unsigned char kDoubleSingleTeeUp = 207;
inline constexpr unsigned char kSingleDoubleTeeRight = 199;
inline constexpr unsigned char kSingleDoubleTeeLeft = 182;

// Blocks: █ ▄ ▀, and the dark shade ▓ of the flight deck's lamps.
inline constexpr unsigned char kFullBlock = 219;
inline constexpr unsigned char kLowerHalfBlock = 220;
inline constexpr unsigned char kUpperHalfBlock = 223;
inline constexpr unsigned char kDarkShade = 178;

// The square ■ of the selection's bullets, and the marks « » around closing lines (« is
// also what a double quote in a caller's name is stored as).
inline constexpr unsigned char kSquare = 254;
inline constexpr unsigned char kOpenMark = 174;
inline constexpr unsigned char kCloseMark = 175;

}  // namespace glyph

// n copies of one code page 437 byte; none for n of 0 or less.
std::string Run(unsigned char glyph, int n);

// n blanks; none for n of 0 or less.
std::string Blanks(int n);

}  // namespace zq
