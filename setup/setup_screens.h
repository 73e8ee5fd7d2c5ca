// The screens of the set-up dialogue, in the order the sysop meets them.
#pragma once

#include "setup/setup_answers.h"
#include "setup/setup_console.h"

namespace zq {

// bbs_screens.cpp
void ShowTitle(SetupConsole& console);
// Sets bbsKind and dropFileKind; asks until the answer is "1", "2" or "3".
void ChooseBbsKind(SetupConsole& console, SetupAnswers& answers);
void AskBbsInformation(SetupConsole& console, SetupAnswers& answers);
// True when the sysop confirms the BBS information.
bool ReviewBbsInformation(SetupConsole& console, const SetupAnswers& answers);

// batch_screens.cpp
void AskBatchQuestions(SetupConsole& console, SetupAnswers& answers);
bool ReviewBatchFile(SetupConsole& console, const SetupAnswers& answers);

// closing_screens.cpp
void ShowCompletionNotes(SetupConsole& console, const SetupAnswers& answers);
void ShowClosingScreen(SetupConsole& console);

}  // namespace zq
