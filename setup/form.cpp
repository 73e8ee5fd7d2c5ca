/*
 * Lays out questions and review lines with one set of columns and colours, so a value under review
 * sits the same distance from its arrow as a typed answer. Ask and ConfirmAnswers place the cursor
 * and choose the colour last, then leave the typing to ReadAnswer, which starts from exactly that
 * state.
 */
#include "setup/form.h"

#include "setup/line_editor.h"
#include "text/colours.h"
#include "text/text_helpers.h"

namespace zq {
namespace {

constexpr int kLabelColumn = 5;
constexpr int kLabelColour = screen_colour::kLightGreen;
constexpr int kArrowColour = screen_colour::kBrightWhite;
constexpr int kAnswerColour = screen_colour::kLightBlue;
constexpr std::string_view kArrow = "===>";
// Four cells of arrow and one blank: an arrow at column 14 puts the answer at 19.
constexpr int kAnswerOffset = 5;

}  // namespace

std::string Ask(SetupConsole& console, const Question& question, std::string_view refused) {
  console.Put(question.labelRow, kLabelColumn, question.label, kLabelColour);
  if (!question.example.empty()) {
    console.Put(question.arrowRow, kLabelColumn, question.example, kLabelColour);
  }
  console.Put(question.arrowRow, question.arrowColumn, kArrow, kArrowColour);
  console.Screen().MoveCursor(question.arrowRow, question.arrowColumn + kAnswerOffset);
  console.SelectColour(kAnswerColour);
  // The refused text is not drawn again; it is still on the screen, and its length tells the
  // editor how many cells to blank.
  return ReadAnswer(console, refused);
}

void ShowValue(SetupConsole& console, int row, std::string_view label, int arrowColumn,
               std::string_view value) {
  console.Put(row, kLabelColumn, label, kLabelColour);
  console.Put(row, arrowColumn, kArrow, kArrowColour);
  console.Put(row, arrowColumn + kAnswerOffset, value, kAnswerColour);
}

bool ConfirmAnswers(SetupConsole& console, int row) {
  for (;;) {
    console.Put(row, kLabelColumn, "ARE THESE CORRECT (Y/N)?", screen_colour::kBrightWhite);
    // The question's 24 characters fill columns 5 to 28, so the answer starts after one blank.
    console.Screen().MoveCursor(row, 30);
    console.SelectColour(kAnswerColour);
    const std::string answer = Capitals(ReadAnswer(console));
    if (answer == "Y") return true;
    if (answer == "N") return false;
    console.Beep();
    console.Blank(row, kLabelColumn, 50);
  }
}

void WaitAnyKey(SetupConsole& console) {
  // Each piece starts where the one before ends: 6 characters from column 1, 8 from 7, 11 from 15,
  // then the dots at 26.
  console.Put(22, 1, "Press ", screen_colour::kBrightWhite);
  console.Put(22, 7, "any key ", screen_colour::kLightGreen);
  console.Put(22, 15, "to continue", screen_colour::kBrightWhite);
  console.Put(22, 26, "...", screen_colour::kLightBlue);
  WaitForKey(console);
}

}  // namespace zq
