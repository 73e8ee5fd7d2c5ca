#include <string>

#include "setup/file_writers.h"
#include "setup/form.h"
#include "setup/setup_screens.h"
#include "text/colours.h"
#include "text/text_helpers.h"

namespace zq {
namespace {

// "Y" and "N" in any case choose the usual prefixes; any other answer is the prefix itself.
std::string PrefixFor(const std::string& answer) {
  // The capitals serve the comparison alone: "y" gives DOOR, but "Game" comes back as "Game".
  const std::string capitals = Capitals(answer);
  if (capitals == "Y") return "DOOR";
  if (capitals == "N") return "LIVE";
  return answer;
}

// The colon and first backslash are added here, so "c" and "wildcat" show as C:\WILDCAT.
std::string DriveAndDirectory(const std::string& drive, const std::string& directory) {
  return Capitals(drive) + ":\\" + Capitals(directory);
}

}  // namespace

void AskBatchQuestions(SetupConsole& console, SetupAnswers& answers) {
  for (;;) {
    console.Clear();
    answers.batchPrefix =
        PrefixFor(Ask(console, {6, "DOES YOUR SYSTEM USE DOORxx.BAT (Y/N)", 6, 43}));
    answers.doorNumber = Ask(console, {8, "WHAT NUMBER WILL THIS DOOR USE", 8, 36});
    answers.gameDrive = Ask(console, {10, "ENTER THE DRIVE FOR ZQ-3.EXE", 10, 38});
    answers.gameDir =
        Ask(console, {12, "ENTER THE PATH TO ZQ-3.EXE", 13, 32, "(Ex: WILDCAT\\DOORS\\ZQ-3)"});
    answers.bbsDrive = Ask(console, {15, "ENTER THE DRIVE FOR THE BBS PROGRAM", 15, 41});
    answers.bbsDir = Ask(console, {17, "ENTER PATH TO THE BBS PROGRAM", 18, 19, "(Ex: WILDCAT)"});
    if (answers.bbsKind == kOtherBbs) {
      // "EX:" in capitals, where the other examples say "Ex:": the set-up's own text, kept.
      answers.bbsCommand =
          Ask(console, {20, "ENTER THE COMMAND TO CALL BBS", 21, 27, "(EX: CAT for Wildcat)"});
    } else {
      answers.bbsCommand = answers.UsesCallInfo() ? "CAT" : "";
    }
    // A Linux directory with a DOS drive fits neither kind of file: all of it again.
    if (!answers.MixedAnswers()) return;
    console.Beep();
  }
}

bool ReviewBatchFile(SetupConsole& console, const SetupAnswers& answers) {
  // Linux answers are shown as they were given: a path is not a DOS one to capitalise.
  const bool onLinux = answers.LinuxAnswers();
  console.Clear();
  console.Put(2, 27, "INFORMATION FOR " + BatchFileName(answers), screen_colour::kLightBlue);
  console.Put(3, 27, Run(glyph::kDoubleHorizontal, 26), screen_colour::kBrightWhite);
  ShowValue(console, 6, "PATH TO ZQ-3.EXE", 26,
            onLinux ? answers.gameDir : DriveAndDirectory(answers.gameDrive, answers.gameDir));
  ShowValue(console, 8, "PATH TO THE BBS PROGRAM", 29,
            onLinux ? answers.bbsDir : DriveAndDirectory(answers.bbsDrive, answers.bbsDir));
  ShowValue(console, 10, "COMMAND TO CALL THE BBS PROGRAM", 37,
            onLinux ? answers.bbsCommand : Capitals(answers.bbsCommand));
  return ConfirmAnswers(console, 12);
}

}  // namespace zq
