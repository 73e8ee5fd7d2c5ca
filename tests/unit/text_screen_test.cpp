/*
 * Drives a 25-row, 80-column screen with bytes and direct calls, then reads back cells, row texts,
 * the cursor and the scroll region. Marked puts a different letter at the start of each row, so
 * FirstColumn turns a scroll, a clear or an overwrite there into one string to compare; RunScript
 * uses the pair for the wrap and line-end tables. Rows and columns count from 1. The region limits
 * what scrolls and clears, not where the cursor may go, so rows above and below it are tried too.
 */
#include "platform/text_screen.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace zq {
namespace {

using Cell = TextScreen::Cell;

// Row r holds the letter 'a' + r - 1 in column 1, so the first column shows which rows
// moved: "abc...y" before anything scrolls.
TextScreen Marked(int top, int bottom) {
  TextScreen screen;
  for (int row = 1; row <= TextScreen::kRows; ++row) {
    screen.MoveCursor(row, 1);
    screen.Write(std::string(1, static_cast<char>('a' + row - 1)));
  }
  // Setting the region also homes the cursor to its top row, so a test that starts elsewhere has
  // to move the cursor after this call.
  screen.SetRegion(top, bottom);
  return screen;
}

// A blank in the result stands for a row that was cleared or scrolled in, as long as nothing was
// written to its first column since.
std::string FirstColumn(const TextScreen& screen) {
  std::string letters;
  for (int row = 1; row <= TextScreen::kRows; ++row) {
    letters += static_cast<char>(screen.At(row, 1).glyph);
  }
  return letters;
}

constexpr const char* kUnmoved = "abcdefghijklmnopqrstuvwxy";

struct Script {
  const char* name;
  int top, bottom;  // region
  int row, column;  // cursor before the bytes
  std::string bytes;
  int endRow, endColumn;
  const char* firstColumn;  // after the bytes
};

void RunScript(const Script& script) {
  SCOPED_TRACE(script.name);
  TextScreen screen = Marked(script.top, script.bottom);
  screen.MoveCursor(script.row, script.column);
  screen.Write(script.bytes);
  EXPECT_EQ(screen.CursorRow(), script.endRow);
  EXPECT_EQ(screen.CursorColumn(), script.endColumn);
  EXPECT_EQ(FirstColumn(screen), script.firstColumn);
}

TEST(TextScreen, StartsBlankWhiteOnBlackWithTheWholeScreenAsRegion) {
  TextScreen screen;
  // The parentheses around Cell{...} keep its commas from splitting the macro's arguments.
  EXPECT_EQ(screen.At(1, 1), (Cell{' ', 7, 0}));
  EXPECT_EQ(screen.At(25, 80), (Cell{' ', 7, 0}));
  EXPECT_EQ(screen.RowText(13), std::string(80, ' '));
  EXPECT_EQ(screen.CursorRow(), 1);
  EXPECT_EQ(screen.CursorColumn(), 1);
  EXPECT_TRUE(screen.CursorShown());
  EXPECT_EQ(screen.RegionTop(), 1);
  EXPECT_EQ(screen.RegionBottom(), 25);
}

TEST(TextScreen, ControlBytesAndGlyphs) {
  struct Case {
    std::string bytes;
    const char* row3;  // start of row 3
    const char* row4;  // start of row 4
    int endRow, endColumn;
  };
  // Byte 29 steps left without erasing, so the C lands on the B. The literal is broken after \x1d
  // because C is a hex digit and would become part of the escape. In the last case the length 9
  // keeps the zero byte in the input, while the expected text covers the eight glyphs before it;
  // end column 10 shows that the zero took a cell too.
  const Case cases[] = {
      {"AB", "AB ", "d ", 3, 3},
      {"AB\x1d"
       "C",
       "AC ", "d ", 3, 3},
      {"\x1d\x1dX", "X ", "d ", 3, 2},  // never left of column 1
      {"AB\rCD", "AB ", "CD ", 4, 3},
      {"\r\r", "c ", "d ", 5, 1},
      // Everything but 12, 13 and 29 is a glyph, controls and 255 included.
      {std::string("\x07\x08\x09\x0a\x1b\xae\xaf\xff\x00", 9), "\x07\x08\x09\x0a\x1b\xae\xaf\xff",
       "d ", 3, 10},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bytes);
    TextScreen screen = Marked(1, 23);
    screen.MoveCursor(3, 1);
    screen.Write(c.bytes);
    EXPECT_EQ(screen.RowText(3).substr(0, std::string(c.row3).size()), c.row3);
    EXPECT_EQ(screen.RowText(4).substr(0, std::string(c.row4).size()), c.row4);
    EXPECT_EQ(screen.CursorRow(), c.endRow);
    EXPECT_EQ(screen.CursorColumn(), c.endColumn);
  }
  // The zero glyph is read from its cell, since the C strings in the table end at a zero byte.
  TextScreen screen;
  screen.Write(std::string("\x00", 1));
  EXPECT_EQ(screen.At(1, 1).glyph, 0);
}

