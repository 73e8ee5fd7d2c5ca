#include "setup/setup_dialogue.h"

#include "platform/error_words.h"
#include "platform/failures.h"
#include "setup/file_writers.h"
#include "setup/form.h"
#include "setup/setup_screens.h"

#include "text/colours.h"

namespace zq {
namespace {

std::string FailureText(int number) {
  const char* message = WordsOf(number).setupMessage;
  return *message != '\0' ? message : "Error " + std::to_string(number);
}

struct Progress {
  bool configWritten = false;
  std::string batchFile;  // set once the batch file is written
};

std::string WrittenSoFar(const Progress& progress) {
  if (!progress.batchFile.empty()) {
    return std::string(kConfigFileName) + " and " + progress.batchFile + " were written.";
  }
  if (progress.configWritten) {
    return std::string(kConfigFileName) + " was written; the batch file was not.";
  }
  return "Nothing was written.";
}

// The report stays on the screen until a key is pressed; when no key can come any more
// (the answers ended), the program ends at once.
SetupOutcome Stop(SetupConsole& console, int status, const std::string& what,
                  const std::string& after, bool waitForKey) {
  console.Clear();
  console.Put(10, 5, what, screen_colour::kLightRed);
  console.Put(12, 5, after, screen_colour::kBrightWhite);
  if (waitForKey) {
    try {
      WaitAnyKey(console);
    } catch (const RuntimeFailure&) {
    } catch (const SetupCancelled&) {
    }
  } else {
    console.Refresh();
  }
  return {status, what + " " + after};
}

}  // namespace

SetupOutcome SetupDialogue(SetupMachine& machine) {
  SetupConsole console(machine);
  SetupAnswers answers;
  Progress progress;
  try {
    ShowTitle(console);
    ChooseBbsKind(console, answers);
    do {
      AskBbsInformation(console, answers);
    } while (!ReviewBbsInformation(console, answers));
    WriteConfigFile(console, answers);
    progress.configWritten = true;
    WaitAnyKey(console);
    do {
      AskBatchQuestions(console, answers);
    } while (!ReviewBatchFile(console, answers));
    WriteBatchFile(console, answers);
    progress.batchFile = BatchFileName(answers);
    WaitAnyKey(console);
    ShowCompletionNotes(console, answers);
    ShowClosingScreen(console);
    return {};
  } catch (const FileWriteFailure& failure) {
    // Replace leaves an earlier file of that name untouched when it fails.
    const std::string kept = progress.configWritten
                                 ? std::string(kConfigFileName) + " stays as it was written."
                                 : "Any earlier " + failure.fileName + " is left as it was.";
    return Stop(console, kSetupWriteFailed,
                failure.fileName + " could not be written: " + FailureText(failure.number) +
                    " (error " + std::to_string(failure.number) + ").",
                "Set-up stopped. " + kept, true);
  } catch (const RuntimeFailure&) {
    // The only failure that reaches here is the keyboard's: the typed answers ran out.
    return Stop(console, kSetupInputEnded, "The answers ended before the set-up was done.",
                WrittenSoFar(progress), false);
  } catch (const SetupCancelled&) {
    return Stop(console, kSetupCancelled, "Set-up cancelled.", WrittenSoFar(progress), false);
  }
}

}  // namespace zq
