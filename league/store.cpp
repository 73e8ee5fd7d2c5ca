/*
 * Turns the league store to and from its tab-separated text and decides which scores and tables
 * enter it. An incoming packet is checked against its sender's last sequence; scores must also
 * belong to an open month. Only then are entries changed and the sender's state recorded. Months
 * are "YYYY-MM" text, so comparing strings compares time, and the store's month moves on with the
 * date passed in. The functions work on a LeagueStore in memory, and `unsent` is raised when a
 * change is taken in.
 */
#include "league/store.h"

#include <algorithm>
#include <cstdio>

#include "league/failure.h"
#include "league/ranking.h"
#include "text/text_helpers.h"

namespace zq::league {

namespace {

constexpr std::string_view kStoreMagic = "ZQSTORE";
// Version 2 keeps each entry's players and total and only its best rows, each peer's
// packet version, and the members whose table waits; a store of version 1 is read too.
constexpr int kStoreVersion = 2;

// Fields must hold no tab or newline, which is why free text goes through EscapeText first. The
// first field must not be empty: the tab is added only once the line has content.
std::string Join(std::initializer_list<std::string_view> fields) {
  std::string line;
  for (std::string_view field : fields) {
    if (!line.empty()) line += '\t';
    line += field;
  }
  return line + '\n';
}

// A row names no member or month; it belongs to the nearest entry line above it.
std::string RowLine(const LeagueRow& row) {
  return Join({"row", EscapeText(row.name), std::to_string(row.total), row.date});
}

// Walks the store text one line at a time: Next splits a line, and the typed getters convert a
// field or throw LeagueFailure with the line number. The getters index without a bounds check, so
// Expect has to come first. Fields are views into the given bytes, which must outlive the reader,
// and each Next replaces them.
class StoreReader {
 public:
  explicit StoreReader(std::string_view bytes) : bytes_(bytes) {}

  bool Next() {
    if (position_ >= bytes_.size()) return false;
    const std::size_t end = bytes_.find('\n', position_);
    // Even the last line needs its newline, so a text cut in mid-line is refused rather than read
    // as a shorter value.
    if (end == std::string_view::npos) Fail("the last line is cut off");
    fields_ = SplitTabs(bytes_.substr(position_, end - position_));
    position_ = end + 1;
    ++line_;
    return true;
  }
  const std::vector<std::string_view>& Fields() const { return fields_; }
  void Expect(std::size_t count) const {
    if (fields_.size() != count) Fail("expected " + std::to_string(count) + " fields");
  }
  [[noreturn]] void Fail(const std::string& what) const {
    throw LeagueFailure("the store is damaged at line " + std::to_string(line_) + ": " + what);
  }
  std::uint64_t Number(std::size_t field, std::uint64_t limit = kMaxSequence) const {
    const auto value = ParseCount(fields_[field], limit);
    if (!value) Fail("not a number");
    return *value;
  }
  std::string Month(std::size_t field, bool mayBeEmpty) const {
    // StoreText writes "-" for a month that is not set yet.
    if (mayBeEmpty && fields_[field] == "-") return "";
    if (!IsMonth(fields_[field])) Fail("not a month");
    return std::string(fields_[field]);
  }
  FtnAddress Address(std::size_t field) const {
    const auto address = ParseFtnAddress(fields_[field]);
    if (!address) Fail("not an address");
    return *address;
  }
  std::string Text(std::size_t field) const {
    const auto text = UnescapeText(fields_[field]);
    if (!text) Fail("a bad escape");
    return *text;
  }

