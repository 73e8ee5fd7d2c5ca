// The league's packet format: written and read back, and every field held to its limits.
#include "league/packet.h"

#include <gtest/gtest.h>

#include <cstdio>

#include <functional>
#include <string>

namespace zq::league {
namespace {

// The base that the other tests change. The version is left at its default, which PacketBody
// writes as 2. The second row has a name with a tab, an escape byte and a percent sign and a total
// of 0, so a round trip covers escaping and the lowest total. The mutation cases look up these
// values as literal text, so a value changed here must be changed there too.
Packet ScoresPacket() {
  Packet packet;
  packet.kind = PacketKind::kScores;
  packet.league = "Korvanth 100% League";
  packet.from = {2, 250, 10, 0};
  packet.key.fill(0xAB);
  packet.month = "2024-05";
  packet.sequence = 1715000000;
  packet.rows = {{"ANN", 5000, "05-14-2024"}, {"TAB\tAND\x1b[2J%", 0, "05-02-2024"}};
  return packet;
}

// Two entries of May and one of April. One BBS stands in both months under the same address, which
// is allowed: only a repeat within one month is refused. Two BBS has a point number and no rows,
// so an entry without players makes the round trip too.
Packet TablePacket() {
  Packet packet = ScoresPacket();
  packet.kind = PacketKind::kTable;
  packet.from = {2, 250, 1, 0};
  packet.rows.clear();
  packet.entries = {{"2024-05", {2, 250, 10, 0}, "One BBS", 7, {{"ANN", 5000, "05-14-2024"}}},
                    {"2024-05", {2, 250, 20, 5}, "Two BBS", 8, {}},
                    {"2024-04", {2, 250, 10, 0}, "One BBS", 6, {{"BOB", kMaxTotal, "04-30-2024"}}}};
  // The counts must be set before the packet is written, because the reader holds each entry's
  // rows to them. One BBS gets 1 player and 5000 for May, Two BBS gets 0 and 0.
  for (MemberEntry& entry : packet.entries) CountRows(entry);
  return packet;
}

// Bytes counting up from 0, so the hex text starts with 0001, which the capital hex case searches
// for. No key made this signature: ParsePacket checks its form and hands the bytes back without
// verifying them.
Signature SomeSignature() {
  Signature signature{};
  for (std::size_t i = 0; i < signature.size(); ++i) signature[i] = static_cast<std::uint8_t>(i);
  return signature;
}

// PacketBody ends with the end line, and the signature line follows it. The truncation cases rely
// on this order when they cut at "end" or at "sig".
std::string Signed(const Packet& packet) {
  return SignedPacketText(PacketBody(packet), SomeSignature());
}

TEST(LeaguePacketTest, WrittenAndReadBack) {
  for (const Packet& packet : {ScoresPacket(), TablePacket()}) {
    const std::string text = Signed(packet);
    const ReadPacket read = ParsePacket(text);
    ASSERT_TRUE(read.packet) << read.detail;
    EXPECT_EQ(*read.packet, packet);
    EXPECT_EQ(read.signature, SomeSignature());
    // The body must come back byte for byte as it was written, since a signature can be verified
    // only over the very bytes that were signed.
    EXPECT_EQ(read.body, PacketBody(packet));
  }
}

TEST(LeaguePacketTest, ScoresPacketByteForByte) {
  Packet packet = ScoresPacket();
  // Only ANN's row stays, so the expected text holds one row line. The text also shows that point
  // 0 is left out of the address and that the percent sign of the league name travels as %25.
  packet.rows.resize(1);
  const std::string rest = "\nkind\tscores\nleague\tKorvanth 100%25 League\nfrom\t2:250/10\nkey\t" +
                           HexText(packet.key) +
                           "\nmonth\t2024-05\nseq\t1715000000\nrow\tANN\t5000\t05-14-2024\nend\n";
  EXPECT_EQ(PacketBody(packet), "ZQLEAGUE\t2" + rest);
  // The scores of both versions are alike but for the version: a hub not yet upgraded
  // reads those of version 1.
  packet.version = kFirstPacketVersion;
  EXPECT_EQ(PacketBody(packet), "ZQLEAGUE\t1" + rest);
  const ReadPacket read = ParsePacket(Signed(packet));
  ASSERT_TRUE(read.packet) << read.detail;
  EXPECT_EQ(*read.packet, packet);
}

TEST(LeaguePacketTest, TextsTravelEscapedAndComeBackWhole) {
  // Tabs separate fields and line feeds end lines, so control bytes cannot travel raw. The percent
  // sign is escaped because it starts an escape, and 7F is escaped as well, while the high byte E9
  // passes unchanged.
  EXPECT_EQ(EscapeText("TAB\tAND\x1b[2J%\x7f\xe9"), "TAB%09AND%1B[2J%25%7F\xe9");
  EXPECT_EQ(UnescapeText("TAB%09AND%1B[2J%25%7F\xe9"), "TAB\tAND\x1b[2J%\x7f\xe9");
  // One spelling: an escape of a byte that needs none, lower-case digits, a cut escape.
  for (const char* bad : {"%41", "%1b", "A%2", "%", "%G0"}) EXPECT_FALSE(UnescapeText(bad)) << bad;
}

TEST(LeaguePacketTest, AddressesHaveOneSpelling) {
  // A case without an address must be refused. Net and node may be 0 but the zone may not, each
  // part ends at 32767, and leading zeros, blanks and a domain are refused.
  const struct {
    const char* text;
    std::optional<FtnAddress> address;
  } cases[] = {
      {"2:250/10", FtnAddress{2, 250, 10, 0}},
      {"1:0/0", FtnAddress{1, 0, 0, 0}},
      {"32767:32767/32767.32767", FtnAddress{32767, 32767, 32767, 32767}},
      {"2:250/10.5", FtnAddress{2, 250, 10, 5}},
      {"2:250/10.0", std::nullopt},
      {"0:250/10", std::nullopt},
      {"02:250/10", std::nullopt},
      {"2:250/010", std::nullopt},
      {"32768:1/1", std::nullopt},
      {"2:250", std::nullopt},
      {"250/10", std::nullopt},
      {"2:250/10@fidonet", std::nullopt},
      {"2:250/10.", std::nullopt},
      {"2:-1/10", std::nullopt},
      {" 2:250/10", std::nullopt},
      {"2/250:10", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ParseFtnAddress(c.text), c.address) << c.text;
    // An accepted address must also be written back exactly as it was read. That is why 2:250/10.0
    // is refused: point 0 is written by leaving it out, so the address would have two spellings.
    if (c.address) {
      EXPECT_EQ(FtnAddressText(*c.address), c.text);
    }
  }
}

TEST(LeaguePacketTest, MonthsAndDates) {
  for (const char* good : {"2024-01", "2024-12", "1992-05"}) EXPECT_TRUE(IsMonth(good)) << good;
  for (const char* bad :
       {"2024-00", "2024-13", "2024-5", "24-05", "0000-05", "2024/05", "2024-05 "}) {
    EXPECT_FALSE(IsMonth(bad)) << bad;
  }
  for (const char* good : {"05-14-1992", "12-31-2024", "01-01-2000"})
    EXPECT_TRUE(IsDate(good)) << good;
  for (const char* bad : {"13-01-2024", "00-10-2024", "05-32-2024", "05-00-2024", "5-14-1992",
                          "05/14/1992", "05-14-0000", "05-14-92"}) {
    EXPECT_FALSE(IsDate(bad)) << bad;
  }
  // Dates are month-day-year and months are year-month, so the year moves to the front and the day
  // is dropped.
  EXPECT_EQ(MonthOfDate("05-14-1992"), "1992-05");
}

// A valid packet with one line changed, and what the reader must say of it.
struct Mutation {
  const char* what;
  // Gets the whole signed text and returns what the reader is to be given. The signature is not
  // made anew after the change, so the rejection has to come from the form of the text.
  std::function<std::string(std::string)> change;
  Rejection rejection;
};

// Changes the first occurrence only. A search text that is not found fails the test, as the text
// would otherwise come back unchanged and the case would test nothing.
std::string Replace(std::string text, const std::string& from, const std::string& to) {
  const std::size_t at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

TEST(LeaguePacketTest, EveryFieldIsHeldToItsSyntaxAndLimits) {
  const auto replace = [](std::string from, std::string to) {
    // The strings are captured by copy because the returned function is called later, when the
    // parameters of the outer one are gone.
    return [from, to](std::string text) { return Replace(std::move(text), from, to); };
  };
  // The case for a name of 65 bytes adds one more N to these 64.
  const std::string name64(64, 'N');
  const Mutation cases[] = {
      {"a later version", replace("ZQLEAGUE\t2", "ZQLEAGUE\t3"), Rejection::kVersion},
      {"version 0", replace("ZQLEAGUE\t2", "ZQLEAGUE\t0"), Rejection::kVersion},
      {"a version with a leading zero", replace("ZQLEAGUE\t2", "ZQLEAGUE\t02"),
       Rejection::kMalformed},
      {"an unknown kind", replace("kind\tscores", "kind\tmail"), Rejection::kMalformed},
      {"fields out of order", replace("kind\tscores\nleague", "league\tX\nkind\tscores\nleague"),
       Rejection::kMalformed},
      {"an empty league", replace("league\tKorvanth 100%25 League", "league\t"),
       Rejection::kMalformed},
      {"a league of 41 bytes",
       replace("league\tKorvanth 100%25 League", "league\t" + std::string(41, 'L')),
       Rejection::kMalformed},
      {"a control byte in the league", replace("league\tKorvanth", "league\t%07Korvanth"),
       Rejection::kMalformed},
      {"a bad address", replace("from\t2:250/10", "from\t2:250/10.0"), Rejection::kMalformed},
      {"a short key", replace("key\tabab", "key\tab"), Rejection::kMalformed},
      {"a capital hex key", replace("key\tabab", "key\tABab"), Rejection::kMalformed},
      {"a bad month", replace("month\t2024-05", "month\t2024-13"), Rejection::kMalformed},
      {"sequence 0", replace("seq\t1715000000", "seq\t0"), Rejection::kMalformed},
      {"a sequence past 2^63-1", replace("seq\t1715000000", "seq\t9223372036854775808"),
       Rejection::kMalformed},
      {"a negative total", replace("\t5000\t", "\t-5000\t"), Rejection::kMalformed},
      {"a total with a fraction", replace("\t5000\t", "\t5000.5\t"), Rejection::kMalformed},
      {"a total past 2^53", replace("\t5000\t", "\t9007199254740993\t"), Rejection::kMalformed},
      {"a total with a leading zero", replace("\t5000\t", "\t05000\t"), Rejection::kMalformed},
      {"a total of inf", replace("\t5000\t", "\tinf\t"), Rejection::kMalformed},
      {"an empty name", replace("row\tANN", "row\t"), Rejection::kMalformed},
      {"a name of 65 bytes", replace("row\tANN", "row\t" + name64 + "N"), Rejection::kMalformed},
      {"a raw escape byte in a name", replace("row\tANN", "row\tA\x1bN"), Rejection::kMalformed},
      {"a carriage return in a line", replace("row\tANN", "row\tANN\r"), Rejection::kMalformed},
      {"a bad date", replace("05-14-2024", "14-05-2024"), Rejection::kMalformed},
      {"a row with four fields", replace("\t05-14-2024", "\t05-14-2024\tX"), Rejection::kMalformed},
      {"an entry in a scores packet", replace("end\n", "entry\t2024-05\t2:250/10\tX\t1\nend\n"),
       Rejection::kMalformed},
      {"a signature without its end line", replace("end\n", ""), Rejection::kMalformed},
      {"cut after a whole row", [](std::string text) { return text.substr(0, text.find("end\n")); },
       Rejection::kTruncated},
      {"not signed", [](std::string text) { return text.substr(0, text.find("sig\t")); },
       Rejection::kUnsigned},
      {"cut in the signature", [](std::string text) { return text.substr(0, text.size() - 10); },
       Rejection::kTruncated},
      {"cut in a row", [](std::string text) { return text.substr(0, text.find("\t5000") + 3); },
       Rejection::kTruncated},
      {"cut in the first line", [](std::string) { return std::string("ZQLEA"); },
       Rejection::kTruncated},
      {"empty", [](std::string) { return std::string(); }, Rejection::kTruncated},
      {"a signature of capital hex", replace("sig\t0001", "sig\t0A01"), Rejection::kMalformed},
      {"bytes after the signature", [](std::string text) { return text + "more\n"; },
       Rejection::kMalformed},
      {"garbage",
       [](std::string) {
         // The literal is split after 7f because a hex escape takes in all the hex digits that
         // follow, and the E of ELF is one.
         return std::string(
             "\x7f"
             "ELF\x02\x01\x01");
       },
       Rejection::kGarbage},
      {"a mail packet", [](std::string) { return std::string(58, '\0'); }, Rejection::kGarbage},
      {"too large", [](std::string text) { return text + std::string(kMaxPacketBytes, 'x'); },
       Rejection::kTooLarge},
  };
  const std::string valid = Signed(ScoresPacket());
  // The unchanged packet must be readable, or each case below could be refused for a reason other
  // than its own change.
  ASSERT_TRUE(ParsePacket(valid).packet);
  for (const Mutation& c : cases) {
    const ReadPacket read = ParsePacket(c.change(valid));
    EXPECT_FALSE(read.packet) << c.what;
    EXPECT_EQ(read.rejection, c.rejection) << c.what << ": " << read.detail;
    EXPECT_FALSE(read.detail.empty()) << c.what;
  }
}

TEST(LeaguePacketTest, LimitsThemselvesAreTaken) {
  Packet packet = ScoresPacket();
  packet.league = std::string(kMaxLeagueNameBytes, 'L');
  packet.sequence = kMaxSequence;
  // All the rows are the same, so this also shows that a player's name may repeat within one
  // packet.
  packet.rows.assign(kMaxRows, {std::string(kMaxNameBytes, 'N'), kMaxTotal, "12-31-9999"});
  const ReadPacket read = ParsePacket(Signed(packet));
  ASSERT_TRUE(read.packet) << read.detail;
  EXPECT_EQ(*read.packet, packet);

  // One row past the limit, 501 in all, and the reader must name the limit in its detail.
  packet.rows.push_back(packet.rows.front());
  const ReadPacket tooMany = ParsePacket(Signed(packet));
  EXPECT_EQ(tooMany.rejection, Rejection::kMalformed);
  EXPECT_NE(tooMany.detail.find("more than 500 rows"), std::string::npos) << tooMany.detail;
}

// The largest packets the limits allow, every field at its longest (names all "%", which
// travel as three bytes each): a member's scores and the hub's table of a league of
// kMaxMembers, this month and last, fit the packet limit and are read back whole.
TEST(LeaguePacketTest, TheLargestPacketsTheLimitsAllowFitThePacketLimit) {
  const std::string name(kMaxNameBytes, '%');
  // Five digits in each part and a point that is not 0, which gives the longest address text: 23
  // characters.
  const FtnAddress widest{32767, 32767, 32767, 32767};
  Packet scores = ScoresPacket();
  scores.league = std::string(kMaxLeagueNameBytes, '%');
  scores.from = widest;
  scores.sequence = kMaxSequence;
  scores.rows.assign(kMaxRows, {name, kMaxTotal, "12-31-9999"});
  const std::string scoresText = Signed(scores);
  EXPECT_LE(scoresText.size(), kMaxPacketBytes);

  // Copied from the scores packet to keep its longest league name, address and sequence. Only the
  // kind, the month and the contents differ.
  Packet table = scores;
  table.kind = PacketKind::kTable;
  table.rows.clear();
  table.month = "9999-12";
  for (const char* month : {"9999-12", "9999-11"}) {
    for (std::size_t i = 0; i < kMaxMembers; ++i) {
      // Each member of a month needs its own address, or the reader refuses the table. The net
      // counts down from 32767 (i = 0 gives 32767, i = 1 gives 32766), and the zone drops by one
      // only after 32767 members. The player count and the total are at their limits although the
      // entry has at most one row: a table may carry fewer rows than an entry has players.
      MemberEntry entry{month,
                        {static_cast<std::uint16_t>(32767 - i / 32767 % 32767),
                         static_cast<std::uint16_t>(32767 - i % 32767), 32767, 32767},
                        name,
                        kMaxSequence,
                        {},
                        kMaxRows,
                        kMaxBbsTotal};
      // The month's best players, all at one BBS's entry or spread: kTablePlayers rows.
      if (i < kTablePlayers) entry.rows = {{name, kMaxTotal, "12-31-9999"}};
      table.entries.push_back(std::move(entry));
    }
  }
  const std::string tableText = Signed(table);
  EXPECT_LE(tableText.size(), kMaxPacketBytes);
  std::printf("the largest scores packet: %zu bytes; the largest table: %zu bytes\n",
              scoresText.size(), tableText.size());
  const ReadPacket read = ParsePacket(tableText);
  ASSERT_TRUE(read.packet) << read.detail;
  // Two months of kMaxMembers entries each are exactly the kMaxEntries a table may hold.
  EXPECT_EQ(read.packet->entries.size(), kMaxEntries);
  EXPECT_EQ(*read.packet, table);
  // One player more in a month than a table carries is refused.
  table.entries[kTablePlayers].rows = {{name, 0, "12-31-9999"}};
  // The added row has a total of 0 and its entry claims kMaxRows players, so the entry's own count
  // and sum still hold. What is left to refuse is the number of rows in the month.
  const ReadPacket over = ParsePacket(Signed(table));
  EXPECT_FALSE(over.packet);
  EXPECT_EQ(over.rejection, Rejection::kMalformed);
}

TEST(LeaguePacketTest, TableEntriesAreChecked) {
  const std::string valid = Signed(TablePacket());
  ASSERT_TRUE(ParsePacket(valid).packet);
  const struct {
    const char* what;
    // Replace changes the first match only, so each text must single out its line. An entry line
    // holds month, address, BBS name, sequence, players and total; "One BBS" with sequence 7 is
    // the entry of May, as April's has 6.
    std::string from, to;
  } cases[] = {
      {"an entry of a later month", "entry\t2024-04", "entry\t2024-06"},
      {"a member twice in one month", "entry\t2024-04\t2:250/10", "entry\t2024-05\t2:250/10"},
      {"an entry without a BBS name", "\tTwo BBS\t", "\t\t"},
      {"an entry with sequence 0", "\tTwo BBS\t8", "\tTwo BBS\t0"},
      {"an entry with a bad address", "\t2:250/20.5\t", "\t2:250/20.0\t"},
      {"a row before any entry", "entry\t2024-05\t2:250/10\tOne BBS\t7\t1\t5000\n", ""},
      {"an entry without its totals", "\tOne BBS\t7\t1\t5000\n", "\tOne BBS\t7\n"},
      {"more rows than players", "\tOne BBS\t7\t1\t5000\n", "\tOne BBS\t7\t0\t0\n"},
      {"rows above their total", "\tOne BBS\t7\t1\t5000\n", "\tOne BBS\t7\t1\t4999\n"},
      {"a total above its players'", "\tTwo BBS\t8\t0\t0\n", "\tTwo BBS\t8\t0\t1\n"},
      {"players above the limit", "\tTwo BBS\t8\t0\t0\n", "\tTwo BBS\t8\t501\t0\n"},
  };
  for (const auto& c : cases) {
    // The rows are held to the entry's totals in both directions: a row of 5000 does not fit a
    // total of 4999, and a total of 1 cannot come from 0 players.
    const ReadPacket read = ParsePacket(Replace(valid, c.from, c.to));
    EXPECT_EQ(read.rejection, Rejection::kMalformed) << c.what << ": " << read.detail;
    EXPECT_FALSE(read.packet) << c.what;
  }
}

}  // namespace
}  // namespace zq::league