TEST(TextScreen, GlyphIntoColumn80GoesOnAtTheNextRow) {
  // The cursor wraps as soon as column 80 is filled, not at the next glyph. On row 23 as the
  // region's last row that scrolls at once. On rows 24 and 25 a full row scrolls nothing, even as
  // the region's last row, and the cursor ends on row 25. In the final case the 80th dash scrolls
  // once and the line end again, which leaves the dashes on row 21 above two blank rows.
  const Script scripts[] = {
      {"middle of the region", 1, 23, 5, 79, "xy", 6, 1, kUnmoved},
      {"last row of the region scrolls it", 1, 23, 23, 80, "z", 23, 1, "bcdefghijklmnopqrstuvw xy"},
      {"row 24 below the region", 1, 23, 24, 80, "z", 25, 1, kUnmoved},
      {"row 25 below the region stays", 1, 23, 25, 80, "z", 25, 1, kUnmoved},
      {"row 24 as the region's last row", 1, 24, 24, 80, "z", 25, 1, kUnmoved},
      {"row 25 as the region's last row", 1, 25, 25, 80, "z", 25, 1, kUnmoved},
      {"row 23 with the whole screen as region", 1, 25, 23, 80, "z", 24, 1, kUnmoved},
      {"continues on the next row", 1, 23, 7, 79, "xyz", 8, 2, "abcdefgzijklmnopqrstuvwxy"},
      {"80 glyphs then a line end leave an empty row", 1, 23, 23, 1, std::string(80, '-') + "\r",
       23, 1, "cdefghijklmnopqrstuv-  xy"},
  };
  for (const auto& script : scripts) RunScript(script);

  TextScreen screen = Marked(1, 23);
  screen.MoveCursor(23, 79);
  screen.Write("AB");
  // The row that held them moved up with the region.
  EXPECT_EQ(screen.RowText(22).substr(78), "AB");
  EXPECT_EQ(screen.RowText(23), std::string(80, ' '));
}

// Glyphs 'A' to 'Z' over and over, n of them from the k-th on.
std::string Letters(int k, int n) {
  std::string text;
  // The index carries on from k, so Letters(80, 80) starts with 80 % 26 = 2, a 'C', right after
  // the 'B' that ends Letters(0, 80).
  for (int i = k; i < k + n; ++i) text += static_cast<char>('A' + i % 26);
  return text;
}

TEST(TextScreen, OneWriteRunsOnOverSeveralRows) {
  // In the region: two rows and a part, the last row scrolling the region up twice.
  TextScreen screen = Marked(1, 23);
  screen.MoveCursor(22, 1);
  screen.SetColour(12, 4);
  // Glyphs 0 to 79 fill row 22 and 80 to 159 fill row 23, which scrolls. The last ten go on the
  // new row 23, and the line end scrolls again, so the first 80 finish on row 20.
  screen.Write(Letters(0, 170) + "\rZ");
  EXPECT_EQ(screen.RowText(20), Letters(0, 80));
  EXPECT_EQ(screen.RowText(21), Letters(80, 80));
  EXPECT_EQ(screen.RowText(22), Letters(160, 10) + std::string(70, ' '));
  EXPECT_EQ(screen.RowText(23), "Z" + std::string(79, ' '));
  EXPECT_EQ(FirstColumn(screen), "cdefghijklmnopqrstuACEZxy");
  EXPECT_EQ(screen.At(21, 80), (Cell{'D', 12, 4}));
  EXPECT_EQ(screen.At(22, 11), (Cell{' ', 12, 4}));  // scrolled in blank in the colour
  EXPECT_EQ(screen.CursorRow(), 23);
  EXPECT_EQ(screen.CursorColumn(), 2);

  // In the status area: row 24, then row 25 over and over.
  TextScreen status;
  status.MoveCursor(24, 1);
  status.Write(Letters(0, 200));
  EXPECT_EQ(status.RowText(24), Letters(0, 80));
  // Glyphs 80 to 159 fill row 25 and the cursor returns to its column 1 without a scroll. The last
  // 40 then overwrite the left half, leaving 120 to 159 on the right.
  EXPECT_EQ(status.RowText(25), Letters(160, 40) + Letters(120, 40));
  EXPECT_EQ(status.CursorRow(), 25);
  EXPECT_EQ(status.CursorColumn(), 41);

  // Control bytes at the end of a row and right after a wrap.
  TextScreen edges;
  edges.MoveCursor(3, 79);
  // After "ab" the cursor is already at row 4, column 1, and stepping left from there does not go
  // back to row 3.
  edges.Write(
      "ab\x1d\x1d"
      "c\rd");
  EXPECT_EQ(edges.RowText(3).substr(78), "ab");
  EXPECT_EQ(edges.RowText(4).substr(0, 2), "c ");
  EXPECT_EQ(edges.RowText(5).substr(0, 2), "d ");
  EXPECT_EQ(edges.CursorRow(), 5);
  EXPECT_EQ(edges.CursorColumn(), 2);
}

