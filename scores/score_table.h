// The score table in memory: the current month's players and last month's best.
#pragma once

#include <string>
#include <vector>

namespace zq {

struct PlayerRecord {
  std::string playerName;
  double totalScore = 0;
  std::string lastPlayed;  // MM-DD-YYYY

  bool operator==(const PlayerRecord&) const = default;
};

struct ScoreTable {
  std::string lastMonthName;
  double lastMonthScore = 0;
  std::vector<PlayerRecord> rows;  // rows[0] is row 1

  bool operator==(const ScoreTable&) const = default;
};

}  // namespace zq
