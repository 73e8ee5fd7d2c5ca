// Run-time failures travel as exceptions to the one place that catches them (the game's
// run loop), so no destructor ever has to send anything.
#pragma once

namespace zq {

// Error numbers with fixed meanings.
enum ErrorNumber : int {
  // A number field of the score file that holds no number.
  kTypeMismatch = 13,
  kFileNotFound = 53,
  kCommPortError = 57,
  // The machine's own file failures; they get only the general messages.
  kDiskFull = 61,
  kReadPastEnd = 62,
  kBadFileName = 64,
  kPermissionDenied = 70,
  kFileAccessError = 75,
  kPathNotFound = 76,
};

// Where a failure happened: a fixed number for each operation that can fail, shown as
// "at line N" in DPERR.LOG. 0 when no location is known.
enum ErrorLocation : int {
  kNoLocation = 0,
  kAtReadConfigFile = 10,
  kAtReadDropFile = 20,
  kAtOpenCallerLine = 30,
  kAtSendToCaller = 31,
  kAtWaitForClearToSend = 32,
  kAtConnectCallerLine = 33,
  kAtLoadScoreFile = 40,
  kAtSaveScoreFile = 41,
  kAtReadConfigLines = 42,
  kAtShowInstructions = 43,
  kAtWriteColourBulletin = 44,
  kAtWritePlainBulletin = 45,
  kAtAppendErrorLog = 50,
};

struct RuntimeFailure {
  int number = 0;
  int location = kNoLocation;
};

}  // namespace zq
