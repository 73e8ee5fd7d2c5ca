// How long the league waits for others before it gives up for this run.
#pragma once

#include <chrono>

namespace zq::league {

// How long another zqleague is waited for before the command gives up, and a busy flag
// (a mailer's session with the node) before the file waits for the next run.
inline constexpr std::chrono::seconds kBusyWait{60};

}  // namespace zq::league
