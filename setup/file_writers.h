// The two files the set-up program leaves in the current directory: the game's
// configuration file and the batch file that the BBS runs to start the door.
#pragma once

#include <string>

#include "setup/setup_answers.h"
#include "setup/setup_console.h"

namespace zq {

inline constexpr const char* kConfigFileName = "ZQ-3.CFG";

// A file could not be created or written; number is the failure's error number.
struct FileWriteFailure {
  std::string fileName;
  int number = 0;
};

// The configuration file's bytes: eight lines and an empty ninth, each ending CR LF.
std::string ConfigFileBytes(const SetupAnswers& answers);
// The batch file's name: prefix, door number and ".BAT", as typed.
std::string BatchFileName(const SetupAnswers& answers);
// The batch file's seven lines, each ending CR LF.
std::string BatchFileBytes(const SetupAnswers& answers);

// Show the progress screen and replace the file whole; a failure leaves any earlier file
// of that name as it was and throws FileWriteFailure.
void WriteConfigFile(SetupConsole& console, const SetupAnswers& answers);
void WriteBatchFile(SetupConsole& console, const SetupAnswers& answers);

}  // namespace zq
