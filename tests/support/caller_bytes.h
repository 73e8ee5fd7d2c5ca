// What the caller receives for the common pieces of a page, spelt out byte for byte, and
// rows of the local screen, so that scenario tests can state a page exactly.
#pragma once

#include <string>

namespace zq::test {

inline const std::string kEsc = "\x1b";
// Colour sequences of the colour table, by number.
inline const std::string kColour1 = kEsc + "[0;34;40m";
inline const std::string kColour2 = kEsc + "[0;32;40m";
inline const std::string kColour3 = kEsc + "[0;36;40m";
inline const std::string kColour4 = kEsc + "[0;31;40m";
inline const std::string kColour6 = kEsc + "[0;33;40m";
inline const std::string kColour7 = kEsc + "[0;37;40m";
inline const std::string kColour8 = kEsc + "[1;30;40m";
inline const std::string kColour9 = kEsc + "[1;34;40m";
inline const std::string kColour10 = kEsc + "[1;32;40m";
inline const std::string kColour11 = kEsc + "[1;36;40m";
inline const std::string kColour12 = kEsc + "[1;31;40m";
inline const std::string kColour14 = kEsc + "[1;33;40m";
inline const std::string kColour15 = kEsc + "[1;37;40m";

inline std::string Blanks(int n) {
  return std::string(static_cast<std::size_t>(n), ' ');
}
inline std::string Repeat(unsigned char byte, int n) {
  return std::string(static_cast<std::size_t>(n), static_cast<char>(byte));
}

// The form feed, and the status line's 79 blanks that go out on row 1 in yellow.
inline std::string ClearScreenBytes(bool colour = true) {
  return "\f\r\n" + (colour ? kColour14 : std::string()) + Blanks(79) + "\r\n";
}

// A cursor sequence with ESC in front.
inline std::string At(int row, int column) {
  return kEsc + "[" + std::to_string(row) + ";" + std::to_string(column) + "H";
}

// A local screen row of 80 blanks with texts laid over it at their columns.
struct Row {
  std::string text = Blanks(80);
  Row& Put(int column, const std::string& piece) {
    text.replace(static_cast<std::size_t>(column - 1), piece.size(), piece);
    return *this;
  }
};

// A screen row without its trailing blanks.
inline std::string Trimmed(std::string text) {
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

// The bell, and the line end that carries it.
inline const std::string kBell = "\a\r\n";

// The error trap's lines: the notice to the sysop and the closing line, in code page 437.
inline const std::string kTrapNotice = "Please notify SYSOP: Pgm failure in Korvanth";
inline const std::string kClosingDoor =
    "\xae Closing Door and Returning to your BBS -- Please Wait \xaf";

}  // namespace zq::test
