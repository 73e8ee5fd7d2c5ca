#include "league/ranking.h"

#include <algorithm>
#include <tuple>

namespace zq::league {

namespace {

// Competition ranking over a list already in order: a tie keeps the rank before it.
template <typename Row>
void Rank(std::vector<Row>& rows) {
  for (std::size_t i = 0; i < rows.size(); ++i) {
    rows[i].rank =
        i > 0 && rows[i].total == rows[i - 1].total ? rows[i - 1].rank : static_cast<int>(i + 1);
  }
}

}  // namespace

bool RanksBefore(const LeagueRow& a, const LeagueRow& b) {
  return std::tie(b.total, a.name, a.date) < std::tie(a.total, b.name, b.date);
}

void KeepBestRows(MemberEntry& entry) {
  if (entry.rows.size() <= kTablePlayers) {
    std::sort(entry.rows.begin(), entry.rows.end(), RanksBefore);
    return;
  }
  std::partial_sort(entry.rows.begin(), entry.rows.begin() + kTablePlayers, entry.rows.end(),
                    RanksBefore);
  entry.rows.resize(kTablePlayers);
}

MonthTable RankMonth(const std::vector<MemberEntry>& entries, const std::string& month) {
  MonthTable table;
  table.month = month;
  if (month.empty()) return table;
  for (const MemberEntry& entry : entries) {
    if (entry.month != month) continue;
    for (const LeagueRow& row : entry.rows) {
      table.players.push_back({0, row.name, entry.bbsName, entry.address, row.total, row.date});
    }
    table.bbses.push_back({0, entry.address, entry.bbsName, entry.players, entry.total});
  }
  const auto before = [](const RankedPlayer& a, const RankedPlayer& b) {
    return std::tie(b.total, a.name, a.address, a.date) <
           std::tie(a.total, b.name, b.address, b.date);
  };
  if (table.players.size() > kTablePlayers) {
    std::partial_sort(table.players.begin(), table.players.begin() + kTablePlayers,
                      table.players.end(), before);
    table.players.resize(kTablePlayers);
  } else {
    std::sort(table.players.begin(), table.players.end(), before);
  }
  std::sort(table.bbses.begin(), table.bbses.end(), [](const auto& a, const auto& b) {
    return std::tie(b.total, a.address) < std::tie(a.total, b.address);
  });
  Rank(table.players);
  Rank(table.bbses);
  return table;
}

LeagueTable BuildLeagueTable(const LeagueStore& store) {
  LeagueTable table;
  table.current = RankMonth(store.entries, store.month);
  table.last = RankMonth(store.entries, LastMonth(store));
  return table;
}

}  // namespace zq::league
