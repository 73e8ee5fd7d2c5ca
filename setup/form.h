// The pieces every set-up screen is built from: the question form with its arrow, the
// review lines, the yes/no confirmation and the "Press any key" line.
#pragma once

#include <string>
#include <string_view>

#include "setup/setup_console.h"
#include "text/glyphs.h"

namespace zq {

// A question: the label at column 5 of labelRow; when there is an example, it stands at
// column 5 of arrowRow; the arrow at arrowRow, arrowColumn and the answer five columns
// after the arrow's start.
struct Question {
  int labelRow;
  std::string_view label;
  int arrowRow;
  int arrowColumn;
  std::string_view example = {};
};

// Draws the question and reads the answer in colour 9; `refused`, the answer refused
// there last, stays shown until the first key of the next one (ReadAnswer).
std::string Ask(SetupConsole& console, const Question& question, std::string_view refused = {});

// A review line: label at row, 5, the arrow at arrowColumn and the value after it.
void ShowValue(SetupConsole& console, int row, std::string_view label, int arrowColumn,
               std::string_view value);

// "ARE THESE CORRECT (Y/N)?" at row, 5 until the answer is Y or N in capitals; anything
// else rings the bell and blanks the row before asking again.
bool ConfirmAnswers(SetupConsole& console, int row);

// "Press any key to continue..." on row 22, then waits for a key.
void WaitAnyKey(SetupConsole& console);

}  // namespace zq
