/*
 * Leads the sysop through the BBS half of the set-up: a title, a boxed menu for the kind of BBS,
 * the questions about it and a review of the answers. Everything typed is kept in the SetupAnswers
 * object that the caller passes from screen to screen. ChooseBbsKind has to run before the other
 * two, because the drop file's name and the example path follow from bbsKind. The review changes
 * nothing and only returns whether the sysop agreed, so asking again is left to the caller.
 */
#include <array>
#include <string>

#include "platform/open_text.h"
#include "setup/form.h"
#include "setup/line_editor.h"
#include "setup/setup_screens.h"
#include "text/colours.h"
#include "text/text_helpers.h"

namespace zq {
namespace {

// The key is compared with the whole typed answer, so "01" or "1 " chooses nothing.
struct BbsChoice {
  const char* key;
  const char* bbsKind;
  const char* dropFileKind;
};

// Choices 2 and 3 share drop-file kind "2" and differ only in bbsKind, which still matters: it
// selects the example path here and decides whether the batch questions ask for a BBS command.
constexpr std::array<BbsChoice, 3> kBbsChoices{{
    {"1", kWildcat1, "1"},
    {"2", kWildcat3, "2"},
    {"3", kOtherBbs, "2"},
}};

// One row of the menu box: the left edge, three columns of the number cell, the
// divider, thirty columns of the text cell and the right edge.
std::string BoxRow(unsigned char left, unsigned char fill, unsigned char divider,
                   unsigned char right) {
  // The widths add up to 1 + 3 + 1 + 30 + 1 = 36 cells, the same as the two corners and 34 cells
  // that DrawMenu uses for rows 8 and 9. Change one and the other must follow, or the right edge
  // breaks.
  return Run(left, 1) + Run(fill, 3) + Run(divider, 1) + Run(fill, 30) + Run(right, 1);
}

// The frame is drawn first and the texts after it, since the blanks inside the frame's rows would
// wipe out texts already there.
void DrawMenu(SetupConsole& console) {
  constexpr int kBoxColumn = 22;
  constexpr int kBoxColour = screen_colour::kBlue;
  console.Clear();
  console.Put(8, kBoxColumn,
              Run(glyph::kDoubleTopLeft, 1) + Run(glyph::kDoubleHorizontal, 34) +
                  Run(glyph::kDoubleTopRight, 1),
              kBoxColour);
  console.Put(9, kBoxColumn,
              Run(glyph::kDoubleVertical, 1) + Run(' ', 34) + Run(glyph::kDoubleVertical, 1),
              kBoxColour);
  console.Put(10, kBoxColumn,
              BoxRow(glyph::kDoubleTeeRight, glyph::kDoubleHorizontal, glyph::kDoubleSingleTeeDown,
                     glyph::kDoubleTeeLeft),
              kBoxColour);
  // Rows 11, 13 and 15 hold one choice each; the rules between them are drawn on rows 12 and 14.
  for (int row : {11, 13, 15}) {
    console.Put(row, kBoxColumn,
                BoxRow(glyph::kDoubleVertical, ' ', glyph::kSingleVertical, glyph::kDoubleVertical),
                kBoxColour);
  }
  for (int row : {12, 14}) {
    console.Put(row, kBoxColumn,
                BoxRow(glyph::kSingleDoubleTeeRight, glyph::kSingleHorizontal,
                       glyph::kSingleCrossing, glyph::kSingleDoubleTeeLeft),
                kBoxColour);
  }
  console.Put(16, kBoxColumn,
              BoxRow(glyph::kDoubleBottomLeft, glyph::kDoubleHorizontal, glyph::kDoubleSingleTeeUp,
                     glyph::kDoubleBottomRight),
              kBoxColour);

  console.Put(9, 32, "BBS CONFIGURATION", screen_colour::kLightGreen);
  // With the left edge in column 22, the number cell covers columns 23 to 25 and the divider is in
  // 26. So the digit in 24 is centred, and a text from 28 leaves one blank after the divider.
  console.Put(11, 24, "1", screen_colour::kLightRed);
  console.Put(13, 24, "2", screen_colour::kLightRed);
  console.Put(15, 24, "3", screen_colour::kLightRed);
  console.Put(11, 28, "Wildcat Version 1.xx or 2.xx", screen_colour::kLightCyan);
  console.Put(13, 28, "Wildcat Version 3.xx", screen_colour::kLightCyan);
  console.Put(15, 28, "Other BBS Than Wildcat", screen_colour::kLightCyan);
  console.Put(18, 30, "Enter Your Choice: ", screen_colour::kBrightWhite);
}

// Shared by the questions and their review. Both clear the screen first, as this only adds the
// heading.
void DrawBbsHeading(SetupConsole& console) {
  console.Put(2, 36, "BBS INFO", screen_colour::kLightBlue);
  console.Put(3, 36, Run(glyph::kDoubleHorizontal, 8), screen_colour::kBrightWhite);
}

// Only the four exact answers count here, unlike the reviews, which take any case.
bool IsExactly(const std::string& answer, std::string_view capital, std::string_view small) {
  // A longer answer such as "yes" matches neither spelling, so the caller's loop rings the bell
  // and asks again.
  return answer == capital || answer == small;
}

}  // namespace

void ShowTitle(SetupConsole& console) {
  console.Clear();
  console.Put(11, 1, CentreText("Set-up Program for Korvanth door game."),
              screen_colour::kLightBlue);
  console.Put(13, 1, CentreText("Used to create ZQ-3.CFG and DOORxx or LIVExx.BAT files"),
              screen_colour::kBrightWhite);
  WaitAnyKey(console);
}

// Returns only once a listed key has been typed, so bbsKind and dropFileKind are set together from
// one table row and cannot disagree.
void ChooseBbsKind(SetupConsole& console, SetupAnswers& answers) {
  for (;;) {
    DrawMenu(console);
    // The prompt is 19 characters long from column 30, so the answer starts in column 49.
    // ReadAnswer begins wherever the cursor stands.
    console.Screen().MoveCursor(18, 49);
    console.SelectColour(screen_colour::kLightRed);
    const std::string answer = ReadAnswer(console);
    for (const BbsChoice& choice : kBbsChoices) {
      if (answer == choice.key) {
        answers.bbsKind = choice.bbsKind;
        answers.dropFileKind = choice.dropFileKind;
        return;
      }
    }
    // The next pass draws the whole menu again, which also removes the refused answer.
    console.Beep();
  }
}

void AskBbsInformation(SetupConsole& console, SetupAnswers& answers) {
  console.Clear();
  DrawBbsHeading(console);
  answers.bbsName = Ask(console, {6, "BBS NAME", 6, 14});
  answers.sysopFirstName = Ask(console, {8, "SYSOP'S FIRST NAME", 8, 24});
  answers.sysopLastName = Ask(console, {10, "SYSOP'S LAST NAME", 10, 23});
  // Only the name and example shown depend on the kind of BBS. The directory is stored as typed,
  // and the file name is joined on later.
  answers.dropFileDir =
      Ask(console, {12, answers.UsesCallInfo() ? "PATH TO CALLINFO.BBS" : "PATH TO DOOR.SYS", 13,
                    22, answers.bbsKind == kOtherBbs ? "(Ex: D:\\PCBOARD)" : "(Ex: D:\\WILDCAT)"});
  for (;;) {
    // A refused answer stays on the screen; the next one is typed over it.
    const std::string locked = Ask(console, {15, "LOCKED DTE (Y/N)", 15, 22});
    if (IsExactly(locked, "Y", "y")) {
      // A rate the game could not open the line at would end every visit with error 64.
      // A refused rate stays beside the question until the first key of the next one, which
      // is never read into its digits.
      for (std::string refusedRate;;) {
        // On the first pass refusedRate is empty, so the editor has nothing to blank.
        answers.lockedBaud = Ask(console, {17, "BAUD RATE TO LOCK AT", 17, 26}, refusedRate);
        if (IsLockedRateText(answers.lockedBaud)) break;
        console.Beep();
        refusedRate = answers.lockedBaud;
      }
      break;
    }
    if (IsExactly(locked, "N", "n")) {
      // The word takes the rate's place in the answers and goes into the configuration file as it
      // stands.
      answers.lockedBaud = "NO";
      break;
    }
    console.Beep();
  }
  // The bulletin label takes the place of the baud question.
  console.Blank(17, 5, 70);
  answers.bulletinDir = Ask(console, {17, "PATH TO BULLETINS", 18, 22, "(Ex: D:\\BULLETIN)"});
  answers.bulletinName = Ask(console, {20, "NAME OF BULLETIN", 21, 18, "(Ex: BULL12)"});
}

// Shows paths in capitals with the file name joined on, and names as typed, which is how
// ConfigFileBytes writes them. The stored answers stay untouched.
bool ReviewBbsInformation(SetupConsole& console, const SetupAnswers& answers) {
  console.Clear();
  DrawBbsHeading(console);
  // Each arrow stands one blank after its label: "BBS NAME" fills columns 5 to 12, so its arrow is
  // at 14.
  ShowValue(console, 6, "BBS NAME", 14, answers.bbsName);
  ShowValue(console, 8, "SYSOP'S FIRST NAME", 24, answers.sysopFirstName);
  ShowValue(console, 10, "SYSOP'S LAST NAME", 23, answers.sysopLastName);
  if (answers.UsesCallInfo()) {
    ShowValue(console, 12, "PATH TO CALLINFO.BBS", 26,
              Capitals(answers.dropFileDir) + "\\CALLINFO.BBS");
  } else {
    ShowValue(console, 12, "PATH TO DOOR.SYS", 22, Capitals(answers.dropFileDir) + "\\DOOR.SYS");
  }
  ShowValue(console, 14, "LOCKED DTE", 16, answers.lockedBaud);
  ShowValue(console, 16, "PATH TO BULLETINS", 23, Capitals(answers.bulletinDir));
  ShowValue(console, 18, "NAME OF BULLETINS", 23, Capitals(answers.bulletinName));
  return ConfirmAnswers(console, 20);
}

}  // namespace zq
