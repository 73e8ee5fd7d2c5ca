/*
 * Applies bytes and cursor commands to a fixed grid of character cells and their colours. Write
 * handles control bytes one at a time and hands everything else to PutGlyphs, which stores a run
 * up to the end of the row at most. Line ends, backward tabs and wraps above the status area go
 * through NextRow, which scrolls the region or moves the cursor down. Colour, cursor and region
 * persist between calls, so they must be set before the writes they should affect.
 */
#include "platform/text_screen.h"

#include <algorithm>
#include <stdexcept>

#include "text/control_bytes.h"

namespace zq {
namespace {

// The status area: a wrap at column 80 never scrolls these rows.
constexpr int kStatusTop = 24;

}  // namespace

void TextScreen::ThrowOutside(int row, int column) {
  throw std::out_of_range("screen cell " + std::to_string(row) + "," + std::to_string(column));
}

TextScreen::TextScreen() {
  BlankRows(1, kRows);
}

void TextScreen::Write(std::string_view bytes) {
  if (bytes.empty()) return;
  std::size_t at = 0;
  while (at < bytes.size()) {
    const auto byte = static_cast<std::uint8_t>(bytes[at]);
    if (byte == kFormFeed) {
      ClearRegion();
    } else if (byte == kCarriageReturn) {
      LineEnd();
    } else if (byte == kCursorLeft) {
      column_ = std::max(1, column_ - 1);
    } else {
      // The byte here is not a control byte and the row has at least one cell left, so PutGlyphs
      // takes at least one byte and the loop moves on.
      at += PutGlyphs(bytes.substr(at));
      continue;
    }
    ++at;
  }
  ++generation_;
}

std::size_t TextScreen::PutGlyphs(std::string_view bytes) {
  const auto foreground = static_cast<std::uint8_t>(foreground_);
  const auto background = static_cast<std::uint8_t>(background_);
  Kept* const cells = &rows_[row_ - 1][column_ - 1];
  const std::size_t room = static_cast<std::size_t>(kColumns - column_ + 1);
  const std::size_t most = std::min(room, bytes.size());
  std::size_t taken = 0;
  for (; taken < most; ++taken) {
    const auto byte = static_cast<std::uint8_t>(bytes[taken]);
    if (byte <= kCursorLeft &&
        (byte == kFormFeed || byte == kCarriageReturn || byte == kCursorLeft)) {
      break;
    }
    cells[taken] = {byte, foreground, background};
  }
  // With the cursor at column 78 there is room for 3: two glyphs leave it at column 80, while a
  // third fills the row and falls through to the wrap.
  if (taken < room) {
    column_ += static_cast<int>(taken);
    return taken;
  }
  // Column 80 was written: on to the next row.
  column_ = 1;
  // Tested before NextRow is called, since that would scroll if the region's last row were 24 or
  // 25.
  if (row_ >= kStatusTop) {
    row_ = std::min(row_ + 1, kRows);
  } else {
    NextRow();
  }
  return taken;
}

void TextScreen::Put(int row, int column, const Cell& cell) {
  CheckPlace(row, column);
  rows_[row - 1][column - 1] = {cell.glyph, cell.foreground, cell.background};
  ++generation_;
}

void TextScreen::LineEnd() {
  NextRow();
  column_ = 1;
  ++generation_;
}

void TextScreen::ClearRegion() {
  BlankRows(top_, bottom_);
  row_ = top_;
  column_ = 1;
  ++generation_;
}

void TextScreen::SetRegion(int top, int bottom) {
  top_ = std::clamp(top, 1, kRows);
  bottom_ = std::clamp(bottom, top_, kRows);
  row_ = top_;
  column_ = 1;
  ++generation_;
}

void TextScreen::SetColour(int foreground, int background) {
  foreground_ = foreground & 31;
  background_ = background & 15;
  ++generation_;
}

void TextScreen::MoveCursor(int row, int column) {
  row_ = std::clamp(row, 1, kRows);
  column_ = std::clamp(column, 1, kColumns);
  ++generation_;
}

void TextScreen::TabTo(int column) {
  const int target = std::clamp(column, 1, kColumns);
  if (target < column_) NextRow();
  column_ = target;
  ++generation_;
}

void TextScreen::ShowCursor(bool shown) {
  cursorShown_ = shown;
  ++generation_;
}

std::string TextScreen::RowText(int row) const {
  CheckPlace(row, 1);
  std::string text;
  text.reserve(kColumns);
  for (const Kept& cell : rows_[row - 1]) text += static_cast<char>(cell.glyph);
  return text;
}

void TextScreen::NextRow() {
  if (row_ == bottom_) {
    ScrollRegion();
  } else if (row_ < kRows) {
    ++row_;
  }
}

void TextScreen::ScrollRegion() {
  // rows_ counts from 0, so rows_[row] is the row below. Copying from the top down reads each row
  // before it is overwritten; a one-row region copies nothing and is just blanked.
  for (int row = top_; row < bottom_; ++row) rows_[row - 1] = rows_[row];
  BlankRows(bottom_, bottom_);
}

void TextScreen::BlankRows(int top, int bottom) {
  Row& first = rows_[top - 1];
  first.fill({' ', static_cast<std::uint8_t>(foreground_), static_cast<std::uint8_t>(background_)});
  for (int row = top + 1; row <= bottom; ++row) rows_[row - 1] = first;
}

}  // namespace zq
