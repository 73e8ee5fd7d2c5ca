#include "scores/score_file.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <deque>
#include <optional>
#include <set>
#include <unordered_map>

#include "platform/failures.h"
#include "scores/player_record.h"
#include "text/glyphs.h"
#include "text/text_helpers.h"

namespace zq {

namespace {

constexpr char kQuote = '"';
constexpr char kStoredQuote = static_cast<char>(glyph::kOpenMark);

bool IsLineEnd(char c) {
  return c == '\r' || c == '\n';
}

// Takes fields one after another; a line end separates fields just as a comma does.
class FieldReader {
 public:
  FieldReader(std::string_view bytes, int location) : bytes_(bytes), location_(location) {}

  // Line ends after the last row are no further row.
  bool AtEnd() const {
    for (std::size_t i = position_; i < bytes_.size(); ++i) {
      if (!IsLineEnd(bytes_[i]) && bytes_[i] != ' ') return false;
    }
    return true;
  }

  std::string Text() {
    bool quoted = false;
    return Field(quoted);
  }

  double Number() {
    bool quoted = false;
    const std::string field = Field(quoted);
    std::string_view digits = field;
    while (!digits.empty() && digits.back() == ' ') digits.remove_suffix(1);
    if (quoted || !IsNumber(digits)) throw RuntimeFailure{kTypeMismatch, location_};
    const double value = TextValue(digits);
    // More digits than a double holds would be saved as "inf", which no load reads again.
    if (!std::isfinite(value)) throw RuntimeFailure{kTypeMismatch, location_};
    return value;
  }

 private:
  std::string Field(bool& quoted) {
    while (position_ < bytes_.size() && bytes_[position_] == ' ') ++position_;
    if (position_ >= bytes_.size()) throw RuntimeFailure{kReadPastEnd, location_};
    std::string field;
    quoted = bytes_[position_] == kQuote;
    if (quoted) {
      const std::size_t close = bytes_.find(kQuote, position_ + 1);
      // A quoted text that never closes is a file cut short.
      if (close == std::string_view::npos) throw RuntimeFailure{kReadPastEnd, location_};
      field = bytes_.substr(position_ + 1, close - position_ - 1);
      position_ = close + 1;
      // Whatever stands between the closing quote and the separator is not part of it.
      while (position_ < bytes_.size() && bytes_[position_] != ',' &&
             !IsLineEnd(bytes_[position_])) {
        ++position_;
      }
    } else {
      const std::size_t start = position_;
      while (position_ < bytes_.size() && bytes_[position_] != ',' &&
             !IsLineEnd(bytes_[position_])) {
        ++position_;
      }
      // An unquoted field runs to its separator, blanks before it included.
      field = bytes_.substr(start, position_ - start);
    }
    SkipSeparator();
    return field;
  }

  void SkipSeparator() {
    if (position_ >= bytes_.size()) return;
    const char c = bytes_[position_++];
    if (c == '\r' && position_ < bytes_.size() && bytes_[position_] == '\n') ++position_;
  }

  // Digits with an optional sign and an optional fraction.
  static bool IsNumber(std::string_view field) {
    std::size_t i = 0;
    if (i < field.size() && (field[i] == '-' || field[i] == '+')) ++i;
    bool digits = false;
    bool point = false;
    for (; i < field.size(); ++i) {
      if (field[i] >= '0' && field[i] <= '9') {
        digits = true;
      } else if (field[i] == '.' && !point) {
        point = true;
      } else {
        return false;
      }
    }
    return digits;
  }

