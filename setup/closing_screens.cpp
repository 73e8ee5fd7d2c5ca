/*
 * Shows the sysop what to do with the two finished files, then a farewell screen with a drawn
 * glass. ShowCompletionNotes picks the DOS or the Linux wording with the same LinuxAnswers test
 * that chooses the file's name and content, so the notes match what was written. They state that
 * the set-up is complete, so they belong after both files have been written without a failure.
 */
#include <string>

#include "setup/file_writers.h"
#include "setup/form.h"
#include "setup/line_editor.h"
#include "setup/setup_screens.h"

#include "text/colours.h"

namespace zq {
namespace {

// One line of the drawing and the screen position of its first cell.
struct FigureRow {
  int row;
  int column;
  std::string glyphs;
};

// The stemmed glass on the closing screen.
std::string Sides(int inside) {
  // The result is two cells wider than `inside`: Sides(13) covers 15 cells.
  return Run(glyph::kFullBlock, 1) + Run(' ', inside) + Run(glyph::kFullBlock, 1);
}

void DrawGlass(SetupConsole& console) {
  const std::string stem = Sides(1);
  // Every row is centred on column 40, so a changed width needs a changed start column. Row 5 is
  // 15 cells from 33 and ends at 47; row 9 is 9 cells from 36 and ends at 44; the stem is 3 cells
  // from 39.
  const FigureRow rows[] = {
      {5, 33, Sides(13)},
      {6, 33, Sides(13)},
      {7, 34, Sides(11)},
      {8, 35, Sides(9)},
      {9, 36, Sides(7)},
      {10, 37,
       Run(glyph::kFullBlock, 1) + Run(glyph::kLowerHalfBlock, 2) + " " +
           Run(glyph::kLowerHalfBlock, 2) + Run(glyph::kFullBlock, 1)},
      {11, 39, stem},
      {12, 39, stem},
      {13, 39, stem},
      {14, 37,
       Run(glyph::kLowerHalfBlock, 1) + Run(glyph::kUpperHalfBlock, 1) + Run(' ', 3) +
           Run(glyph::kUpperHalfBlock, 1) + Run(glyph::kLowerHalfBlock, 1)},
      {15, 35,
       Run(glyph::kLowerHalfBlock, 1) + Run(glyph::kUpperHalfBlock, 1) + Run(' ', 7) +
           Run(glyph::kUpperHalfBlock, 1) + Run(glyph::kLowerHalfBlock, 1)},
      {16, 34, Run(glyph::kUpperHalfBlock, 13)},
  };
  for (const FigureRow& row : rows)
    console.Put(row.row, row.column, row.glyphs, screen_colour::kLightBlue);
}

}  // namespace

namespace {

// For Linux answers: where the two files belong and the command the BBS runs.
void ShowNodeScriptNotes(SetupConsole& console, const SetupAnswers& answers) {
  // The same function names the file when it is written, so the notes cannot show a different
  // name.
  const std::string script = BatchFileName(answers);
  console.Clear();
  console.Put(6, 5, "Set up of ZQ-3.CFG and the node script " + script + " is complete.",
              screen_colour::kLightGreen);
  console.Put(7, 5, "Both belong in the game directory " + answers.gameDir + ";",
              screen_colour::kLightGreen);
  console.Put(8, 5, "move them there if they were written elsewhere.", screen_colour::kLightGreen);
  console.Put(10, 5, "The door command to give the BBS, with the node's drop file:",
              screen_colour::kBrightWhite);
  // Slashes at the end of the typed directory are dropped here: "/opt/zq/" with script DOOR1.sh is
  // shown as /opt/zq/DOOR1.sh. DROP-FILE stands for the path that the BBS fills in.
  console.Put(11, 5, NodeScriptPath(answers) + " DROP-FILE", screen_colour::kLightCyan);
  console.Put(
      13, 5,
      "It runs " + console.Machine().doorWrapper + " with " + GameDirConfigFile(answers) + ";",
      screen_colour::kBrightWhite);
  // This is the default that NodeScriptBytes puts in the script for a call without arguments.
  console.Put(14, 5, "without a drop file it takes " + AnsweredDropFile(answers) + ".",
              screen_colour::kBrightWhite);
  WaitAnyKey(console);
}

}  // namespace

// Linux answers get their own notes and leave early, since the advice below is about DOS
// directories and a batch file.
void ShowCompletionNotes(SetupConsole& console, const SetupAnswers& answers) {
  if (answers.LinuxAnswers()) {
    ShowNodeScriptNotes(console, answers);
    return;
  }
  const std::string batchFile = BatchFileName(answers);
  console.Clear();
  console.Put(6, 5, "Set up of ZQ-3.CFG and " + batchFile + " files is complete.  You must",
              screen_colour::kLightGreen);
  console.Put(7, 5, "now move the file " + batchFile + " to the same directory as Wildcat and",
              screen_colour::kLightGreen);
  console.Put(8, 5, "move the file ZQ-3.CFG into the same directory as ZQ-3.EXE.",
              screen_colour::kLightGreen);
  console.Put(10, 5, "Please note that if you are using a BBS OTHER THAN Wildcat, you may have",
              screen_colour::kBrightWhite);
  console.Put(11, 5, "to make some minor, cosmetic changes to " + batchFile + ", in order for",
              screen_colour::kBrightWhite);
  console.Put(12, 5, "it to work properly with your BBS.", screen_colour::kBrightWhite);
  WaitAnyKey(console);
}

void ShowClosingScreen(SetupConsole& console) {
  console.Clear();
  DrawGlass(console);
  console.Put(3, 13, "Thank you for choosing a Quillmere Systems door product!",
              screen_colour::kBrightWhite);
  console.Put(18, 5, "Once you've compared us to the competition...", screen_colour::kBrightWhite);
  // Row 19 is put in three pieces for the sake of the colours. This one has 19 characters from
  // column 5 and ends with a blank in column 23, so the name follows at 24.
  console.Put(19, 5, "The choice becomes ", screen_colour::kBrightWhite);
  console.Put(19, 24, "QUILLMERE", screen_colour::kLightBlue);
  // One blank column after the name.
  console.Put(19, 34, "clear!  Quillmere Systems International!", screen_colour::kBrightWhite);
  // Written out here instead of calling WaitAnyKey because this line blinks and has its own
  // background; the attribute is added to the colour number.
  console.Put(22, 1, "Press any key to continue...",
              screen_colour::kBlinking + screen_colour::kBrightWhite, screen_colour::kBlue);
  console.SelectColour(screen_colour::kCyan);
  WaitForKey(console);
  console.Clear();
  // No key is awaited after this Clear, so the empty screen is sent out explicitly.
  console.Refresh();
}

}  // namespace zq
