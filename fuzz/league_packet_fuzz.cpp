// League packets as another BBS may send them. Whatever the bytes, the reader either
// names why it refuses them or gives a packet whose every field is within its limits;
// such a packet written again reads back the same, and what a member keeps of it (made
// safe, in its store) holds no control byte and survives the store's own round trip.
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>

#include "fuzz/fuzz_checks.h"
#include "league/packet.h"
#include "league/store.h"

namespace {

using namespace zq::league;
using zq::fuzz::Require;

bool Safe(const std::string& text) {
  for (char c : text) {
    // Where char is signed, a byte such as 0xE9 would be -23 and fall below 32; the cast keeps
    // bytes from 128 up acceptable.
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 32 || byte == 127) return false;
  }
  return true;
}

// Serves both the packet's own rows and those of each entry. Neither the order of the rows nor
// repeated names are checked.
void RequireRowsInLimits(const std::vector<LeagueRow>& rows) {
  Require(rows.size() <= kMaxRows, "no more rows than the limit");
  for (const LeagueRow& row : rows) {
    Require(!row.name.empty() && row.name.size() <= kMaxNameBytes, "a name within its limits");
    Require(row.total <= kMaxTotal, "a total within its limits");
    Require(IsDate(row.date), "a date of the form MM-DD-YYYY");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string bytes = zq::fuzz::Bytes(data, size);
  const ReadPacket read = ParsePacket(bytes);
  // A refusal is a good outcome as long as it has a reason. Everything below may rely on the
  // packet being there.
  if (!read.packet) {
    Require(!read.detail.empty(), "a refusal says why");
    return 0;
  }
  const Packet& packet = *read.packet;
  Require(IsLeagueName(packet.league), "a league name within its limits");
  Require(IsMonth(packet.month), "a month of the form YYYY-MM");
  Require(packet.sequence > 0, "a sequence number above 0");
  Require(ParseFtnAddress(FtnAddressText(packet.from)) == packet.from, "an address reads back");
  RequireRowsInLimits(packet.rows);
  Require(packet.entries.size() <=
              (packet.version == kFirstPacketVersion ? kMaxFirstVersionEntries : kMaxEntries),
          "no more entries than the limit");
  // Rows are added up by month over all entries, because the limit is for the month and not for
  // one BBS: entries of 6 and 5 rows for the same month count as 11.
  std::map<std::string, std::size_t> monthRows;
  for (const MemberEntry& entry : packet.entries) {
    // Months compare as text, which is also their order in time, since the year comes first and
    // the month has two digits: "2023-12" is before "2024-01".
    Require(entry.month <= packet.month, "no entry of a later month than its table");
    Require(!entry.bbsName.empty() && entry.bbsName.size() <= kMaxNameBytes,
            "a BBS name within limits");
    RequireRowsInLimits(entry.rows);
    Require(entry.rows.size() <= entry.players && entry.players <= kMaxRows,
            "no more rows than players, and no more players than the limit");
    std::uint64_t sum = 0;
    for (const LeagueRow& row : entry.rows) sum += row.total;
    // An entry may list fewer rows than it has players, so its total may exceed their sum: 3
    // players, rows of 500 and 300 and a total of 900 pass, while a total of 700 does not.
    Require(sum <= entry.total && entry.total <= entry.players * kMaxTotal,
            "a BBS's total between its rows' sum and its players' largest");
    monthRows[entry.month] += entry.rows.size();
  }
  for (const auto& [month, rows] : monthRows) {
    Require(packet.version == kFirstPacketVersion || rows <= kTablePlayers,
            "no more of a month's players than a table carries");
  }
  // Body and signature line must account for every byte, so nothing can trail behind: a body of
  // 1000 bytes means a packet of 1133.
  Require(read.body.size() + 133 == bytes.size(), "the signature line ends the packet");

  const std::string body = PacketBody(packet);
  Require(body == read.body, "a packet written again gives the bytes that were signed");
  // The signature that was read is put under the rebuilt body, so no key is needed here.
  const ReadPacket again = ParsePacket(SignedPacketText(body, read.signature));
  Require(again.packet && *again.packet == packet, "a packet written again reads back the same");

  if (packet.kind == PacketKind::kTable) {
    LeagueStore store;
    store.league = packet.league;
    // TakeTable's result tests as false when the table was taken. The store is new and knows only
    // its league, so nothing earlier can stand in the way.
    Require(!TakeTable(store, packet, 1), "a first table is taken");
    // The packet's names were checked for length alone and may hold control bytes; it is the
    // copies in the store that must be free of them.
    for (const MemberEntry& entry : store.entries) {
      Require(Safe(entry.bbsName), "a BBS name in the store is safe text");
      for (const LeagueRow& row : entry.rows)
        Require(Safe(row.name), "a name in the store is safe text");
    }
    Require(ParseStore(StoreText(store)) == store, "the store reads back what it wrote");
  }
  return 0;
}
