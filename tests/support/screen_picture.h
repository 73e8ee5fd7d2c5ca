// Screen expectations drawn as pictures: the rows as they read, and beside them, when the
// colours matter, a picture of the same rows in colour letters, one letter a cell:
// '0'-'9' and 'A'-'F' are the foregrounds 0 to 15 on black, '.' leaves the cell's colour
// unchecked, and a colour row shorter than 80 leaves the rest unchecked. A cell in any
// other colour shows as '?'; CellsColoured checks such cells by number. A row of line and
// block glyphs may be drawn as they look, in UTF-8, through Cp437.
//
//   EXPECT_TRUE(ScreenShows(screen, 11,
//                           {"                     Set-up Program for Korvanth door game.",
//                            Cp437("                     ════════")},
//                           {".....................99999999999999999999999999999999999999",
//                            ".....................FFFFFFFF"}));
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/cp437.h"
#include "platform/text_screen.h"
#include "tests/support/caller_bytes.h"

namespace zq::test {

// A row written in the glyphs it shows, in UTF-8, as the code page 437 bytes that show them.
inline std::string Cp437(std::string_view glyphs) {
  std::string bytes;
  for (std::size_t i = 0; i < glyphs.size();) {
    const auto lead = static_cast<unsigned char>(glyphs[i]);
    const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    if (i + length > glyphs.size()) throw std::invalid_argument("a picture ends inside a glyph");
    char32_t glyph = length == 1 ? lead : lead & (0x7F >> length);
    for (std::size_t k = 1; k < length; ++k) {
      glyph = (glyph << 6) | (static_cast<unsigned char>(glyphs[i + k]) & 0x3F);
    }
    i += length;
    const auto byte = UnicodeToCp437(glyph);
    if (!byte) throw std::invalid_argument("a picture holds a glyph code page 437 does not have");
    bytes += static_cast<char>(*byte);
  }
  return bytes;
}

// `count` empty rows of a picture.
inline std::vector<std::string> BlankRows(std::size_t count) {
  return std::vector<std::string>(count, "");
}

// A picture put together from its parts, top to bottom: Stacked({BlankRows(4), {row}}).
inline std::vector<std::string> Stacked(std::initializer_list<std::vector<std::string>> parts) {
  std::vector<std::string> rows;
  for (const auto& part : parts) rows.insert(rows.end(), part.begin(), part.end());
  return rows;
}

// A cell's colour letter: its foreground on black, '?' for any other background.
inline char ColourLetter(const TextScreen::Cell& cell) {
  if (cell.background != 0 || cell.foreground > 15) return '?';
  return "0123456789ABCDEF"[cell.foreground];
}

// Rows `firstRow` on read as `rows` (each a whole row: a shorter one ends in blanks), and
// their cells have the colours of `colours`.
inline ::testing::AssertionResult ScreenShows(const TextScreen& screen, int firstRow,
                                              const std::vector<std::string>& rows,
                                              const std::vector<std::string>& colours = {}) {
  std::string differences;
  for (std::size_t i = 0; i < rows.size() || i < colours.size(); ++i) {
    const int row = firstRow + static_cast<int>(i);
    const std::string actual = screen.RowText(row);
    std::string actualColours;
    for (int column = 1; column <= 80; ++column) {
      actualColours += ColourLetter(screen.At(row, column));
    }
    if (i < rows.size()) {
      std::string expected = rows[i];
      if (expected.size() < actual.size()) expected.resize(actual.size(), ' ');
      if (actual != expected) {
        differences += "row " + std::to_string(row) + " reads\n  |" + ShownBytes(actual) +
                       "|\nnot\n  |" + ShownBytes(expected) + "|\n";
      }
    }
    if (i < colours.size()) {
      const std::string& expected = colours[i];
      bool same = expected.size() <= actualColours.size();
      for (std::size_t c = 0; same && c < expected.size(); ++c) {
        same = expected[c] == '.' || expected[c] == actualColours[c];
      }
      if (!same) {
        differences += "row " + std::to_string(row) + " is coloured\n  |" + actualColours +
                       "|\nnot\n  |" + expected + "|\n";
      }
    }
  }
  if (differences.empty()) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << differences;
}

// Cells `first` to `last` of `row` are all in `foreground` on `background`: for the colours
// that no colour letter names, blinking ones and those on a background other than black.
inline ::testing::AssertionResult CellsColoured(const TextScreen& screen, int row, int first,
                                                int last, int foreground, int background) {
  for (int column = first; column <= last; ++column) {
    const TextScreen::Cell& cell = screen.At(row, column);
    if (cell.foreground != foreground || cell.background != background) {
      return ::testing::AssertionFailure()
             << "row " << row << ", column " << column << " is in " << int{cell.foreground}
             << " on " << int{cell.background} << ", not " << foreground << " on " << background;
    }
  }
  return ::testing::AssertionSuccess();
}

}  // namespace zq::test
