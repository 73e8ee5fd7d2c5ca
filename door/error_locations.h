// Where the game's operations fail: the number each one gives a failure, shown as "at
// line N" in DPERR.LOG and by the error trap on both screens. The machine's pieces fail
// with no location (they do not know what the game was doing); the door gives a failure
// the location of the operation that called them.
#pragma once

#include <utility>

#include "platform/failures.h"
#include "scores/score_file_locations.h"

namespace zq {

// With the score file's, kAtLoadScoreFile (40) and kAtSaveScoreFile (41), kept beside the
// score file because the league reads it too.
enum ErrorLocation : int {
  kAtReadConfigFile = 10,
  kAtReadDropFile = 20,
  kAtOpenCallerLine = 30,
  kAtSendToCaller = 31,
  kAtWaitForClearToSend = 32,
  kAtConnectCallerLine = 33,
  kAtReadConfigLines = 42,
  kAtShowInstructions = 43,
  kAtWriteColourBulletin = 44,
  kAtWritePlainBulletin = 45,
  kAtAppendErrorLog = 50,
};

// What a failure at a location concerns, for the sysop's report of it.
enum class FailedOn {
  kNothingNamed,
  kConfigFile,  // the configuration file the command line names
  kDropFile,
  kCallerLine,  // the port the drop file names
  kBbsPort,     // the port of --connect
  kScoreFile,
  kInstructions,  // ZQ-3.TXT
  kColourBulletin,
  kPlainBulletin,
};

// Every location: its number, what the program was doing there in words ("loading the
// score file"), what it concerns, and whether it writes its file (a save, a bulletin, the
// error log).
struct LocationWords {
  int location = kNoLocation;
  // Kept in the row itself rather than pointed to, so that the table is not one that the
  // loader rewrites in every copy of the program.
  char doing[40] = "a place not known";
  FailedOn concerns = FailedOn::kNothingNamed;
  bool writes = false;
};

// The row of `location`; "a place not known", concerning nothing, for one not in the table.
const LocationWords& WordsOfLocation(int location);

// Runs `call` as part of the operation at `location`, returning what it returns. A failure
// it throws without a location leaves with this one; one that already names where it
// happened keeps it.
template <typename Call>
decltype(auto) AtLocation(int location, Call&& call) {
  try {
    return std::forward<Call>(call)();
  } catch (RuntimeFailure& failure) {
    if (failure.location == kNoLocation) failure.location = location;
    throw;
  }
}

}  // namespace zq
