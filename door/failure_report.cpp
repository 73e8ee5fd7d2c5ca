#include "door/failure_report.h"

namespace zq {

// Every number the files and the line can fail with.
std::string_view MeaningOf(int number) {
  switch (number) {
    case kTypeMismatch:
      return "a number that is not one";
    case kFileNotFound:
      return "file not found";
    case kCommPortError:
      return "the caller's line failed";
    case kDiskFull:
      return "disk full";
    case kReadPastEnd:
      return "the file ends too early";
    case kBadFileName:
      return "bad file name";
    case kPermissionDenied:
      return "permission denied, or locked by another program";
    case kFileAccessError:
      return "file access error";
    case kPathNotFound:
      return "path not found";
    default:
      return "run-time failure";
  }
}

std::string_view PlaceOf(int location) {
  switch (location) {
    case kAtReadConfigFile:
      return "reading the configuration file";
    case kAtReadDropFile:
      return "reading the drop file";
    case kAtOpenCallerLine:
      return "opening the caller's line";
    case kAtSendToCaller:
      return "sending to the caller";
    case kAtWaitForClearToSend:
      return "waiting for clear-to-send";
    case kAtConnectCallerLine:
      return "connecting to the BBS's port";
    case kAtLoadScoreFile:
      return "loading the score file";
    case kAtSaveScoreFile:
      return "saving the score file";
    case kAtReadConfigLines:
      return "reading the configuration file again";
    case kAtShowInstructions:
      return "reading the instructions";
    case kAtWriteColourBulletin:
      return "writing the colour bulletin";
    case kAtWritePlainBulletin:
      return "writing the plain bulletin";
    case kAtAppendErrorLog:
      return "writing the error log";
    default:
      return "a place not known";
  }
}

bool WritesAt(int location) {
  return location == kAtSaveScoreFile || location == kAtWriteColourBulletin ||
         location == kAtWritePlainBulletin || location == kAtAppendErrorLog;
}

std::string FailureReport(const RuntimeFailure& failure, std::string_view file,
                          std::string_view log, std::string_view cause) {
  const std::string_view meaning = cause.empty() ? MeaningOf(failure.number) : cause;
  std::string line = "ZQ-3: error " + std::to_string(failure.number) + " (" + std::string(meaning) +
                     ") at line " + std::to_string(failure.location) + ", " +
                     std::string(PlaceOf(failure.location));
  if (!file.empty()) line += ": " + std::string(file);
  line += log.empty() ? "; DPERR.LOG could not be written" : "; logged in " + std::string(log);
  return line;
}

}  // namespace zq
