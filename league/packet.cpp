/*
 * Turns a Packet into text and text back into a Packet. Writing goes through PacketBody, whose
 * bytes are what gets signed, and then SignedPacketText. Reading goes through ParsePacket: Lines
 * hands out one line at a time, the small field readers check it, and a check that fails throws a
 * Failure, which ParsePacket catches and turns into a rejection. Writer and reader spell out the
 * same field order separately, so a change to one needs the same change in the other.
 */
#include "league/packet.h"

#include <algorithm>
#include <map>
#include <set>
#include <utility>

namespace zq::league {

namespace {

constexpr std::string_view kMagic = "ZQLEAGUE\t";
constexpr std::string_view kSignatureTag = "sig\t";

// Takes an unsigned char because a plain char may be signed: byte 200 would then be -56 and count
// as below 32. Bytes from 128 up are not control bytes here.
bool IsControl(unsigned char c) {
  return c < 32 || c == 127;
}

// Thrown by the reading helpers and caught in ParsePacket, so it does not reach that function's
// callers.
struct Failure {
  Rejection rejection;
  std::string detail;
};

// Walks the body line by line; every line must end with LF.
class Lines {
 public:
  // Only a view is kept, and the fields Next returns point into it too, so the packet's bytes must
  // outlive both.
  explicit Lines(std::string_view bytes) : bytes_(bytes) {}

  bool AtEnd() const { return position_ >= bytes_.size(); }
  std::size_t Position() const { return position_; }
  int Number() const { return number_; }

  // The next whole line split at TABs, or a failure: a line cut off is a truncated packet.
  std::vector<std::string_view> Next() {
    const std::size_t end = bytes_.find('\n', position_);
    // At the very end of the bytes nothing is found either, so a packet that stops between two
    // lines is also truncated and callers need no AtEnd test before Next.
    if (end == std::string_view::npos) throw Failure{Rejection::kTruncated, "a line is cut off"};
    const std::string_view line = bytes_.substr(position_, end - position_);
    position_ = end + 1;
    // Counted before the check below, so that Where names the line at fault; the first line is 1.
    ++number_;
    for (const char c : line) {
      // CR is a control byte as well, so a packet whose line ends became CR LF is malformed.
      if (c != '\t' && IsControl(static_cast<unsigned char>(c))) {
        throw Failure{Rejection::kMalformed, Where() + "a control byte"};
      }
    }
    return SplitTabs(line);
  }

  // The first field of the next line, without taking it.
  std::string_view PeekTag() const {
    if (AtEnd()) return {};
    const std::size_t end = bytes_.find_first_of("\t\n", position_);
    // A last line cut off inside its tag gives an empty tag. The loops over rows and entries then
    // stop, and the next call of Next reports the truncation.
    if (end == std::string_view::npos) return {};
    return bytes_.substr(position_, end - position_);
  }

  std::string Where() const { return "line " + std::to_string(number_) + ": "; }

