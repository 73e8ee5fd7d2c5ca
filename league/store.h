// What a BBS keeps of the league between runs, in one file replaced whole (so a crash
// or a full disk at any moment leaves the old store or the new one), and the rules by
// which packets change it. A rejected packet changes nothing here: rejections live in
// the log and the bad directory.
//
// On the hub: the latest entry of every member for the current month and the month
// before it (last month's final table), the last sequence number taken from each member,
// and the hub's own sequence for the tables it sends. On a member: the hub's latest
// table and the member's own sending sequence.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "league/packet.h"

namespace zq::league {

// What is known of one BBS that sends to this one: a member for the hub, the hub for a
// member.
struct PeerState {
  FtnAddress address;
  std::uint64_t sequence = 0;  // the last one taken
  std::string month;           // of the last packet taken
  std::int64_t received = 0;   // when it was taken, seconds since 1970
  std::uint64_t accepted = 0;
  int version = kFirstPacketVersion;  // of the last packet taken

  bool operator==(const PeerState&) const = default;
};

struct LeagueStore {
  std::string league;
  std::uint64_t sequence = 0;  // this BBS's last outgoing packet
  std::string month;           // the league's current month; empty before the first packet
  bool unsent = false;         // changed since the table and bulletins were last written
  std::vector<PeerState> peers;
  // Digests of packets taken by a toss that may not have removed their files yet.
  std::vector<std::string> pending;
  std::vector<MemberEntry> entries;  // of `month` and the month before it
  // Members whose latest table could not be attached (their node was busy), with the
  // time since when: the next run attaches it.
  std::vector<std::pair<FtnAddress, std::int64_t>> waiting;

  bool operator==(const LeagueStore&) const = default;
};

inline constexpr const char* kStoreFileName = "league.store";

std::string StoreText(const LeagueStore& store);
// Throws LeagueFailure for a store that is not one, naming the line.
LeagueStore ParseStore(std::string_view bytes);

// YYYY-MM arithmetic.
std::string PreviousMonth(std::string_view month);
std::string NextMonth(std::string_view month);
// The month before the store's current one: its final table. Empty before any month.
std::string LastMonth(const LeagueStore& store);

PeerState& PeerOf(LeagueStore& store, const FtnAddress& address);
const PeerState* FindPeer(const LeagueStore& store, const FtnAddress& address);
const MemberEntry* FindEntry(const LeagueStore& store, std::string_view month,
                             const FtnAddress& address);

// A fresh sequence number: after `last`, and no smaller than the clock, so that a store
// restored from a backup still goes on past what it sent before.
std::uint64_t NextSequence(std::uint64_t last, std::int64_t now);

// An entry as the store keeps it: names made safe, the rows cut to the best of them.
MemberEntry StoredEntry(MemberEntry entry);

// Days since 1970-01-01 of a MM-DD-YYYY date.
std::int64_t DayNumber(std::string_view date);

// The hub's month is that of its own clock (`today`, MM-DD-YYYY): when the clock has
// reached a later month, the current month's entries become last month's final table
// and older ones go. True when the month turned.
bool FollowClock(LeagueStore& store, std::string_view today);

// The hub takes a member's scores: the sequence must be newer than the last taken
// (kReplay when equal, kOlderSequence when less), the month the hub's current one or the
// month before it (kMonthClosed for an earlier one, kFutureMonth for a later one, or for
// a row dated more than a day after `today`: a wrong clock or bad faith on one BBS
// cannot turn the league's month).
std::optional<Rejection> TakeScores(LeagueStore& store, const Packet& packet,
                                    const std::string& bbsName, std::string_view today,
                                    std::int64_t now);
// The hub's own game: its entry under the same month rules, without a packet. False
// when the entry is unchanged or its month is not taken.
bool TakeOwnScores(LeagueStore& store, MemberEntry entry, std::string_view today);
// A member takes the hub's table: newer sequences only; the table replaces the old one.
std::optional<Rejection> TakeTable(LeagueStore& store, const Packet& packet, std::int64_t now);

}  // namespace zq::league
