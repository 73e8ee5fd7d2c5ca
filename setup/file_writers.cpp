/*
 * Turns the sysop's answers into the bytes of the configuration file and of the batch file or node
 * script, and writes them to the current directory. The functions that build bytes and names have
 * no side effects; WriteConfigFile and WriteBatchFile show a progress screen and then replace the
 * file. LinuxAnswers decides both the suffix in BatchFileName and the content in WriteBatchFile,
 * so the two stay in step. A refused name, a failed write and a failed change of mode all reach
 * the caller as FileWriteFailure.
 */
#include "setup/file_writers.h"

#include "platform/failures.h"
#include "text/colours.h"
#include "text/control_bytes.h"
#include "text/text_helpers.h"

namespace zq {
namespace {

// For the DOS files only. The node script gets plain "\n", because a shell would take a carriage
// return as part of the line's last word.
void AddLine(std::string& bytes, std::string_view line) {
  bytes += line;
  bytes += kLineEnd;
}

// The program writes into the current directory only, so a name that would lead
// elsewhere (a separator, a drive) is refused as a bad file name.
bool StaysInCurrentDirectory(std::string_view name) {
  if (name.empty() || name == "." || name == "..") return false;
  // The length 4 is given because the set ends in a zero byte; without it the view would stop
  // before that byte and a name containing one would pass.
  return name.find_first_of(std::string_view("/\\:\0", 4)) == std::string_view::npos;
}

// The name starts 9 columns after "CREATING", which is 8 letters and a blank. Refresh is needed
// because no key is awaited before the writing starts.
void ShowProgress(SetupConsole& console, int creatingColumn, std::string_view name) {
  console.Clear();
  console.Put(10, creatingColumn, "CREATING", screen_colour::kBrightWhite);
  console.Put(10, creatingColumn + 9, name, screen_colour::kLightBlue);
  console.Put(12, 32, "One moment please", screen_colour::kLightGreen);
  console.Refresh();
}

void ReplaceFile(SetupConsole& console, const std::string& name, const std::string& bytes) {
  // Checked before the file store is touched. The batch file's name is built from typed text, so a
  // prefix such as "..\X" is stopped here.
  if (!StaysInCurrentDirectory(name)) throw FileWriteFailure{name, kBadFileName};
  try {
    console.FileStore().Replace(name, bytes, kNoLocation);
  } catch (const RuntimeFailure& failure) {
    // The error number is kept and the file's name added, so the caller can tell which of the two
    // files failed.
    throw FileWriteFailure{name, failure.number};
  }
}

}  // namespace

std::string ConfigFileBytes(const SetupAnswers& answers) {
  const std::string dropFileName = answers.UsesCallInfo() ? "CALLINFO.BBS" : "DOOR.SYS";
  const std::string bulletin =
      Capitals(answers.bulletinDir) + "\\" + Capitals(answers.bulletinName);
  std::string bytes;
  AddLine(bytes, answers.dropFileKind);
  AddLine(bytes, answers.bbsName);
  AddLine(bytes, answers.sysopFirstName);
  AddLine(bytes, answers.sysopLastName);
  AddLine(bytes, Capitals(answers.dropFileDir) + "\\" + dropFileName);
  AddLine(bytes, answers.lockedBaud);
  AddLine(bytes, bulletin + ".SCR");
  AddLine(bytes, bulletin + ".BBS");
  // The empty ninth line: one more line end after the last line.
  bytes += kLineEnd;
  return bytes;
}

std::string BatchFileName(const SetupAnswers& answers) {
  return answers.batchPrefix + answers.doorNumber + (answers.LinuxAnswers() ? ".sh" : ".BAT");
}

std::string BatchFileBytes(const SetupAnswers& answers) {
  std::string bytes;
  AddLine(bytes, "ECHO OFF");
  AddLine(bytes, Capitals(answers.gameDrive) + ":");
  AddLine(bytes, "CD\\" + Capitals(answers.gameDir));
  AddLine(bytes, "ZQ-3 ZQ-3.CFG");
  AddLine(bytes, Capitals(answers.bbsDrive) + ":");
  AddLine(bytes, "CD\\" + Capitals(answers.bbsDir));
  // For Wildcat3 the command is empty, so the seventh line is just a line end.
  AddLine(bytes, Capitals(answers.bbsCommand));
  return bytes;
}

namespace {

// A word of the shell as typed, whatever it holds: in single quotes, each quote in it
// written as '\''.
std::string ShellWord(std::string_view text) {
  std::string word = "'";
  for (const char c : text) {
    if (c == '\'') {
      // A single quote cannot be escaped inside single quotes, so the word is closed, a quote
      // added with a backslash, and the word opened again: it's becomes 'it'\''s'.
      word += "'\\''";
    } else {
      word += c;
    }
  }
  return word + "'";
}

// The directory as given, without the separators at its end ("/" stays "/").
std::string WithoutTrailingSlashes(std::string directory) {
  while (directory.size() > 1 && directory.back() == '/') directory.pop_back();
  return directory;
}

// Puts exactly one slash before the name: "/opt/zq//" gives /opt/zq/ZQ-3.CFG, and "/" gives
// /ZQ-3.CFG.
std::string InDirectory(const std::string& directory, std::string_view name) {
  const std::string base = WithoutTrailingSlashes(directory);
  return (base == "/" ? base : base + "/") + std::string(name);
}

}  // namespace

std::string GameDirConfigFile(const SetupAnswers& answers) {
  return InDirectory(answers.gameDir, kConfigFileName);
}

std::string AnsweredDropFile(const SetupAnswers& answers) {
  const std::string name = answers.UsesCallInfo() ? "CALLINFO.BBS" : "DOOR.SYS";
  // A drop-file directory given as DOS path is named as line 5 of the configuration file
  // names it; the game finds it by that name.
  if (!answers.dropFileDir.starts_with('/')) return Capitals(answers.dropFileDir) + "\\" + name;
  return InDirectory(answers.dropFileDir, name);
}

std::string NodeScriptPath(const SetupAnswers& answers) {
  return InDirectory(answers.gameDir, BatchFileName(answers));
}

std::string NodeScriptBytes(const SetupAnswers& answers, std::string_view doorWrapper) {
  // With no argument, "set --" makes the answered drop file the only one, so a single exec line
  // serves both cases. "$@" passes each argument on whole, even with blanks in it, and exec
  // replaces the shell, so the BBS receives the wrapper's own exit status.
  const std::string lines[] = {
      "#!/bin/sh",
      "# " + BatchFileName(answers) +
          ": the door command of Korvanth for the BBS, written by zqsetup.",
      "# The BBS runs it with the node's drop file (and any option of zq3-door before it);",
      "# with no argument it takes the drop file of the set-up's answers.",
      "if [ $# -eq 0 ]; then",
      "  set -- " + ShellWord(AnsweredDropFile(answers)),
      "fi",
      "exec " + ShellWord(doorWrapper) + " --config=" + ShellWord(GameDirConfigFile(answers)) +
          " \"$@\"",
  };
  std::string bytes;
  for (const std::string& line : lines) bytes += line + "\n";
  return bytes;
}

void WriteConfigFile(SetupConsole& console, const SetupAnswers& answers) {
  ShowProgress(console, 32, kConfigFileName);
  ReplaceFile(console, kConfigFileName, ConfigFileBytes(answers));
}

void WriteBatchFile(SetupConsole& console, const SetupAnswers& answers) {
  const std::string name = BatchFileName(answers);
  ShowProgress(console, 31, name);
  if (!answers.LinuxAnswers()) {
    ReplaceFile(console, name, BatchFileBytes(answers));
    return;
  }
  ReplaceFile(console, name, NodeScriptBytes(answers, console.Machine().doorWrapper));
  const auto& makeExecutable = console.Machine().makeExecutable;
  // The file has to exist before its mode can be set. A machine without a makeExecutable function
  // counts as a failure, since the BBS could not run the script as a command; the script itself
  // stays written.
  const int failed = makeExecutable ? makeExecutable(name) : kFileAccessError;
  if (failed != 0) throw FileWriteFailure{name, failed};
}

}  // namespace zq