 private:
  std::string_view bytes_;
  std::size_t position_ = 0;
  int number_ = 0;
};

// Where names the line taken last, so this is called after Next has taken the line complained of.
[[noreturn]] void Malformed(const Lines& lines, const std::string& what) {
  throw Failure{Rejection::kMalformed, lines.Where() + what};
}

// The one value of a "tag<TAB>value" line.
std::string_view Field(Lines& lines, std::string_view tag) {
  const auto fields = lines.Next();
  if (fields.size() != 2 || fields[0] != tag) Malformed(lines, "expected " + std::string(tag));
  return fields[1];
}

std::string Text(const Lines& lines, std::string_view field, std::size_t maxBytes,
                 const char* what) {
  const auto text = UnescapeText(field);
  if (!text) Malformed(lines, std::string("a bad escape in ") + what);
  // The limit applies to the decoded text, so a field with escapes may be longer than maxBytes in
  // the packet.
  if (text->empty() || text->size() > maxBytes) {
    Malformed(lines, std::string(what) + " of 1 to " + std::to_string(maxBytes) + " bytes");
  }
  return *text;
}

FtnAddress Address(const Lines& lines, std::string_view field) {
  const auto address = ParseFtnAddress(field);
  if (!address) Malformed(lines, "not an address");
  return *address;
}

std::string Month(const Lines& lines, std::string_view field) {
  if (!IsMonth(field)) Malformed(lines, "not a month (YYYY-MM)");
  return std::string(field);
}

std::uint64_t Sequence(const Lines& lines, std::string_view field) {
  // Zero parses as a count but is refused, so a sequence read from a packet is at least 1.
  const auto sequence = ParseCount(field, kMaxSequence);
  if (!sequence || *sequence == 0) Malformed(lines, "not a sequence number");
  return *sequence;
}

LeagueRow Row(const Lines& lines, const std::vector<std::string_view>& fields) {
  if (fields.size() != 4) Malformed(lines, "a row has name, total and date");
  LeagueRow row;
  row.name = Text(lines, fields[1], kMaxNameBytes, "a name");
  const auto total = ParseCount(fields[2], kMaxTotal);
  if (!total) Malformed(lines, "a total is a whole number from 0 to 2^53");
  row.total = *total;
  if (!IsDate(fields[3])) Malformed(lines, "not a date (MM-DD-YYYY)");
  row.date = std::string(fields[3]);
  return row;
}

// Both callers pass an empty vector, so its size is the number of rows read so far. The limit is
// tested before a row is taken: with `most` at 0, the first row is already refused.
void Rows(Lines& lines, std::vector<LeagueRow>& rows, std::size_t most = kMaxRows) {
  while (lines.PeekTag() == "row") {
    if (rows.size() == most) {
      Malformed(lines, "more than " + std::to_string(most) + " rows");
    }
    const auto fields = lines.Next();
    rows.push_back(Row(lines, fields));
  }
}

Packet Fields(Lines& lines, int version) {
  Packet packet;
  packet.version = version;
  const std::string_view kind = Field(lines, "kind");
  if (kind == "scores") {
    packet.kind = PacketKind::kScores;
  } else if (kind == "table") {
    packet.kind = PacketKind::kTable;
  } else {
    Malformed(lines, "kind is scores or table");
  }
  packet.league = std::string(Field(lines, "league"));
  // packet.league holds the raw field only until here; the name is checked and kept in its decoded
  // form.
  const auto league = UnescapeText(packet.league);
  if (!league || !IsLeagueName(*league)) Malformed(lines, "not a league name");
  packet.league = *league;
  packet.from = Address(lines, Field(lines, "from"));
  const auto key = ParseHex<32>(Field(lines, "key"));
  if (!key) Malformed(lines, "a key is 64 hex digits");
  packet.key = *key;
  packet.month = Month(lines, Field(lines, "month"));
  packet.sequence = Sequence(lines, Field(lines, "seq"));

  if (packet.kind == PacketKind::kScores) {
    Rows(lines, packet.rows);
  } else {
    const bool first = version == kFirstPacketVersion;
    const std::size_t mostEntries = first ? kMaxFirstVersionEntries : kMaxEntries;
    // Month and address together are the key, so a member may have an entry in each of two months
    // but not two in one, even under another BBS name.
    std::set<std::pair<std::string, FtnAddress>> seen;
    // Rows carried so far for each month, over all the entries already read.
    std::map<std::string, std::size_t> monthRows;
    while (lines.PeekTag() == "entry") {
      if (packet.entries.size() == mostEntries) {
        Malformed(lines, "more than " + std::to_string(mostEntries) + " entries");
      }
      const auto fields = lines.Next();
      // The counts include the tag: 5 is entry plus four fields, and 7 adds players and total.
      if (fields.size() != (first ? 5U : 7U)) {
        Malformed(lines, first ? "an entry has month, address, BBS and sequence"
                               : "an entry has month, address, BBS, sequence, players and total");
      }
      MemberEntry entry;
      entry.month = Month(lines, fields[1]);
      // Both months have passed IsMonth, so with a fixed width and the year first, comparing text
      // compares dates: 2024-09 sorts before 2024-10.
      if (entry.month > packet.month) Malformed(lines, "an entry of a later month than the table");
      entry.address = Address(lines, fields[2]);
      entry.bbsName = Text(lines, fields[3], kMaxNameBytes, "a BBS name");
      entry.sequence = Sequence(lines, fields[4]);
      if (!seen.insert({entry.month, entry.address}).second) {
        Malformed(lines, "a member twice in one month");
      }
      if (first) {
        Rows(lines, entry.rows);
        // Version 1 sends no players or total, but it does send every row, so both are worked out
        // from the rows.
        CountRows(entry);
      } else {
        const auto players = ParseCount(fields[5], kMaxRows);
        if (!players) Malformed(lines, "players are 0 to " + std::to_string(kMaxRows));
        entry.players = *players;
        // players was limited to 500 just above, which keeps this product below 2^62 and free of
        // overflow. An entry with 0 players can only have a total of 0.
        const auto total = ParseCount(fields[6], *players * kMaxTotal);
        if (!total) Malformed(lines, "a BBS's total is at most its players times 2^53");
        entry.total = *total;
        std::size_t& rows = monthRows[entry.month];
        // An entry may carry no more rows than it has players, nor more than its month has left of
        // 100. After 70 rows for the month 30 are left: an entry with 45 players may carry 30
        // rows, one with 12 players only 12. The inner min keeps the unsigned subtraction from
        // wrapping.
        Rows(lines, entry.rows,
             std::min<std::size_t>(*players, kTablePlayers - std::min(rows, kTablePlayers)));
        rows += entry.rows.size();
        std::uint64_t sum = 0;
        for (const LeagueRow& row : entry.rows) sum += row.total;
        // A smaller sum is fine, since a table may leave out rows that the total still counts. At
        // most 100 rows of at most 2^53 each cannot overflow the sum.
        if (sum > entry.total) Malformed(lines, "rows that add up to more than their total");
      }
      packet.entries.push_back(std::move(entry));
    }
  }
  // Whatever stopped the loops above arrives here, so an unknown tag, an entry among scores or a
  // row before the first entry is refused as a missing end.
  const auto end = lines.Next();
  if (end.size() != 1 || end[0] != "end") Malformed(lines, "expected end");
  return packet;
}

// The views may point at temporary strings made in the call, which live until the caller's
// statement ends, so nothing here may keep a view.
void AppendLine(std::string& text, std::initializer_list<std::string_view> fields) {
  bool first = true;
  for (std::string_view field : fields) {
    if (!first) text += '\t';
    text += field;
    first = false;
  }
  text += '\n';
}

void AppendRows(std::string& text, const std::vector<LeagueRow>& rows) {
  for (const LeagueRow& row : rows) {
    AppendLine(text, {"row", EscapeText(row.name), std::to_string(row.total), row.date});
  }
}

}  // namespace

const char* RejectionText(Rejection rejection) {
  // There is no default case, so a compiler that warns about unhandled enumerators can point out a
  // new Rejection without a text. The return after the switch serves values outside the enum.
  switch (rejection) {
    case Rejection::kGarbage:
      return "not a league packet";
    case Rejection::kTruncated:
      return "truncated";
    case Rejection::kUnsigned:
      return "not signed";
    case Rejection::kMalformed:
      return "malformed";
    case Rejection::kVersion:
      return "a packet version this program does not read";
    case Rejection::kTooLarge:
      return "too large";
    case Rejection::kOtherLeague:
      return "of another league";
    case Rejection::kNotMember:
      return "from an address that is not a member";
    case Rejection::kWrongKind:
      return "of the wrong kind for this BBS";
    case Rejection::kUnknownKey:
      return "signed by an unknown key";
    case Rejection::kBadSignature:
      return "its signature does not match";
    case Rejection::kReplay:
      return "a replay";
    case Rejection::kOlderSequence:
      return "older than the packet kept";
    case Rejection::kMonthClosed:
      return "of a month already closed";
    case Rejection::kFutureMonth:
      return "of a month still to come";
  }
  return "rejected";
}

// Checks nothing itself. The signature covers these exact bytes, so the order of the lines and the
// form of each number are part of the format.
std::string PacketBody(const Packet& packet) {
  std::string text;
  AppendLine(text, {"ZQLEAGUE", std::to_string(packet.version)});
  AppendLine(text, {"kind", packet.kind == PacketKind::kScores ? "scores" : "table"});
  AppendLine(text, {"league", EscapeText(packet.league)});
  AppendLine(text, {"from", FtnAddressText(packet.from)});
  AppendLine(text, {"key", HexText(packet.key)});
  AppendLine(text, {"month", packet.month});
  AppendLine(text, {"seq", std::to_string(packet.sequence)});
  if (packet.kind == PacketKind::kScores) {
    AppendRows(text, packet.rows);
  } else {
    for (const MemberEntry& entry : packet.entries) {
      // A version 1 entry goes out without players and total. The reader counts them again from
      // the rows, so such an entry has to carry all its rows to come back the same.
      if (packet.version == kFirstPacketVersion) {
        AppendLine(text, {"entry", entry.month, FtnAddressText(entry.address),
                          EscapeText(entry.bbsName), std::to_string(entry.sequence)});
      } else {
        AppendLine(text, {"entry", entry.month, FtnAddressText(entry.address),
                          EscapeText(entry.bbsName), std::to_string(entry.sequence),
                          std::to_string(entry.players), std::to_string(entry.total)});
      }
      AppendRows(text, entry.rows);
    }
  }
  AppendLine(text, {"end"});
  return text;
}

std::string SignedPacketText(std::string_view body, const Signature& signature) {
  std::string text(body);
  text += kSignatureTag;
  text += HexText(signature);
  text += '\n';
  return text;
}

// Tests run from the cheapest to the most detailed: size, first bytes, version, fields, signature
// line. The first that fails decides the rejection. Empty input counts as truncated, because it is
// a prefix of the first line.
ReadPacket ParsePacket(std::string_view bytes) {
  ReadPacket read;
  if (bytes.size() > kMaxPacketBytes) {
    read.rejection = Rejection::kTooLarge;
    read.detail = "more than " + std::to_string(kMaxPacketBytes) + " bytes";
    return read;
  }
  // A packet cut off within its first line is still recognisably one.
  if (bytes.size() < kMagic.size() && kMagic.substr(0, bytes.size()) == bytes) {
    read.rejection = Rejection::kTruncated;
    read.detail = bytes.empty() ? "empty" : "cut off in its first line";
    return read;
  }
  if (bytes.substr(0, kMagic.size()) != kMagic) {
    read.rejection = Rejection::kGarbage;
    read.detail = "no ZQLEAGUE line";
    return read;
  }
  Lines lines(bytes);
  try {
    const auto first = lines.Next();
    // Only the number needs checking: the test above has already matched the word before it along
    // with its TAB.
    const auto version = first.size() == 2 ? ParseCount(first[1], 1000000) : std::nullopt;
    if (!version) Malformed(lines, "a bad version");
    // Tested before any other field, since the version decides how entries are read and a newer
    // packet should be named as such, not as malformed.
    if (*version < kFirstPacketVersion || *version > kPacketVersion) {
      throw Failure{Rejection::kVersion, "version " + std::string(first[1])};
    }
    Packet packet = Fields(lines, static_cast<int>(*version));
    // Set before the signature line is examined, so a packet refused from here on still returns
    // its body. A body alone is no sign of success.
    read.body = bytes.substr(0, lines.Position());
    if (lines.AtEnd()) throw Failure{Rejection::kUnsigned, "no signature line"};
    const std::string_view rest = bytes.substr(lines.Position());
    // 4 bytes of tag, 128 hex digits for the 64 signature bytes and the LF make 133.
    constexpr std::size_t kSignatureLine = kSignatureTag.size() + 128 + 1;
    // Short, without an LF and agreeing with the tag as far as it goes: "si" or the tag with ten
    // digits is cut off, while "sog" falls through to malformed.
    if (rest.size() < kSignatureLine && rest.find('\n') == std::string_view::npos &&
        kSignatureTag.substr(0, std::min(rest.size(), kSignatureTag.size())) ==
            rest.substr(0, std::min(rest.size(), kSignatureTag.size()))) {
      throw Failure{Rejection::kTruncated, "the signature line is cut off"};
    }
    // The exact length also refuses a second signature line or a single byte after the first.
    if (rest.size() != kSignatureLine || rest.back() != '\n' ||
        rest.substr(0, kSignatureTag.size()) != kSignatureTag) {
      throw Failure{Rejection::kMalformed, "bytes after end that are not one signature line"};
    }
    const auto signature = ParseHex<64>(rest.substr(kSignatureTag.size(), 128));
    if (!signature) throw Failure{Rejection::kMalformed, "the signature is not 128 hex digits"};
    read.signature = *signature;
    // Filled last, once every check has passed. On success `rejection` still holds its default,
    // kGarbage, so callers have to look at `packet` first.
    read.packet = std::move(packet);
  } catch (const Failure& failure) {
    read.rejection = failure.rejection;
    read.detail = failure.detail;
    read.packet.reset();
  }
  return read;
}

// Replaces whatever the entry held. With at most kMaxRows rows of at most kMaxTotal each, the sum
// fits in 64 bits.
void CountRows(MemberEntry& entry) {
  entry.players = entry.rows.size();
  entry.total = 0;
  for (const LeagueRow& row : entry.rows) entry.total += row.total;
}

}  // namespace zq::league