 private:
  std::string_view bytes_;
  std::size_t position_ = 0;
  int line_ = 0;
  std::vector<std::string_view> fields_;
};

// Zero padding keeps text order equal to time order: "2024-09" sorts before "2024-10".
std::string MonthText(int year, int month) {
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02d", year % 10000, month);
  return text;
}

// Keeps only the new month and the one before it. Turning to 2025-01 keeps the entries of 2025-01
// and 2024-12 and drops those of 2024-11.
void TurnMonth(LeagueStore& store, const std::string& month) {
  store.month = month;
  const std::string last = PreviousMonth(month);
  std::erase_if(store.entries, [&](const MemberEntry& entry) {
    return entry.month != month && entry.month != last;
  });
}

// Where a packet of `month` stands against the league's months, which follow the hub's
// clock.
std::optional<Rejection> PlaceMonth(LeagueStore& store, const std::string& month,
                                    const std::vector<LeagueRow>& rows, std::string_view today) {
  // Done first, so that the store has a month to compare with and that month is up to date. The
  // turn stays even when the packet is then rejected.
  FollowClock(store, today);
  if (month > store.month) return Rejection::kFutureMonth;
  // A day's grace for the time zones between the BBSes.
  const std::int64_t latest = DayNumber(today) + 1;
  for (const LeagueRow& row : rows) {
    if (DayNumber(row.date) > latest) return Rejection::kFutureMonth;
  }
  // Later months are gone by now, so this leaves the current month and the one before it open.
  if (month != store.month && month != LastMonth(store)) return Rejection::kMonthClosed;
  return std::nullopt;
}

// Keeps one entry per month and address: a newer one replaces the old whole, its rows are not
// merged.
void PutEntry(LeagueStore& store, MemberEntry entry) {
  for (MemberEntry& kept : store.entries) {
    if (kept.month == entry.month && kept.address == entry.address) {
      // The key is unchanged, so the order still holds and no sort is needed.
      kept = std::move(entry);
      return;
    }
  }
  store.entries.push_back(std::move(entry));
  // Newest month first, then by address.
  std::sort(store.entries.begin(), store.entries.end(), [](const auto& a, const auto& b) {
    return a.month != b.month ? a.month > b.month : a.address < b.address;
  });
}

// A sender not heard from before may start at any number. After 7, another 7 is a replay, 6 is
// older, and 8 or 20 passes, so gaps are allowed.
std::optional<Rejection> CheckSequence(const PeerState* peer, std::uint64_t sequence) {
  if (peer == nullptr) return std::nullopt;
  if (sequence == peer->sequence) return Rejection::kReplay;
  if (sequence < peer->sequence) return Rejection::kOlderSequence;
  return std::nullopt;
}

// Call it only once a packet is accepted: it moves the sequence that CheckSequence compares with,
// so the same packet is refused from then on.
void Taken(LeagueStore& store, const Packet& packet, std::int64_t now) {
  PeerState& peer = PeerOf(store, packet.from);
  peer.sequence = packet.sequence;
  peer.month = packet.month;
  peer.received = now;
  peer.version = packet.version;
  ++peer.accepted;
  store.unsent = true;
}

// Days since 1970-01-01 of a civil date (the proleptic Gregorian calendar).
std::int64_t DaysFromCivil(std::int64_t year, unsigned month, unsigned day) {
  // Years are counted from March, which puts the leap day at the very end; January and February
  // belong to the year before.
  year -= month <= 2 ? 1 : 0;
  // An era is 400 years. Taking off 399 first makes the division round down for negative years.
  const std::int64_t era = (year >= 0 ? year : year - 399) / 400;
  const auto yearOfEra = static_cast<unsigned>(year - era * 400);
  // With March as month 0, (153 * m + 2) / 5 gives the days before month m: 31 for April, 61 for
  // May.
  const unsigned dayOfYear = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
  const unsigned dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
  // An era has 146097 days, and 719468 is the day count of 1970-01-01 from 0000-03-01. For that
  // date the sum is 4 * 146097 + 135080 - 719468 = 0.
  return era * 146097 + static_cast<std::int64_t>(dayOfEra) - 719468;
}

}  // namespace

// Writes the current version whatever version was read, so an older store is converted when it is
// next written. The order matters in two places: rows directly follow their entry, and the end
// line comes last to prove the text complete.
std::string StoreText(const LeagueStore& store) {
  std::string text = Join({kStoreMagic, std::to_string(kStoreVersion)});
  text += Join({"league", EscapeText(store.league)});
  text += Join({"seq", std::to_string(store.sequence)});
  text += Join({"month", store.month.empty() ? "-" : store.month});
  text += Join({"unsent", store.unsent ? "1" : "0"});
  for (const PeerState& peer : store.peers) {
    text += Join({"peer", FtnAddressText(peer.address), std::to_string(peer.sequence),
                  peer.month.empty() ? "-" : peer.month, std::to_string(peer.received),
                  std::to_string(peer.accepted), std::to_string(peer.version)});
  }
  // Digests are written unescaped and read back as they stand, so they must hold no tab or
  // newline.
  for (const std::string& digest : store.pending) text += Join({"pending", digest});
  for (const auto& [address, since] : store.waiting) {
    text += Join({"waiting", FtnAddressText(address), std::to_string(since)});
  }
  for (const MemberEntry& entry : store.entries) {
    text += Join({"entry", entry.month, FtnAddressText(entry.address), EscapeText(entry.bbsName),
                  std::to_string(entry.sequence), std::to_string(entry.players),
                  std::to_string(entry.total)});
    for (const LeagueRow& row : entry.rows) text += RowLine(row);
  }
  text += Join({"end"});
  return text;
}

// Accepts both versions and throws LeagueFailure on the first line that does not fit, so a caller
// never gets a half-read store.
LeagueStore ParseStore(std::string_view bytes) {
  StoreReader reader(bytes);
  LeagueStore store;
  if (!reader.Next() || reader.Fields().size() != 2 || reader.Fields()[0] != kStoreMagic ||
      (reader.Fields()[1] != "1" && reader.Fields()[1] != std::to_string(kStoreVersion))) {
    reader.Fail("not a league store of version 1 or " + std::to_string(kStoreVersion));
  }
  // Decides the field counts below: version 1 has no packet version on a peer line and no players
  // or total on an entry line.
  const bool first = reader.Fields()[1] == "1";
  // A version 1 entry carries all its rows; its players and total are counted from them
  // once the entry is complete.
  const auto finishEntry = [&] {
    // All rows must be counted before KeepBestRows drops some. For version 2 the counts come from
    // the file and nothing is done here.
    if (first && !store.entries.empty()) {
      CountRows(store.entries.back());
      KeepBestRows(store.entries.back());
    }
  };
  bool ended = false;
  while (!ended && reader.Next()) {
    const auto& fields = reader.Fields();
    const std::string_view tag = fields[0];
    if (tag == "league") {
      reader.Expect(2);
      store.league = reader.Text(1);
    } else if (tag == "seq") {
      reader.Expect(2);
      store.sequence = reader.Number(1);
    } else if (tag == "month") {
      reader.Expect(2);
      store.month = reader.Month(1, true);
    } else if (tag == "unsent") {
      reader.Expect(2);
      store.unsent = reader.Number(1, 1) == 1;
    } else if (tag == "peer") {
      // A version 1 peer is given the first packet version.
      reader.Expect(first ? 6 : 7);
      store.peers.push_back(
          {reader.Address(1), reader.Number(2), reader.Month(3, true),
           static_cast<std::int64_t>(reader.Number(4)), reader.Number(5),
           first ? kFirstPacketVersion : static_cast<int>(reader.Number(6, kPacketVersion))});
    } else if (tag == "pending") {
      reader.Expect(2);
      store.pending.emplace_back(fields[1]);
    } else if (tag == "waiting" && !first) {
      reader.Expect(3);
      store.waiting.emplace_back(reader.Address(1), static_cast<std::int64_t>(reader.Number(2)));
    } else if (tag == "entry") {
      // Completes the entry before, which must happen while it is still the last one in the list.
      finishEntry();
      reader.Expect(first ? 5 : 7);
      store.entries.push_back({reader.Month(1, false),
                               reader.Address(2),
                               BlankControlBytes(reader.Text(3)),
                               reader.Number(4),
                               {},
                               first ? 0 : reader.Number(5, kMaxRows),
                               first ? 0 : reader.Number(6, kMaxBbsTotal)});
    } else if (tag == "row") {
      reader.Expect(4);
      // Without this check, back() would be called on an empty list.
      if (store.entries.empty()) reader.Fail("a row before any entry");
      const auto total = ParseCount(fields[2], kMaxTotal);
      if (!total || !IsDate(fields[3])) reader.Fail("a bad row");
      store.entries.back().rows.push_back(
          {BlankControlBytes(reader.Text(1)), *total, std::string(fields[3])});
    } else if (tag == "end") {
      reader.Expect(1);
      finishEntry();
      ended = true;
    } else {
      // Refused rather than skipped, since a skipped line would be lost at the next write.
      reader.Fail("unknown line " + std::string(tag));
    }
  }
  // A store without its last line was not written by the replace that makes stores.
  if (!ended || reader.Next()) reader.Fail("it does not end with its end line");
  return store;
}

// Expects "YYYY-MM"; std::stoi throws on text without digits. "2025-01" gives month 0, which
// becomes "2024-12".
std::string PreviousMonth(std::string_view month) {
  int year = std::stoi(std::string(month.substr(0, 4)));
  int number = std::stoi(std::string(month.substr(5, 2))) - 1;
  if (number == 0) {
    number = 12;
    --year;
  }
  return MonthText(year, number);
}

// The reverse of PreviousMonth: "2024-12" gives month 13, which becomes "2025-01".
std::string NextMonth(std::string_view month) {
  int year = std::stoi(std::string(month.substr(0, 4)));
  int number = std::stoi(std::string(month.substr(5, 2))) + 1;
  if (number == 13) {
    number = 1;
    ++year;
  }
  return MonthText(year, number);
}

std::string LastMonth(const LeagueStore& store) {
  // PreviousMonth would throw on the empty month of a new store.
  return store.month.empty() ? "" : PreviousMonth(store.month);
}

// Adds the peer when it is unknown. The reference points into the vector, so it holds only until a
// peer is added or the list is sorted again.
PeerState& PeerOf(LeagueStore& store, const FtnAddress& address) {
  for (PeerState& peer : store.peers) {
    if (peer.address == address) return peer;
  }
  store.peers.push_back({address, 0, "", 0, 0});
  std::sort(store.peers.begin(), store.peers.end(),
            [](const auto& a, const auto& b) { return a.address < b.address; });
  // The sort may have moved the new peer away from the end, so it is looked up again.
  for (PeerState& peer : store.peers) {
    if (peer.address == address) return peer;
  }
  return store.peers.back();
}

// Unlike PeerOf it adds nothing, so checking a packet that is then rejected leaves no record of
// its sender.
const PeerState* FindPeer(const LeagueStore& store, const FtnAddress& address) {
  for (const PeerState& peer : store.peers) {
    if (peer.address == address) return &peer;
  }
  return nullptr;
}

// The pointer goes stale once the entries are added to, sorted or cleared.
const MemberEntry* FindEntry(const LeagueStore& store, std::string_view month,
                             const FtnAddress& address) {
  for (const MemberEntry& entry : store.entries) {
    if (entry.month == month && entry.address == address) return &entry;
  }
  return nullptr;
}

// Rises even when the clock is set back: after 100, a clock of 50 gives 101 and a clock of 1000
// gives 1000. Following the clock also lets a sender that lost its count start again above its old
// numbers, as long as those had not run ahead of the clock.
std::uint64_t NextSequence(std::uint64_t last, std::int64_t now) {
  const std::uint64_t clock = now > 0 ? static_cast<std::uint64_t>(now) : 0;
  return std::max(last + 1, clock);
}

// The form in which entries are kept. Players and total must be set beforehand, because rows may
// be dropped here.
MemberEntry StoredEntry(MemberEntry entry) {
  entry.bbsName = BlankControlBytes(entry.bbsName);
  for (LeagueRow& row : entry.rows) row.name = BlankControlBytes(row.name);
  KeepBestRows(entry);
  return entry;
}

// Reads the month at offset 0, the day at 3 and the year at 6, without checking them, so the date
// must be valid already. 2 January 1970 gives 1.
std::int64_t DayNumber(std::string_view date) {
  const auto number = [&](std::size_t at, std::size_t size) {
    return static_cast<unsigned>(std::stoi(std::string(date.substr(at, size))));
  };
  return DaysFromCivil(number(6, 4), number(0, 2), number(3, 2));
}

// The month only moves forward: a clock set back changes nothing and returns false. A store
// without a month takes today's.
bool FollowClock(LeagueStore& store, std::string_view today) {
  const std::string month = MonthOfDate(today);
  if (!store.month.empty() && month <= store.month) return false;
  TurnMonth(store, month);
  store.unsent = true;
  return true;
}

// Returns nothing when the packet is accepted, otherwise the reason. A rejected packet does not
// use up its sequence, though it may still have turned the store's month through PlaceMonth.
std::optional<Rejection> TakeScores(LeagueStore& store, const Packet& packet,
                                    const std::string& bbsName, std::string_view today,
                                    std::int64_t now) {
  if (auto rejection = CheckSequence(FindPeer(store, packet.from), packet.sequence)) {
    return rejection;
  }
  if (auto rejection = PlaceMonth(store, packet.month, packet.rows, today)) return rejection;
  // The two zeros are players and total, which CountRows fills in from the full rows.
  MemberEntry entry{packet.month, packet.from, bbsName, packet.sequence, packet.rows, 0, 0};
  CountRows(entry);
  PutEntry(store, StoredEntry(std::move(entry)));
  Taken(store, packet, now);
  return std::nullopt;
}

// For scores that did not come in a packet: no sequence is checked and no peer is recorded. False
// means either that the month does not fit or that nothing changed.
bool TakeOwnScores(LeagueStore& store, MemberEntry entry, std::string_view today) {
  if (PlaceMonth(store, entry.month, entry.rows, today)) return false;
  CountRows(entry);
  entry = StoredEntry(std::move(entry));
  const MemberEntry* kept = FindEntry(store, entry.month, entry.address);
  // Both sides are in stored form, so they compare fairly. The sequence is left out: a new number
  // alone is no change and must not mark the store unsent.
  if (kept != nullptr && kept->rows == entry.rows && kept->bbsName == entry.bbsName &&
      kept->players == entry.players && kept->total == entry.total) {
    return false;
  }
  PutEntry(store, std::move(entry));
  store.unsent = true;
  return true;
}

// Replaces all entries with those of the table and takes over its month without looking at the
// clock. The peers stay, so the sequence check still works for the next table.
std::optional<Rejection> TakeTable(LeagueStore& store, const Packet& packet, std::int64_t now) {
  if (auto rejection = CheckSequence(FindPeer(store, packet.from), packet.sequence)) {
    return rejection;
  }
  store.month = packet.month;
  store.entries.clear();
  // Players and total are used as the table carries them; they are not counted again from its
  // rows.
  for (const MemberEntry& entry : packet.entries) store.entries.push_back(StoredEntry(entry));
  Taken(store, packet, now);
  return std::nullopt;
}

}  // namespace zq::league
