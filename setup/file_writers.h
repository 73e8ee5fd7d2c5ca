// The two files the set-up program leaves in the current directory: the game's
// configuration file and the batch file that the BBS runs to start the door.
#pragma once

#include <exception>
#include <string>
#include <string_view>
#include <utility>

#include "setup/setup_answers.h"
#include "setup/setup_console.h"

namespace zq {

inline constexpr const char* kConfigFileName = "ZQ-3.CFG";

// A file could not be created or written; number is the failure's error number.
struct FileWriteFailure : std::exception {
  FileWriteFailure(std::string name, int failureNumber)
      : fileName(std::move(name)), number(failureNumber) {}
  const char* what() const noexcept override { return "a file could not be written"; }

  std::string fileName;
  int number = 0;
};

// The configuration file's bytes: eight lines and an empty ninth, each ending CR LF.
std::string ConfigFileBytes(const SetupAnswers& answers);
// The batch file's name: prefix, door number and ".BAT", as typed; for Linux answers the
// node script's: prefix, door number and ".sh".
std::string BatchFileName(const SetupAnswers& answers);
// The batch file's seven lines, each ending CR LF.
std::string BatchFileBytes(const SetupAnswers& answers);

// For Linux answers: the configuration file in the game directory, the drop file of the
// answers, the node script's path there, and the script itself, a POSIX sh script that
// runs the door wrapper with that configuration file and the drop file the BBS gives it
// (the one of the answers when it gives none).
std::string GameDirConfigFile(const SetupAnswers& answers);
std::string AnsweredDropFile(const SetupAnswers& answers);
std::string NodeScriptPath(const SetupAnswers& answers);
std::string NodeScriptBytes(const SetupAnswers& answers, std::string_view doorWrapper);

// Show the progress screen and replace the file whole; a failure leaves any earlier file
// of that name as it was and throws FileWriteFailure.
void WriteConfigFile(SetupConsole& console, const SetupAnswers& answers);
// For Linux answers it writes the node script, mode 0755, in the batch file's place.
void WriteBatchFile(SetupConsole& console, const SetupAnswers& answers);

}  // namespace zq
