#include "setup/form.h"

#include "setup/line_editor.h"
#include "text/text_helpers.h"

namespace zq {
namespace {

constexpr int kLabelColumn = 5;
constexpr int kLabelColour = 10;
constexpr int kArrowColour = 15;
constexpr int kAnswerColour = 9;
constexpr std::string_view kArrow = "===>";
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
    console.Put(row, kLabelColumn, "ARE THESE CORRECT (Y/N)?", 15);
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
  console.Put(22, 1, "Press ", 15);
  console.Put(22, 7, "any key ", 10);
  console.Put(22, 15, "to continue", 15);
  console.Put(22, 26, "...", 9);
  WaitForKey(console);
}

}  // namespace zq
