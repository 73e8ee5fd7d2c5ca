// The league table of a month: the best players (kTablePlayers of them) as name @ BBS
// ranked by total, and every BBS ranked by the sum of its players' totals. Equal totals share a
// rank (1, 2, 2, 4) and are listed by name and then by address, so that every BBS lists them alike.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "league/store.h"

namespace zq::league {

struct RankedPlayer {
  int rank = 0;
  std::string name;
  std::string bbsName;
  FtnAddress address;
  std::uint64_t total = 0;
  std::string date;

  bool operator==(const RankedPlayer&) const = default;
};

struct RankedBbs {
  int rank = 0;
  FtnAddress address;
  std::string bbsName;
  std::uint64_t players = 0;
  std::uint64_t total = 0;

  bool operator==(const RankedBbs&) const = default;
};

struct MonthTable {
  std::string month;  // empty when there is no such month yet
  std::vector<RankedPlayer> players;
  std::vector<RankedBbs> bbses;
};

// Players in the order of the ranking; within one BBS's rows, as among all of them.
bool RanksBefore(const LeagueRow& a, const LeagueRow& b);
// An entry's rows cut to those that can be among the month's best: the best
// kTablePlayers of its own. Whatever the other entries hold, the month's best players
// are among these.
void KeepBestRows(MemberEntry& entry);

MonthTable RankMonth(const std::vector<MemberEntry>& entries, const std::string& month);

struct LeagueTable {
  MonthTable current;
  MonthTable last;  // last month's final table
};

LeagueTable BuildLeagueTable(const LeagueStore& store);

}  // namespace zq::league
