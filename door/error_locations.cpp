/*
 * Gives a location number its words, its subject and whether it writes a file, by a linear search
 * of one constant table. A number without a row gets a default row, so callers need no check for a
 * miss.
 */
#include "door/error_locations.h"

#include <array>

namespace zq {

namespace {

// Each phrase has at most 39 characters, since `doing` holds 40 with the terminating zero; a
// longer one does not compile. The count goes up with each row added.
constexpr std::array<LocationWords, 13> kLocations = {{
    {kAtReadConfigFile, "reading the configuration file", FailedOn::kConfigFile, false},
    {kAtReadDropFile, "reading the drop file", FailedOn::kDropFile, false},
    {kAtOpenCallerLine, "opening the caller's line", FailedOn::kCallerLine, false},
    {kAtSendToCaller, "sending to the caller", FailedOn::kCallerLine, false},
    {kAtWaitForClearToSend, "waiting for clear-to-send", FailedOn::kCallerLine, false},
    {kAtConnectCallerLine, "connecting to the BBS's port", FailedOn::kBbsPort, false},
    {kAtLoadScoreFile, "loading the score file", FailedOn::kScoreFile, false},
    {kAtSaveScoreFile, "saving the score file", FailedOn::kScoreFile, true},
    {kAtReadConfigLines, "reading the configuration file again", FailedOn::kConfigFile, false},
    {kAtShowInstructions, "reading the instructions", FailedOn::kInstructions, false},
    {kAtWriteColourBulletin, "writing the colour bulletin", FailedOn::kColourBulletin, true},
    {kAtWritePlainBulletin, "writing the plain bulletin", FailedOn::kPlainBulletin, true},
    {kAtAppendErrorLog, "writing the error log", FailedOn::kNothingNamed, true},
}};

constexpr LocationWords kUnknownLocation{};

}  // namespace

const LocationWords& WordsOfLocation(int location) {
  for (const LocationWords& words : kLocations) {
    if (words.location == location) return words;
  }
  // A static row too, so the reference outlives the call.
  return kUnknownLocation;
}

}  // namespace zq