  std::string_view bytes_;
  int location_;
  std::size_t position_ = 0;
};

// A MM-DD-YYYY date as YYYYMMDD, which orders dates; nothing for a text of another form.
std::optional<long> DateKey(std::string_view date) {
  if (date.size() != 10 || date[2] != '-' || date[5] != '-') return std::nullopt;
  long key = 0;
  for (const std::size_t i : {6u, 7u, 8u, 9u, 0u, 1u, 3u, 4u}) {
    if (date[i] < '0' || date[i] > '9') return std::nullopt;
    key = key * 10 + (date[i] - '0');
  }
  return key;
}

bool DayBefore(std::string_view date, std::string_view other) {
  const std::optional<long> a = DateKey(date);
  const std::optional<long> b = DateKey(other);
  return a && b && *a < *b;
}

bool MonthBefore(std::string_view date, std::string_view other) {
  const std::optional<long> a = DateKey(date);
  const std::optional<long> b = DateKey(other);
  return a && b && *a / 100 < *b / 100;
}

std::string QuotedText(std::string_view text) {
  return kQuote + StoredPlayerName(text) + kQuote;
}

// The rows from the reader's place to the end.
std::vector<PlayerRecord> ReadRows(FieldReader& reader) {
  std::vector<PlayerRecord> rows;
  while (!reader.AtEnd()) {
    PlayerRecord row;
    row.playerName = BlankControlBytes(reader.Text());
    row.totalScore = reader.Number();
    row.lastPlayed = reader.Text();
    rows.push_back(std::move(row));
  }
  return rows;
}

}  // namespace

ScoreTable ParseScoreFile(std::string_view bytes, int location) {
  FieldReader reader(bytes, location);
  ScoreTable table;
  // Names came from callers: whatever controls an older file holds never reach another
  // caller's terminal, and the row is saved without them.
  table.lastMonthName = BlankControlBytes(reader.Text());
  table.lastMonthScore = reader.Number();
  table.rows = ReadRows(reader);
  return table;
}

std::vector<PlayerRecord> ParseScoreRows(std::string_view bytes, int location) {
  FieldReader reader(bytes, location);
  return ReadRows(reader);
}

std::string ScoreRowText(const PlayerRecord& row) {
  return QuotedText(row.playerName) + "," + NumberText(row.totalScore) + "," +
         QuotedText(row.lastPlayed) + "\r\n";
}

std::string ScoreFileText(const ScoreTable& table) {
  std::string text = QuotedText(table.lastMonthName) + "," + NumberText(table.lastMonthScore);
  text += "\r\n";
  for (const PlayerRecord& row : table.rows) text += ScoreRowText(row);
  return text;
}

// One finished game's result (its points as the total) applied as its save applies it:
// the month starts over when the table is of another month, then the points go to the
// player's row, or a new one, dated with the game's day unless it holds a later one.
void TakeInResult(ScoreTable& table, const PlayerRecord& result) {
  if (!BelongsToMonth(table, result.lastPlayed)) StartMonthOver(table);
  const int row = FindPlayerRow(table, result.playerName);
  if (row == 0) {
    table.rows.push_back(result);
    return;
  }
  PlayerRecord& record = table.rows[static_cast<std::size_t>(row - 1)];
  record.totalScore += result.totalScore;
  if (!DayBefore(result.lastPlayed, record.lastPlayed)) record.lastPlayed = result.lastPlayed;
}

namespace {

// The rows of a sorted table while results go in one after another, each as its own save
// would have applied it and sorted the table after it, without sorting each time. A sort
// that keeps equal totals in their order moves only the row that changed: a row whose
// total grew goes after every row of its new total (those before it in the table had at
// least its old total, those after it at most that), one whose total shrank before them,
// and a new row after them. So each row carries a stamp, the table's order is descending
// total and then ascending stamp, and a changed row takes a stamp beyond every other on
// the side it goes to.
class RankedRows {
 public:
  explicit RankedRows(ScoreTable& table) : table_(table) {
    for (PlayerRecord& row : table.rows) Add(std::move(row), next_++);
    table.rows.clear();
  }

  RankedRows(const RankedRows&) = delete;
  RankedRows& operator=(const RankedRows&) = delete;

  // Puts the rows back into the table in the order a sort after each result gives.
  void PutBack() {
    table_.rows.reserve(order_.size());
    for (const Key& key : order_) table_.rows.push_back(std::move(entries_[key.entry].row));
    order_.clear();
    byName_.clear();
    entries_.clear();
  }

