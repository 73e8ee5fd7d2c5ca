// The 80 x 25 local screen as a grid of cells. It is the truth that every renderer reads;
// it knows nothing of terminals.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace zq {

class TextScreen {
 public:
  static constexpr int kRows = 25;
  static constexpr int kColumns = 80;

  struct Cell {
    std::uint8_t glyph = ' ';       // code page 437 byte
    std::uint8_t foreground = 7;    // 0-15, 16 and up blinks (colour - 16)
    std::uint8_t background = 0;    // 0-15 (the status line sits on bright white)
    bool operator==(const Cell&) const = default;
  };

  TextScreen();

  // Shows bytes at the cursor in the current colour: 12 clears the scrolling region and
  // homes the cursor to its top left, 13 ends the line, 29 moves one column left; every
  // other byte is a glyph. A glyph written into column 80 moves the cursor to column 1
  // of the next row.
  void Write(std::string_view bytes);
  // Column 1 of the next row; on the region's last row the region scrolls. Rows outside
  // the region never scroll.
  void LineEnd();
  // Clears the scrolling region (in the current background) and homes the cursor there.
  void ClearRegion();
  // Makes rows top..bottom the scrolling region; the cursor goes to its top left.
  void SetRegion(int top, int bottom);
  void SetColour(int foreground, int background);
  // Rows and columns from 1.
  void MoveCursor(int row, int column);
  // Moves to a column of the cursor's row; a column the cursor has already passed is
  // that column of the next row.
  void TabTo(int column);
  void ShowCursor(bool shown);

  int CursorRow() const { return row_; }
  int CursorColumn() const { return column_; }
  bool CursorShown() const { return cursorShown_; }
  int Foreground() const { return foreground_; }
  int Background() const { return background_; }
  int RegionTop() const { return top_; }
  int RegionBottom() const { return bottom_; }

  const Cell& At(int row, int column) const;
  // The glyph bytes of a row, all 80 of them.
  std::string RowText(int row) const;
  // Bumped on every change, so a renderer can tell whether to redraw.
  std::uint64_t Generation() const { return generation_; }

 private:
  void NextRow();
  void ScrollRegion();

  std::array<std::array<Cell, kColumns>, kRows> cells_{};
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
