// The set-up program's whole course: the BBS questions and their review, the
// configuration file, the batch questions and their review, the batch file, and the
// closing screens.
#pragma once

#include <string>

#include "setup/setup_console.h"

namespace zq {

inline constexpr int kSetupDone = 0;
inline constexpr int kSetupWriteFailed = 1;
inline constexpr int kSetupInputEnded = 2;
inline constexpr int kSetupCancelled = 3;

struct SetupOutcome {
  int exitStatus = kSetupDone;
  // What went wrong and what was left written, for the sysop's terminal once the screen
  // is gone; empty when the set-up was done.
  std::string report;
};

SetupOutcome SetupDialogue(SetupMachine& machine);

}  // namespace zq
