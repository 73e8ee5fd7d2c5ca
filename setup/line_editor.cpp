/*
 * Reads keys one at a time into an answer and keeps the screen in step with it. The cursor
 * position on entry is the anchor from which every later cell is worked out, so callers must place
 * the cursor first.
 */
#include "setup/line_editor.h"
#include "text/control_bytes.h"

#include <algorithm>
#include <cstdint>

namespace zq {
namespace {

// The cell that holds the answer's character number `index` (from 0): a long answer
// runs on at column 1 of the next row, as the echo does.
void MoveToCharacter(TextScreen& screen, int startRow, int startColumn, std::size_t index) {
  // On 80 columns, a start at column 78 and index 5 give offset 82: one row down, column 3. The
  // row is capped at the last one.
  const int offset = startColumn - 1 + static_cast<int>(index);
  const int row = std::min(startRow + offset / TextScreen::kColumns, TextScreen::kRows);
  screen.MoveCursor(row, offset % TextScreen::kColumns + 1);
}

}  // namespace

std::string ReadAnswer(SetupConsole& console, std::string_view refused) {
  TextScreen& screen = console.Screen();
  const int startRow = screen.CursorRow();
  const int startColumn = screen.CursorColumn();
  std::size_t shownBefore = refused.size();
  std::string answer;
  for (;;) {
    const Key key = console.NextKey();
    if (key.kind != Key::Kind::kByte) continue;
    const std::uint8_t byte = key.byte;
    // Byte 127 passes this test and is handled as a backspace further down.
    if (byte < ' ' && byte != kCarriageReturn && byte != kLineFeed && byte != kBackspace) {
      continue;
    }
    if (shownBefore > 0) {
      for (; shownBefore > 0; --shownBefore) {
        MoveToCharacter(screen, startRow, startColumn, shownBefore - 1);
        screen.Write(" ");
      }
      MoveToCharacter(screen, startRow, startColumn, 0);
    }
    if (byte == kCarriageReturn || byte == kLineFeed) {
      screen.LineEnd();
      return answer;
    }
    if (byte == kBackspace || byte == kDelete) {
      // Nothing typed is left to remove, so the cursor cannot move back into the label.
      if (answer.empty()) continue;
      answer.pop_back();
      MoveToCharacter(screen, startRow, startColumn, answer.size());
      screen.Write(" ");
      MoveToCharacter(screen, startRow, startColumn, answer.size());
      continue;
    }
    // Enter and backspace are handled above, so a full answer can still be ended or shortened.
    if (answer.size() >= kMaxAnswerLength) {
      console.Beep();
      continue;
    }
    answer += static_cast<char>(byte);
    screen.Write(answer.substr(answer.size() - 1));
  }
}

void WaitForKey(SetupConsole& console) {
  console.NextKey();
}

}  // namespace zq