  // As TakeInPending's loop applies one result to the table sorted after the one before.
  void TakeIn(const PlayerRecord& result) {
    const PlayerRecord* first = order_.empty() ? nullptr : &entries_[order_.begin()->entry].row;
    if (first != nullptr && MonthBefore(result.lastPlayed, first->lastPlayed)) return;
    if (first == nullptr || MonthOf(first->lastPlayed) != MonthOf(result.lastPlayed)) {
      table_.lastMonthName = first ? first->playerName : std::string();
      table_.lastMonthScore = first ? first->totalScore : 0;
      order_.clear();
      byName_.clear();
      entries_.clear();
    }
    const std::optional<std::size_t> found = LastNamed(result.playerName);
    if (!found) {
      Add(result, next_++);
      return;
    }
    Entry& entry = entries_[*found];
    order_.erase(KeyOf(*found));
    const double before = entry.row.totalScore;
    entry.row.totalScore += result.totalScore;
    if (entry.row.totalScore > before) entry.stamp = next_++;
    if (entry.row.totalScore < before) entry.stamp = --lowest_;
    if (!DayBefore(result.lastPlayed, entry.row.lastPlayed)) {
      entry.row.lastPlayed = result.lastPlayed;
    }
    order_.insert(KeyOf(*found));
  }

 private:
  struct Entry {
    PlayerRecord row;
    long long stamp;
    // The entry before it that holds the same name; kNone for none.
    std::size_t sameName;
  };
  struct Key {
    double total;
    long long stamp;
    std::size_t entry;
  };
  struct Before {
    bool operator()(const Key& a, const Key& b) const {
      if (a.total != b.total) return a.total > b.total;
      return a.stamp < b.stamp;
    }
  };
  static constexpr std::size_t kNone = SIZE_MAX;

  Key KeyOf(std::size_t entry) const {
    return {entries_[entry].row.totalScore, entries_[entry].stamp, entry};
  }

  void Add(PlayerRecord row, long long stamp) {
    const std::size_t entry = entries_.size();
    entries_.push_back({std::move(row), stamp, kNone});
    // The deque never moves its entries, so the name can be looked up where it stands.
    const auto [place, added] = byName_.try_emplace(entries_.back().row.playerName, entry);
    if (!added) {
      entries_.back().sameName = place->second;
      place->second = entry;
    }
    order_.insert(KeyOf(entry));
  }

  // The entry of the last row in table order that holds exactly this name, as
  // FindPlayerRow finds it; a name on several rows is rare, so they are looked at in turn.
  std::optional<std::size_t> LastNamed(std::string_view name) const {
    const auto place = byName_.find(name);
    if (place == byName_.end()) return std::nullopt;
    std::size_t last = place->second;
    for (std::size_t e = entries_[last].sameName; e != kNone; e = entries_[e].sameName) {
      if (Before()(KeyOf(last), KeyOf(e))) last = e;
    }
    return last;
  }

  ScoreTable& table_;
  std::deque<Entry> entries_;
  std::unordered_map<std::string_view, std::size_t> byName_;
  std::set<Key, Before> order_;
  long long next_ = 0;
  long long lowest_ = 0;
};

}  // namespace

// The pending results, oldest first, each as its own save would have applied it. One of
// a month that the table has already left behind belongs to a month that is over: its row
// would have gone at the start-over, so it counts in none that is kept.
void TakeInPending(ScoreTable& table, std::vector<PlayerRecord> pending,
                   const std::function<void()>& checkpoint) {
  std::stable_sort(pending.begin(), pending.end(), [](const auto& a, const auto& b) {
    return DateKey(a.lastPlayed).value_or(0) < DateKey(b.lastPlayed).value_or(0);
  });
  const auto skipped = [&](const PlayerRecord& result) {
    return !table.rows.empty() && MonthBefore(result.lastPlayed, table.rows.front().lastPlayed);
  };
  // The table as the file held it may be in any order: results go in the plain way until
  // the first of them has sorted it.
  std::size_t next = 0;
  while (next < pending.size() && skipped(pending[next])) ++next;
  if (next == pending.size()) return;
  TakeInResult(table, pending[next++]);
  // As that save wrote it: sorted, so that row 1 is the month's best at a start-over.
  SortScoreTable(table);
  RankedRows ranked(table);
  for (; next < pending.size(); ++next) {
    if (checkpoint && next % kCheckpointResults == 0) checkpoint();
    ranked.TakeIn(pending[next]);
  }
  ranked.PutBack();
}

void SortScoreTable(ScoreTable& table) {
  std::stable_sort(
      table.rows.begin(), table.rows.end(),
      [](const PlayerRecord& a, const PlayerRecord& b) { return a.totalScore > b.totalScore; });
}

std::string StoredPlayerName(std::string_view name) {
  std::string stored(name);
  std::replace(stored.begin(), stored.end(), kQuote, kStoredQuote);
  return stored;
}

}  // namespace zq
