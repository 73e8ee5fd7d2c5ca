// The league's store: what packets do to it (the merge), its ranking, and its file.
#include "league/store.h"

#include <gtest/gtest.h>

#include "league/failure.h"
#include "league/league_bulletins.h"
#include "league/ranking.h"

namespace zq::league {
namespace {

const FtnAddress kOne{2, 250, 10, 0};
const FtnAddress kTwo{2, 250, 20, 0};

// No key or signature is set, because these tests hand the packet straight to the merge. The kind
// stays at the default of Packet.
Packet Scores(FtnAddress from, std::uint64_t sequence, std::string month,
              std::vector<LeagueRow> rows) {
  Packet packet;
  packet.league = "L";
  packet.from = from;
  packet.month = std::move(month);
  packet.sequence = sequence;
  packet.rows = std::move(rows);
  return packet;
}

LeagueStore Store() {
  LeagueStore store;
  store.league = "L";
  return store;
}

// Returns nullopt when the packet was taken, otherwise the reason it was refused. Any sender but
// kOne is named "Two".
std::optional<Rejection> Take(LeagueStore& store, const Packet& packet,
                              std::string today = "2024-05") {
  return TakeScores(store, packet, packet.from == kOne ? "One" : "Two", today, 100);
}

TEST(LeagueStoreTest, SequencesOnlyGoForward) {
  LeagueStore store = Store();
  EXPECT_EQ(Take(store, Scores(kOne, 10, "2024-05", {{"ANN", 100, "05-01-2024"}})), std::nullopt);
  // A copy of the whole store, so that the comparison after the two refusals shows that they
  // changed nothing at all, counters included.
  const LeagueStore kept = store;
  EXPECT_EQ(Take(store, Scores(kOne, 10, "2024-05", {{"ANN", 999, "05-01-2024"}})),
            Rejection::kReplay);
  // An equal sequence is a replay and a lower one is older: against the kept 10, a second 10 and a
  // 9 get different reasons.
  EXPECT_EQ(Take(store, Scores(kOne, 9, "2024-05", {{"ANN", 999, "05-01-2024"}})),
            Rejection::kOlderSequence);
  EXPECT_EQ(store, kept);
  // Each member has its own sequence.
  EXPECT_EQ(Take(store, Scores(kTwo, 9, "2024-05", {})), std::nullopt);
  EXPECT_EQ(Take(store, Scores(kOne, 11, "2024-05", {{"ANN", 300, "05-02-2024"}})), std::nullopt);
  ASSERT_NE(FindEntry(store, "2024-05", kOne), nullptr);
  // A newer packet replaces the member's rows for the month. The 100 from sequence 10 is gone, not
  // added to or kept beside the 300.
  EXPECT_EQ(FindEntry(store, "2024-05", kOne)->rows,
            (std::vector<LeagueRow>{{"ANN", 300, "05-02-2024"}}));
  EXPECT_EQ(FindPeer(store, kOne)->sequence, 11u);
  // Sequences 10 and 11 were accepted; the two refused packets are not counted.
  EXPECT_EQ(FindPeer(store, kOne)->accepted, 2u);
  EXPECT_TRUE(store.unsent);
}

TEST(LeagueStoreTest, TheMonthTurnsAsTheGamesDo) {
  LeagueStore store = Store();
  ASSERT_EQ(Take(store, Scores(kOne, 1, "2024-04", {{"ANN", 100, "04-30-2024"}})), std::nullopt);
  ASSERT_EQ(Take(store, Scores(kTwo, 1, "2024-04", {{"BOB", 50, "04-29-2024"}})), std::nullopt);
  // One's first game of May turns the league's month; April is last month's table.
  ASSERT_EQ(Take(store, Scores(kOne, 2, "2024-05", {{"CAT", 10, "05-01-2024"}})), std::nullopt);
  EXPECT_EQ(store.month, "2024-05");
  EXPECT_EQ(LastMonth(store), "2024-04");
  // Two's last send of April, made before its first May game, is April's final word.
  ASSERT_EQ(Take(store, Scores(kTwo, 2, "2024-04", {{"BOB", 75, "04-30-2024"}})), std::nullopt);
  // The 75 replaces the 50 although the store has already moved on to May, since last month still
  // takes newer packets.
  EXPECT_EQ(FindEntry(store, "2024-04", kTwo)->rows.front().total, 75);
  EXPECT_EQ(store.month, "2024-05");
  // March is closed, and nothing may come from past next month.
  EXPECT_EQ(Take(store, Scores(kTwo, 3, "2024-03", {})), Rejection::kMonthClosed);
  // With today in May, June is the furthest month accepted. Sequence 3 is used three times here:
  // the refusals for March and July do not use it up, so the June packet can still be taken with
  // it.
  EXPECT_EQ(Take(store, Scores(kTwo, 3, "2024-07", {}), "2024-05"), Rejection::kFutureMonth);
  EXPECT_EQ(Take(store, Scores(kTwo, 3, "2024-06", {}), "2024-05"), std::nullopt);
  // June turned it again: April went, May is last month.
  EXPECT_EQ(FindEntry(store, "2024-04", kOne), nullptr);
  EXPECT_NE(FindEntry(store, "2024-05", kOne), nullptr);
  EXPECT_EQ(LastMonth(store), "2024-05");
  // The two ends of the year, where the year has to change along with the month.
  EXPECT_EQ(PreviousMonth("2024-01"), "2023-12");
  EXPECT_EQ(NextMonth("2024-12"), "2025-01");
}

TEST(LeagueStoreTest, NamesEnterTheStoreAsSafeText) {
  LeagueStore store = Store();
  // Each control byte, 0x7f included, becomes one space, so the length stays the same. Without its
  // escape byte the "[2J" is plain text and no longer clears a terminal.
  ASSERT_EQ(Take(store, Scores(kOne, 1, "2024-05", {{"EVIL\x1b[2J\x07\x7f", 1, "05-01-2024"}})),
            std::nullopt);
  EXPECT_EQ(FindEntry(store, "2024-05", kOne)->rows.front().name, "EVIL [2J  ");

  Packet table;
  table.kind = PacketKind::kTable;
  table.from = {2, 250, 1, 0};
  table.month = "2024-05";
  table.sequence = 5;
  table.entries = {{"2024-05", kOne, "BBS\x1b[5m", 3, {{"A\x1b", 1, "05-01-2024"}}}};
  LeagueStore member = Store();
  // A table brings BBS names as well as player names, and both go through the same replacement
  // when a member takes it.
  ASSERT_EQ(TakeTable(member, table, 100), std::nullopt);
  EXPECT_EQ(member.entries.front().bbsName, "BBS [5m");
  EXPECT_EQ(member.entries.front().rows.front().name, "A ");
  EXPECT_EQ(TakeTable(member, table, 101), Rejection::kReplay);
  table.sequence = 4;
  EXPECT_EQ(TakeTable(member, table, 101), Rejection::kOlderSequence);
}

TEST(LeagueStoreTest, TheHubsOwnGameCountsOnlyWhenItChanged) {
  LeagueStore store = Store();
  MemberEntry own{"2024-05", {2, 250, 1, 0}, "Hub", 1, {{"HUGO", 10, "05-01-2024"}}};
  EXPECT_TRUE(TakeOwnScores(store, own, "2024-05"));
  // Cleared by hand, so that the next call would show if it set the flag again.
  store.unsent = false;
  // A new sequence with the same rows is not a change. Otherwise each run of the hub would have a
  // table to send.
  own.sequence = 2;
  EXPECT_FALSE(TakeOwnScores(store, own, "2024-05"));
  EXPECT_FALSE(store.unsent);
  own.rows.front().total = 20;
  EXPECT_TRUE(TakeOwnScores(store, own, "2024-05"));
  // January is outside the months the store holds in May, so these rows are not taken even though
  // the month is new.
  own.month = "2024-01";
  EXPECT_FALSE(TakeOwnScores(store, own, "2024-05"));
}

TEST(LeagueStoreTest, TheStoreFileReadsBackAndRefusesDamage) {
  LeagueStore store = Store();
  // The space and the percent sign test how names are written to the file. The packets still say
  // league "L" and are taken, so the merge itself does not compare league names.
  store.league = "League 100%";
  ASSERT_EQ(
      Take(store, Scores(kOne, 7, "2024-05", {{"A\tB", 1, "05-01-2024"}, {"C", 0, "05-02-2024"}})),
      std::nullopt);
  ASSERT_EQ(Take(store, Scores(kTwo, 8, "2024-04", {})), std::nullopt);
  store.pending = {"00112233445566778899aabbccddeeff"};
  store.sequence = 42;
  const std::string text = StoreText(store);
  EXPECT_EQ(ParseStore(text), store);
  // A store is written whole or not at all; anything else is damage, and is not read.
  for (const std::string& bad : {text.substr(0, text.size() - 4), text.substr(0, text.find("end")),
                                 std::string("ZQSTORE\t2\nend\n"), text + "row\tX\t1\t05-01-2024\n",
                                 std::string("ZQSTORE\t1\nrow\tX\t1\t05-01-2024\nend\n")}) {
    // The damaged texts are, in order: the last four characters cut off, a cut at the first "end",
    // another number in the header, a row after the end, and a row with no entry before it.
    EXPECT_THROW(ParseStore(bad), LeagueFailure) << bad;
  }
}

TEST(LeagueStoreTest, SequencesFollowTheClockAndNeverRepeat) {
  // The result is the larger of the clock and the last sequence plus one. With both at 1715000000
  // that gives 1715000001.
  EXPECT_EQ(NextSequence(0, 1715000000), 1715000000u);
  EXPECT_EQ(NextSequence(1715000000, 1715000000), 1715000001u);
  // A clock set back does not send a number twice.
  EXPECT_EQ(NextSequence(1715000500, 1715000000), 1715000501u);
}

TEST(LeagueRankingTest, PlayersByTotalAndBbsesBySum) {
  // The April row has by far the highest total, so it would show at once if the month were not
  // filtered.
  const std::vector<MemberEntry> entries = {
      {"2024-05", kTwo, "Two", 1, {{"BOB", 7000, "05-02-2024"}, {"ANN", 5000, "05-02-2024"}}},
      {"2024-05", kOne, "One", 1, {{"ANN", 5000, "05-03-2024"}, {"ZED", 0, "05-01-2024"}}},
      {"2024-05", {2, 250, 30, 0}, "Three", 1, {}},
      {"2024-04", kOne, "One", 1, {{"OLD", 99999, "04-30-2024"}}},
  };
  const MonthTable table = RankMonth(entries, "2024-05");
  ASSERT_EQ(table.players.size(), 4u);
  // Equal totals share a rank and the next rank is skipped: the two 5000s are both 2, so ZED comes
  // in at 4. A total of 0 is still listed.
  const std::vector<std::tuple<int, std::string, std::string>> expected = {
      {1, "BOB", "Two"}, {2, "ANN", "One"}, {2, "ANN", "Two"}, {4, "ZED", "One"}};
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(std::tie(table.players[i].rank, table.players[i].name, table.players[i].bbsName),
              expected[i])
        << i;
  }
  ASSERT_EQ(table.bbses.size(), 3u);
  // The last two values are the players and their sum: 7000 + 5000 gives Two its 12000.
  EXPECT_EQ(table.bbses[0], (RankedBbs{1, kTwo, "Two", 2, 12000}));
  EXPECT_EQ(table.bbses[1], (RankedBbs{2, kOne, "One", 2, 5000}));
  // A member that sent an empty list still has its place in the table.
  EXPECT_EQ(table.bbses[2], (RankedBbs{3, {2, 250, 30, 0}, "Three", 0, 0}));
  // Whatever order the packets came in, the table is the same.
  std::vector<MemberEntry> reversed(entries.rbegin(), entries.rend());
  const MonthTable again = RankMonth(reversed, "2024-05");
  EXPECT_EQ(again.players, table.players);
  EXPECT_EQ(again.bbses, table.bbses);
}

TEST(LeagueBulletinsTest, PlainBulletinByteForByte) {
  LeagueStore store = Store();
  store.month = "2024-05";
  store.entries = {{"2024-05", kOne, "One BBS", 1, {{"ANN", 5000, "05-03-2024"}}},
                   {"2024-04", kOne, "One BBS", 1, {{"OLD", 26000, "04-30-2024"}}}};
  // In code page 437, byte 0xCD is a horizontal double line.
  const std::string rule = std::string(5, ' ') + std::string(70, '\xCD');
  // Scores are aligned on the right, 57 characters after the margin: the heading is 18 + 34 + 5
  // and ANN's row 19 + 33 + 5. The 28-character title starts after 26 spaces, which centres it in
  // 80 columns.
  const std::string expected =
      "\x0c\r\n" + std::string(26, ' ') + "Korvanth League: Test League\r\n" +
      std::string(29, ' ') + "Standings for May 2024\r\n" + rule + "\r\n" + std::string(5, ' ') +
      "Rank  Player @ BBS" + std::string(34, ' ') + "Score\r\n" + rule + "\r\n" +
      std::string(5, ' ') + "1     ANN @ One BBS" + std::string(33, ' ') + "5,000\r\n\r\n" +
      std::string(34, ' ') + "BBS Standings\r\n" + rule + "\r\n" + std::string(5, ' ') +
      "Rank  BBS" + std::string(33, ' ') + "Players   Score\r\n" + rule + "\r\n" +
      std::string(5, ' ') + "1     One BBS" + std::string(29, ' ') + "1         5,000\r\n\r\n" +
      std::string(19, ' ') + "Last Month's League Champions (April 2024)\r\n" +
      std::string(28, ' ') + "OLD @ One BBS with 26,000\r\n" + std::string(30, ' ') +
      "One BBS with 26,000\r\n\r\n";
  EXPECT_EQ(PlainLeagueBulletin(BuildLeagueTable(store), "Test League"), expected);
  const std::string colour = ColourLeagueBulletin(BuildLeagueTable(store), "Test League");
  // Four bytes of line ends and eight of the colour sequence. The plain bulletin opens with a form
  // feed instead.
  EXPECT_EQ(colour.substr(0, 4 + 8), "\r\n\r\n\x1b[37;40m");
  EXPECT_NE(colour.find("\x1b[37;40m" + std::string(5, ' ') + "1     ANN @ One BBS"),
            std::string::npos);
}

}  // namespace
}  // namespace zq::league
