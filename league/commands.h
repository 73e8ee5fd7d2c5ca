// zqleague's four commands. Each takes the configuration, the moment it runs at and the
// log; a failure that stops a command is a LeagueFailure, thrown before anything is
// left half done.
#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>

#include "league/busy_wait.h"
#include "league/config.h"
#include "league/league_log.h"

namespace zq::league {

struct Moment {
  std::int64_t now = 0;  // seconds since 1970
  std::string today;     // MM-DD-YYYY, local time, as the game dates its rows
};
Moment MomentNow();

struct CommandOptions {
  std::chrono::milliseconds busyWait = kBusyWait;
};

// A member: its game's scores, signed, into binkd's outbound for the hub. The hub: its
// own game's scores into the league, and the table out to the members when it changed.
int SendCommand(const LeagueConfig& config, const Moment& moment, Log& log,
                const CommandOptions& options = {});
// Takes the packets in the inbound; 1 when any was rejected (moved to the bad
// directory), 0 otherwise.
int TossCommand(const LeagueConfig& config, const Moment& moment, Log& log,
                const CommandOptions& options = {});
// A new key file; prints the public key and the line for the other side's configuration.
int KeygenCommand(const LeagueConfig& config, std::FILE* out);
int StatusCommand(const LeagueConfig& config, std::FILE* out);

}  // namespace zq::league
