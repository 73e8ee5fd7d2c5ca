#include "platform/text_screen.h"

#include <algorithm>
#include <stdexcept>

#include "text/control_bytes.h"

namespace zq {
namespace {

// The status area: a wrap at column 80 never scrolls these rows.
constexpr int kStatusTop = 24;

void CheckPlace(int row, int column) {
  if (row < 1 || row > TextScreen::kRows || column < 1 || column > TextScreen::kColumns) {
    throw std::out_of_range("screen cell " + std::to_string(row) + "," + std::to_string(column));
  }
}

}  // namespace

TextScreen::TextScreen() = default;

void TextScreen::Write(std::string_view bytes) {
  if (bytes.empty()) return;
  for (char c : bytes) {
    const auto byte = static_cast<std::uint8_t>(c);
    if (byte == kFormFeed) {
      ClearRegion();
    } else if (byte == kCarriageReturn) {
      LineEnd();
    } else if (byte == kCursorLeft) {
      column_ = std::max(1, column_ - 1);
    } else {
      cells_[row_ - 1][column_ - 1] = {byte, static_cast<std::uint8_t>(foreground_),
                                       static_cast<std::uint8_t>(background_)};
      if (column_ < kColumns) {
        ++column_;
      } else {
        column_ = 1;
        if (row_ >= kStatusTop) {
          row_ = std::min(row_ + 1, kRows);
        } else {
          NextRow();
        }
      }
    }
  }
  ++generation_;
}

void TextScreen::Put(int row, int column, const Cell& cell) {
  CheckPlace(row, column);
  cells_[row - 1][column - 1] = cell;
  ++generation_;
}

void TextScreen::LineEnd() {
  NextRow();
  column_ = 1;
  ++generation_;
}

void TextScreen::ClearRegion() {
  const Cell blank{' ', static_cast<std::uint8_t>(foreground_),
                   static_cast<std::uint8_t>(background_)};
  for (int row = top_; row <= bottom_; ++row) cells_[row - 1].fill(blank);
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

const TextScreen::Cell& TextScreen::At(int row, int column) const {
  CheckPlace(row, column);
  return cells_[row - 1][column - 1];
}

std::string TextScreen::RowText(int row) const {
  CheckPlace(row, 1);
  std::string text;
  text.reserve(kColumns);
  for (const Cell& cell : cells_[row - 1]) text += static_cast<char>(cell.glyph);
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
  for (int row = top_; row < bottom_; ++row) cells_[row - 1] = cells_[row];
  cells_[bottom_ - 1].fill(
      {' ', static_cast<std::uint8_t>(foreground_), static_cast<std::uint8_t>(background_)});
}

}  // namespace zq
