/*
 * Ranks a month by collecting pointers to the rows of its entries, sorting them, copying out the
 * best and numbering them last. A BBS's figures come from its entry's own players and total, not
 * from its rows, because KeepBestRows may have cut those.
 */
#include "league/ranking.h"

#include <algorithm>
#include <tuple>

namespace zq::league {

namespace {

// Competition ranking over a list already in order: a tie keeps the rank before it.
template <typename Row>
void Rank(std::vector<Row>& rows) {
  for (std::size_t i = 0; i < rows.size(); ++i) {
    // Any new total takes its position, i + 1, which leaves the gap after a tie.
    rows[i].rank =
        i > 0 && rows[i].total == rows[i - 1].total ? rows[i - 1].rank : static_cast<int>(i + 1);
  }
}

}  // namespace

bool RanksBefore(const LeagueRow& a, const LeagueRow& b) {
  // The totals are swapped between the two sides, so they sort from high to low while name and
  // date sort upwards.
  return std::tie(b.total, a.name, a.date) < std::tie(a.total, b.name, b.date);
}

void KeepBestRows(MemberEntry& entry) {
  if (entry.rows.size() <= kTablePlayers) {
    std::sort(entry.rows.begin(), entry.rows.end(), RanksBefore);
    return;
  }
  std::partial_sort(entry.rows.begin(), entry.rows.begin() + kTablePlayers, entry.rows.end(),
                    RanksBefore);
  // Whoever needs CountRows must call it before this cut, since it would count only the rows left.
  entry.rows.resize(kTablePlayers);
}

MonthTable RankMonth(const std::vector<MemberEntry>& entries, const std::string& month) {
  MonthTable table;
  table.month = month;
  if (month.empty()) return table;
  // The rows are ranked by reference, and only the best are copied: a league of
  // thousands of members ranks without a second copy of its rows.
  struct Candidate {
    const LeagueRow* row;
    const MemberEntry* entry;
  };
  std::vector<Candidate> candidates;
  for (const MemberEntry& entry : entries) {
    if (entry.month != month) continue;
    // The pointers stay valid because `entries` is not changed while this function runs.
    for (const LeagueRow& row : entry.rows) candidates.push_back({&row, &entry});
    table.bbses.push_back({0, entry.address, entry.bbsName, entry.players, entry.total});
  }
  // Address comes before date here, unlike in RanksBefore; within one entry the address is the
  // same, so both give one order.
  const auto before = [](const Candidate& a, const Candidate& b) {
    return std::tie(b.row->total, a.row->name, a.entry->address, a.row->date) <
           std::tie(a.row->total, b.row->name, b.entry->address, b.row->date);
  };
  const std::size_t shown = std::min(candidates.size(), kTablePlayers);
  std::partial_sort(candidates.begin(), candidates.begin() + static_cast<std::ptrdiff_t>(shown),
                    candidates.end(), before);
  for (std::size_t i = 0; i < shown; ++i) {
    const Candidate& c = candidates[i];
    // Rank 0 is a placeholder until Rank runs on the sorted list.
    table.players.push_back(
        {0, c.row->name, c.entry->bbsName, c.entry->address, c.row->total, c.row->date});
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
