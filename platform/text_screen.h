// The 80 x 25 local screen as a grid of cells. It is the truth that every renderer reads;
// it knows nothing of terminals.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace zq {

class TextScreen {
 public:
  static constexpr int kRows = 25;
  static constexpr int kColumns = 80;

  struct Cell {
    std::uint8_t glyph = ' ';     // code page 437 byte
    std::uint8_t foreground = 7;  // 0-15, 16 and up blinks (colour - 16)
    std::uint8_t background = 0;  // 0-15 (the status line sits on bright white)
    bool operator==(const Cell&) const = default;
  };

  TextScreen();

  // Shows bytes at the cursor in the current colour: 12 clears the scrolling region and
  // homes the cursor to its top left, 13 ends the line, 29 moves one column left (never
  // past column 1); every other byte is a glyph, stored as it is. A glyph written into
  // column 80 moves the cursor to column 1 of the next row, scrolling the region when
  // that row was the region's last row. Rows 24 and 25 hold the status area and never
  // scroll this way, whatever the region: from row 24 the cursor goes to row 25, on row
  // 25 it stays on row 25.
  void Write(std::string_view bytes);
  // Column 1 of the next row; on the region's last row the region scrolls and the new row
  // is blank in the current colour. Outside the region the cursor moves down without
  // scrolling, never past row 25.
  void LineEnd();
  // Clears the scrolling region (blanks in the current colour) and homes the cursor there.
  void ClearRegion();
  // Makes rows top..bottom the scrolling region; the cursor goes to its top left. Rows are
  // held to 1..25 and bottom to no less than top.
  void SetRegion(int top, int bottom);
  // Foreground 0-31 (16 and up blinks), background 0-15; other values wrap into range.
  void SetColour(int foreground, int background);
  // Rows and columns from 1, held to the screen.
  void MoveCursor(int row, int column);
  // Moves to a column of the cursor's row; a column the cursor has already passed is
  // that column of the next row (as a line end moves to it, scrolling included).
  void TabTo(int column);
  void ShowCursor(bool shown);
  // Sets one cell as it is, cursor and colour untouched: for a copy of a screen drawn
  // elsewhere. Rows and columns from 1; outside the screen throws std::out_of_range.
  void Put(int row, int column, const Cell& cell);

  int CursorRow() const { return row_; }
  int CursorColumn() const { return column_; }
  bool CursorShown() const { return cursorShown_; }
  int Foreground() const { return foreground_; }
  int Background() const { return background_; }
  int RegionTop() const { return top_; }
  int RegionBottom() const { return bottom_; }

  // Rows and columns from 1; outside the screen throws std::out_of_range. Inline: a
  // renderer reads every cell at each change.
  Cell At(int row, int column) const {
    CheckPlace(row, column);
    const Kept& kept = rows_[row - 1][column - 1];
    return {kept.glyph, kept.foreground, kept.background};
  }
  // The glyph bytes of a row, all 80 of them; outside the screen throws std::out_of_range.
  std::string RowText(int row) const;
  // Bumped on every change, so a renderer can tell whether to redraw.
  std::uint64_t Generation() const { return generation_; }

 private:
  // A cell as it is kept: Cell's three bytes without its defaults, so that a screen is
  // blanked by copying one blank row rather than by building every cell.
  struct Kept {
    std::uint8_t glyph;
    std::uint8_t foreground;
    std::uint8_t background;
  };
  using Row = std::array<Kept, kColumns>;

  static void CheckPlace(int row, int column) {
    if (row < 1 || row > kRows || column < 1 || column > kColumns) ThrowOutside(row, column);
  }
  [[noreturn]] static void ThrowOutside(int row, int column);
  // Glyphs from the cursor on, up to the first control byte or the end of the row (where
  // the cursor goes on to the next row); returns how many it took, at least one.
  std::size_t PutGlyphs(std::string_view bytes);
  void NextRow();
  void ScrollRegion();
  // Rows top..bottom blank in the current colour.
  void BlankRows(int top, int bottom);

  std::array<Row, kRows> rows_;  // blanked by the constructor
  int row_ = 1;
  int column_ = 1;
  bool cursorShown_ = true;
  int foreground_ = 7;
  int background_ = 0;
  int top_ = 1;
  int bottom_ = kRows;
  std::uint64_t generation_ = 0;
};

}  // namespace zq