TEST(TextScreen, LineEndScrollsOnlyTheRegion) {
  // Unlike a full row, a line end on row 25 scrolls when that row is the region's last. Below the
  // region it only moves the cursor down, as far as row 25.
  const Script scripts[] = {
      {"inside the region", 1, 23, 22, 40, "\r", 23, 1, kUnmoved},
      {"last row of the region", 1, 23, 23, 40, "\r", 23, 1, "bcdefghijklmnopqrstuvw xy"},
      {"row 24 below the region", 1, 23, 24, 40, "\r", 25, 1, kUnmoved},
      {"row 25 below the region", 1, 23, 25, 40, "\r", 25, 1, kUnmoved},
      {"whole screen as region", 1, 25, 25, 40, "\r", 25, 1, "bcdefghijklmnopqrstuvwxy "},
      {"above a small region", 5, 10, 3, 40, "\r", 4, 1, kUnmoved},
      {"last row of a small region", 5, 10, 10, 40, "\r\r", 10, 1, "abcdghij  klmnopqrstuvwxy"},
  };
  for (const auto& script : scripts) RunScript(script);

  // The row that comes in is blank in the current colour.
  TextScreen screen = Marked(1, 23);
  screen.SetColour(14, 1);
  screen.MoveCursor(23, 1);
  screen.LineEnd();
  EXPECT_EQ(screen.At(23, 80), (Cell{' ', 14, 1}));
  // A row that moves keeps the colours it was written in; only the row coming in takes the current
  // ones.
  EXPECT_EQ(screen.At(22, 1), (Cell{'w', 7, 0}));
}

TEST(TextScreen, ClearTouchesOnlyTheRegion) {
  TextScreen screen = Marked(1, 23);
  screen.SetColour(10, 2);
  screen.MoveCursor(12, 30);
  screen.Write("\x0c");
  EXPECT_EQ(FirstColumn(screen), std::string(23, ' ') + "xy");
  EXPECT_EQ(screen.At(23, 80), (Cell{' ', 10, 2}));
  EXPECT_EQ(screen.At(24, 1), (Cell{'x', 7, 0}));
  EXPECT_EQ(screen.CursorRow(), 1);
  EXPECT_EQ(screen.CursorColumn(), 1);

  // Every cell of the region, in the colour of the clear.
  TextScreen whole;
  // 2000 glyphs are 25 rows of 80, and the last one does not scroll, so no cell is blank before
  // the clear.
  whole.Write(Letters(0, 2000));
  whole.SetColour(17, 3);
  whole.ClearRegion();
  for (int row = 1; row <= TextScreen::kRows; ++row) {
    for (int column = 1; column <= TextScreen::kColumns; ++column) {
      ASSERT_EQ(whole.At(row, column), (Cell{' ', 17, 3})) << row << "," << column;
    }
  }

  TextScreen small = Marked(5, 10);
  // The cursor goes to the region's top row even when it was outside the region.
  small.MoveCursor(20, 20);
  small.ClearRegion();
  EXPECT_EQ(FirstColumn(small), "abcd      klmnopqrstuvwxy");
  EXPECT_EQ(small.CursorRow(), 5);
  EXPECT_EQ(small.CursorColumn(), 1);
}

