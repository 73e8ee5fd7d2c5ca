// Small pure text functions shared by the game and the set-up program.
// Texts are byte strings in code page 437; a text's length is its byte count.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace zq {

// The largest whole number not above `x`, for the times and counts of the game (far
// inside 64 bits): what std::floor gives, without the maths library. 64 bits on every
// machine, as a long is 32 bits on some (armhf).
constexpr std::int64_t FloorToLong(double x) {
  const auto whole = static_cast<std::int64_t>(x);
  return static_cast<double>(whole) > x ? whole - 1 : whole;
}

// Whole number as decimal digits, "-" in front when negative, no blank, no point.
std::string NumberText(double number);

// Leading blanks that centre the text in an 80-column line (halves go to the even
// neighbour); texts of 79 characters or more come back unchanged.
std::string CentreText(std::string_view text);

// Appends blanks until the text has at least `width` characters; never cuts.
std::string PadRight(std::string_view text, double width);

// Thousands separators for a text of decimal digits: "1000000" -> "1,000,000".
std::string InsertCommas(std::string_view digits);

// The number at the start of a text (leading blanks skipped), 0 when there is none.
double TextValue(std::string_view text);

// Letters a-z in capitals; every other byte unchanged.
std::string Capitals(std::string_view text);

// The text with every control byte (0 to 31 and 127) as a blank: a text that came from a
// caller reaches other callers' terminals without escape sequences or other controls.
std::string BlankControlBytes(std::string_view text);

}  // namespace zq
