/*
 * Turns the answers into the bytes of the configuration and batch files and writes them. The byte
 * builders touch neither screen nor disk; the two Write functions show a progress screen and hand
 * the bytes to ReplaceFile, which checks the name and reports a failure together with it.
 */
#include "setup/file_writers.h"

#include "platform/failures.h"
#include "text/text_helpers.h"

namespace zq {
namespace {

constexpr const char* kLineEnd = "\r\n";

void AddLine(std::string& bytes, std::string_view line) {
  bytes += line;
  bytes += kLineEnd;
}

// The program writes into the current directory only, so a name that would lead
// elsewhere (a separator, a drive) is refused as a bad file name.
bool StaysInCurrentDirectory(std::string_view name) {
  if (name.empty() || name == "." || name == "..") return false;
  // The length 4 is given because the list itself holds a zero byte, where a plain literal would
  // end.
  return name.find_first_of(std::string_view("/\\:\0", 4)) == std::string_view::npos;
}

void ShowProgress(SetupConsole& console, int creatingColumn, std::string_view name) {
  console.Clear();
  console.Put(10, creatingColumn, "CREATING", 15);
  // CREATING has eight characters, so an offset of 9 leaves one blank before the name.
  console.Put(10, creatingColumn + 9, name, 9);
  console.Put(12, 32, "One moment please", 10);
  // No key is read before the writing starts, so the screen must be shown here.
  console.Refresh();
}

void ReplaceFile(SetupConsole& console, const std::string& name, const std::string& bytes) {
  // The batch file's name contains typed text: a door number of "1\2" is refused here before the
  // disk is touched.
  if (!StaysInCurrentDirectory(name)) throw FileWriteFailure{name, kBadFileName};
  try {
    console.FileStore().Replace(name, bytes, kNoLocation);
  } catch (const RuntimeFailure& failure) {
    // The number alone would not tell which of the two files failed, so the name is added.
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
  // With "d:\bulletin" and "bull12" the two lines are D:\BULLETIN\BULL12.SCR and
  // D:\BULLETIN\BULL12.BBS.
  AddLine(bytes, bulletin + ".SCR");
  AddLine(bytes, bulletin + ".BBS");
  // The empty ninth line: one more line end after the last line.
  bytes += kLineEnd;
  return bytes;
}

std::string BatchFileName(const SetupAnswers& answers) {
  return answers.batchPrefix + answers.doorNumber + ".BAT";
}

std::string BatchFileBytes(const SetupAnswers& answers) {
  std::string bytes;
  AddLine(bytes, "ECHO OFF");
  // The drive is changed first because CD acts on the current drive.
  AddLine(bytes, Capitals(answers.gameDrive) + ":");
  AddLine(bytes, "CD\\" + Capitals(answers.gameDir));
  AddLine(bytes, "ZQ-3 ZQ-3.CFG");
  AddLine(bytes, Capitals(answers.bbsDrive) + ":");
  AddLine(bytes, "CD\\" + Capitals(answers.bbsDir));
  // An empty command, as for Wildcat3, still gives its line end, which keeps the count at seven.
  AddLine(bytes, Capitals(answers.bbsCommand));
  return bytes;
}

void WriteConfigFile(SetupConsole& console, const SetupAnswers& answers) {
  ShowProgress(console, 32, kConfigFileName);
  ReplaceFile(console, kConfigFileName, ConfigFileBytes(answers));
}

void WriteBatchFile(SetupConsole& console, const SetupAnswers& answers) {
  const std::string name = BatchFileName(answers);
  ShowProgress(console, 31, name);
  ReplaceFile(console, name, BatchFileBytes(answers));
}

}  // namespace zq
