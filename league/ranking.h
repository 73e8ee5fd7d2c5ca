// The league table of a month: every player as name @ BBS ranked by total, and the BBSes
// ranked by the sum of their players' totals. Equal totals share a rank (1, 2, 2, 4) and
// are listed by name and then by address, so that every BBS lists them alike.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "league/store.h"

namespace zq::league {

struct RankedPlayer {
  int rank = 0;
  std::string name;
  std::string bbsName;
  FtnAddress address;
  double total = 0;
  std::string date;

  bool operator==(const RankedPlayer&) const = default;
};

struct RankedBbs {
  int rank = 0;
  FtnAddress address;
  std::string bbsName;
  std::size_t players = 0;
  double total = 0;

  bool operator==(const RankedBbs&) const = default;
};

struct MonthTable {
  std::string month;  // empty when there is no such month yet
  std::vector<RankedPlayer> players;
  std::vector<RankedBbs> bbses;
};

MonthTable RankMonth(const std::vector<MemberEntry>& entries, const std::string& month);

struct LeagueTable {
  MonthTable current;
  MonthTable last;  // last month's final table
};

LeagueTable BuildLeagueTable(const LeagueStore& store);

}  // namespace zq::league