TEST(TextScreen, SetRegionHomesTheCursorAndStaysOnTheScreen) {
  TextScreen screen;
  screen.MoveCursor(20, 40);
  screen.SetRegion(1, 23);
  EXPECT_EQ(screen.CursorRow(), 1);
  EXPECT_EQ(screen.CursorColumn(), 1);
  screen.SetRegion(3, 24);
  EXPECT_EQ(screen.CursorRow(), 3);
  EXPECT_EQ(screen.RegionBottom(), 24);
  screen.SetRegion(0, 30);
  EXPECT_EQ(screen.RegionTop(), 1);
  EXPECT_EQ(screen.RegionBottom(), 25);
  // A bottom above the top is raised to it, giving a region of one row.
  screen.SetRegion(12, 4);
  EXPECT_EQ(screen.RegionTop(), 12);
  EXPECT_EQ(screen.RegionBottom(), 12);

  // The cursor is held to the screen, not to the region: it reaches row 1 although the region is
  // row 12 alone.
  screen.MoveCursor(0, 99);
  EXPECT_EQ(screen.CursorRow(), 1);
  EXPECT_EQ(screen.CursorColumn(), 80);
}

TEST(TextScreen, TabToGoesForwardOrToTheNextRow) {
  struct Case {
    const char* name;
    int top, bottom, row, column, tab;
    int endRow, endColumn;
    const char* firstColumn;
  };
  // A column already passed is reached by a line end first, with the scrolling that brings: from
  // column 70 on row 23, the region's last, everything moves up before the cursor goes to column
  // 60.
  const Case cases[] = {
      {"forward", 1, 25, 24, 10, 60, 24, 60, kUnmoved},
      {"already there", 1, 25, 24, 60, 60, 24, 60, kUnmoved},
      {"passed", 1, 25, 24, 70, 60, 25, 60, kUnmoved},
      {"passed on the region's last row", 1, 23, 23, 70, 60, 23, 60, "bcdefghijklmnopqrstuvw xy"},
      {"passed on row 25 below the region", 1, 23, 25, 70, 60, 25, 60, kUnmoved},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TextScreen screen = Marked(c.top, c.bottom);
    screen.MoveCursor(c.row, c.column);
    screen.TabTo(c.tab);
    EXPECT_EQ(screen.CursorRow(), c.endRow);
    EXPECT_EQ(screen.CursorColumn(), c.endColumn);
    EXPECT_EQ(FirstColumn(screen), c.firstColumn);
  }
}

TEST(TextScreen, WrittenCellsTakeTheCurrentColour) {
  TextScreen screen;
  screen.SetColour(20, 0);  // blinking red
  screen.Write("A");
  screen.SetColour(1, 15);
  screen.Write("B");
  screen.SetColour(31, 1);
  screen.Write("C");
  EXPECT_EQ(screen.At(1, 1), (Cell{'A', 20, 0}));
  EXPECT_EQ(screen.At(1, 2), (Cell{'B', 1, 15}));
  EXPECT_EQ(screen.At(1, 3), (Cell{'C', 31, 1}));
  // Changing the colour repaints nothing; a cell not yet written keeps the starting colours.
  EXPECT_EQ(screen.At(1, 4), (Cell{' ', 7, 0}));
  EXPECT_EQ(screen.Foreground(), 31);
  EXPECT_EQ(screen.Background(), 1);
}

TEST(TextScreen, EveryChangeBumpsTheGeneration) {
  TextScreen screen;
  std::uint64_t last = screen.Generation();
  // Stores the value it has just compared, so each check covers only the calls since the one
  // before. The counter has to rise, by no matter how much.
  auto bumped = [&] {
    const bool changed = screen.Generation() > last;
    last = screen.Generation();
    return changed;
  };
  screen.Write("x");
  EXPECT_TRUE(bumped());
  screen.LineEnd();
  EXPECT_TRUE(bumped());
  screen.ClearRegion();
  EXPECT_TRUE(bumped());
  screen.SetRegion(1, 23);
  EXPECT_TRUE(bumped());
  screen.SetColour(1, 2);
  EXPECT_TRUE(bumped());
  screen.MoveCursor(5, 5);
  EXPECT_TRUE(bumped());
  screen.TabTo(9);
  EXPECT_TRUE(bumped());
  screen.ShowCursor(false);
  EXPECT_TRUE(bumped());
  EXPECT_FALSE(screen.CursorShown());
}

TEST(TextScreen, ReadingOutsideTheScreenThrows) {
  const TextScreen screen;
  // Reading throws where MoveCursor would pull the position back onto the screen.
  EXPECT_THROW(screen.At(0, 1), std::out_of_range);
  EXPECT_THROW(screen.At(26, 1), std::out_of_range);
  EXPECT_THROW(screen.At(1, 81), std::out_of_range);
  EXPECT_THROW(screen.RowText(26), std::out_of_range);
}

}  // namespace
}  // namespace zq
