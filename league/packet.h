// The league's packets: a member's scores for the hub, and the hub's league table for
// the members. A packet is text: lines ended by LF, fields separated by TAB, in a fixed
// order, then an Ed25519 signature over every byte before it (docs/league.md has the
// grammar). Reading takes nothing on trust: every field is checked against its syntax
// and its limits before anything uses it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "league/fields.h"
#include "league/ftn_address.h"

namespace zq::league {

// The format this program writes. It reads version 1 as well: the scores of members not
// yet upgraded, and the tables of a hub not yet upgraded, whose entries carry every row
// and no totals.
inline constexpr int kPacketVersion = 2;
inline constexpr int kFirstPacketVersion = 1;
// Player and BBS names, after their escapes are decoded.
inline constexpr std::size_t kMaxNameBytes = 64;
// Rows of one member in one month.
inline constexpr std::size_t kMaxRows = 500;
// Members of one league: the hub's configuration takes no more.
inline constexpr std::size_t kMaxMembers = 5000;
// The best players of a month that a table carries (and the bulletins show); every
// member's total and count of players travel besides.
inline constexpr std::size_t kTablePlayers = 100;
// Entries of a table: every member, this month and last month.
inline constexpr std::size_t kMaxEntries = 2 * kMaxMembers;
// What a version 1 table may hold.
inline constexpr std::size_t kMaxFirstVersionEntries = 200;
inline constexpr std::size_t kMaxPacketBytes = 8 * 1024 * 1024;
// A player's total: a whole number the game's double holds exactly.
inline constexpr std::uint64_t kMaxTotal = 9007199254740992ULL;
// A BBS's total, the sum of at most kMaxRows players' totals: below 2^62, so the sum is
// exact in 64 bits. No sum is taken across BBSes.
inline constexpr std::uint64_t kMaxBbsTotal = kMaxRows * kMaxTotal;
inline constexpr std::uint64_t kMaxSequence = 9223372036854775807ULL;

using PublicKey = std::array<std::uint8_t, 32>;
using Signature = std::array<std::uint8_t, 64>;

enum class PacketKind { kScores, kTable };

struct LeagueRow {
  std::string name;
  std::uint64_t total = 0;
  std::string date;  // MM-DD-YYYY, as the game keeps it

  bool operator==(const LeagueRow&) const = default;
};

// One member's month, as the hub keeps it and sends it on: how many players it has and
// the sum of their totals, and of its rows those that may be among the month's best.
struct MemberEntry {
  std::string month;  // YYYY-MM
  FtnAddress address;
  std::string bbsName;
  std::uint64_t sequence = 0;
  std::vector<LeagueRow> rows;
  std::uint64_t players = 0;
  std::uint64_t total = 0;

  bool operator==(const MemberEntry&) const = default;
};

struct Packet {
  int version = kPacketVersion;
  PacketKind kind = PacketKind::kScores;
  std::string league;
  FtnAddress from;
  PublicKey key{};
  std::string month;  // YYYY-MM
  std::uint64_t sequence = 0;
  std::vector<LeagueRow> rows;       // kScores
  std::vector<MemberEntry> entries;  // kTable

  bool operator==(const Packet&) const = default;
};

// Why a packet was not taken, for the one log line that says so.
enum class Rejection {
  kGarbage,
  kTruncated,
  kUnsigned,
  kMalformed,
  kVersion,
  kTooLarge,
  kOtherLeague,
  kNotMember,
  kWrongKind,
  kUnknownKey,
  kBadSignature,
  kReplay,
  kOlderSequence,
  kMonthClosed,
  kFutureMonth,
};
const char* RejectionText(Rejection rejection);

// The packet's bytes up to and including its "end" line: what the signature covers.
// The packet must be within the limits above; texts are escaped as they go out.
std::string PacketBody(const Packet& packet);
// The body followed by its signature line.
std::string SignedPacketText(std::string_view body, const Signature& signature);

struct ReadPacket {
  std::optional<Packet> packet;  // set when every field passed
  Rejection rejection = Rejection::kGarbage;
  std::string detail;     // what was wrong, for the log; never a secret
  std::string_view body;  // the signed bytes, within the bytes read
  Signature signature{};
};
// The fields of a packet, checked; the signature is only taken apart here, and checked
// against a key by the caller (VerifySignature), which knows the keys.
ReadPacket ParsePacket(std::string_view bytes);

// The players and the total of an entry that carries every row.
void CountRows(MemberEntry& entry);

}  // namespace zq::league
