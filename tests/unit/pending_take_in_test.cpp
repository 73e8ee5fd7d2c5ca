// Taking in pending results: the table must come out exactly as if each result had been
// applied by its own save and the table sorted after it, however the rows and results
// are made (names on several rows, names apart only in case, equal totals, points of 0
// and below, months that start over or are over, dates of no form, a file out of order).
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "scores/player_record.h"
#include "scores/score_file.h"

namespace zq {
namespace {

// The plain way: one result at a time, each followed by a sort of the whole table.
void TakeInOneByOne(ScoreTable& table, std::vector<PlayerRecord> pending) {
  const auto key = [](const std::string& date) {
    if (date.size() != 10 || date[2] != '-' || date[5] != '-') return 0L;
    return std::stol(date.substr(6, 4) + date.substr(0, 2) + date.substr(3, 2));
  };
  std::stable_sort(pending.begin(), pending.end(), [&](const auto& a, const auto& b) {
    return key(a.lastPlayed) < key(b.lastPlayed);
  });
  for (const PlayerRecord& result : pending) {
    if (!table.rows.empty() && key(result.lastPlayed) != 0 &&
        key(table.rows.front().lastPlayed) != 0 &&
        key(result.lastPlayed) / 100 < key(table.rows.front().lastPlayed) / 100) {
      continue;
    }
    TakeInResult(table, result);
    SortScoreTable(table);
  }
}

class Maker {
 public:
  explicit Maker(unsigned seed) : engine_(seed) {}

  std::string Name() {
    static const char* const kNames[] = {"Ann", "ANN", "Bob", "Cy", "Di", "Ed", "Flo", "Gus"};
    return kNames[Pick(0, 7)];
  }
  std::string Date() {
    static const char* const kDates[] = {"04-30-1992", "05-01-1992", "05-14-1992",
                                         "05-14-1992", "05-20-1992", "06-01-1992",
                                         "05-14-1993", "bad",        ""};
    return kDates[Pick(0, 8)];
  }
  double Points() { return static_cast<double>(Pick(-2, 4) * 100); }
  int Pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(engine_); }

 private:
  std::mt19937 engine_;
};

TEST(PendingTakeInTest, GivesTheTableThatASortAfterEachResultGives) {
  for (unsigned seed = 1; seed <= 3000; ++seed) {
    Maker make(seed);
    ScoreTable table{"Old", 7, {}};
    const int rows = make.Pick(0, 8);
    for (int i = 0; i < rows; ++i) {
      table.rows.push_back({make.Name(), static_cast<double>(make.Pick(0, 4) * 100), make.Date()});
    }
    // Most files are sorted, as the game writes them; some were edited by hand.
    if (make.Pick(0, 3) != 0) SortScoreTable(table);
    std::vector<PlayerRecord> pending;
    const int results = make.Pick(0, 12);
    for (int i = 0; i < results; ++i) pending.push_back({make.Name(), make.Points(), make.Date()});

    ScoreTable expected = table;
    TakeInOneByOne(expected, pending);
    TakeInPending(table, pending);
    ASSERT_EQ(table, expected) << "seed " << seed;
  }
}

TEST(PendingTakeInTest, ManyResultsForAFewPlayersAddUpInTheirRows) {
  ScoreTable table{"", 0, {{"Ann", 500, "05-01-1992"}, {"Bob", 100, "05-01-1992"}}};
  std::vector<PlayerRecord> pending;
  for (int i = 0; i < 50000; ++i) {
    pending.push_back({i % 2 == 0 ? "Bob" : "Cy", 10, i < 25000 ? "05-02-1992" : "05-03-1992"});
  }
  ScoreTable expected = table;
  TakeInOneByOne(expected, pending);
  TakeInPending(table, pending);
  EXPECT_EQ(table, expected);
  EXPECT_EQ(table.rows, (std::vector<PlayerRecord>{{"Bob", 250100, "05-03-1992"},
                                                   {"Cy", 250000, "05-03-1992"},
                                                   {"Ann", 500, "05-01-1992"}}));
}

TEST(PendingTakeInTest, TheCheckpointComesEveryStretchAndCanEndTheTakeIn) {
  std::vector<PlayerRecord> pending;
  for (std::size_t i = 0; i < 3 * kCheckpointResults + 5; ++i) {
    pending.push_back({"P" + std::to_string(i), 1, "05-14-1992"});
  }
  int calls = 0;
  ScoreTable table;
  TakeInPending(table, pending, [&] { ++calls; });
  EXPECT_EQ(calls, 3);
  EXPECT_EQ(table.rows.size(), pending.size());

  struct Stopped {};
  ScoreTable stopped;
  EXPECT_THROW(TakeInPending(stopped, pending, [] { throw Stopped{}; }), Stopped);
}

}  // namespace
}  // namespace zq
