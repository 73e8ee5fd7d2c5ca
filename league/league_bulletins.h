// The league bulletins the BBS shows its callers, one with the game's bulletin colours
// and one plain, laid out like the game's own score bulletins. Every text in them came
// through the store, which made it safe: no byte of another BBS's packet can reach a
// caller's terminal as a control sequence.
#pragma once

#include <string>

#include "league/ranking.h"

namespace zq::league {

// "May 2024" for 2024-05.
std::string MonthName(const std::string& month);

std::string ColourLeagueBulletin(const LeagueTable& table, const std::string& league);
std::string PlainLeagueBulletin(const LeagueTable& table, const std::string& league);

}  // namespace zq::league
