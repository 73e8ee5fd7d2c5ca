// The league's store: what packets do to it (the merge), its ranking, and its file.
#include "league/store.h"

#include <gtest/gtest.h>

#include "league/failure.h"
#include "league/league_bulletins.h"
#include "league/ranking.h"
#include "text/text_helpers.h"

namespace zq::league {
namespace {

const FtnAddress kOne{2, 250, 10, 0};
const FtnAddress kTwo{2, 250, 20, 0};

// The league is the same "L" that Store() sets. Kind, version and key keep their defaults.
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

// The month is left unset: the first packet taken sets it from the hub's date, not from the
// packet.
LeagueStore Store() {
  LeagueStore store;
  store.league = "L";
  return store;
}

// Returns nothing when the packet was taken, otherwise the reason it was refused. The BBS name is
// passed in beside the packet because a scores packet carries only the sender's address. The date
// stands for the hub's clock, which decides the months that are open.
std::optional<Rejection> Take(LeagueStore& store, const Packet& packet,
                              std::string today = "05-14-2024") {
  return TakeScores(store, packet, packet.from == kOne ? "One" : "Two", today, 100);
}

// An entry that carries all its rows, with their count and sum.
MemberEntry Entry(std::string month, FtnAddress address, std::string bbs,
                  std::vector<LeagueRow> rows) {
  // The two zeros only hold the place of players and total until CountRows sets them: rows of 7000
  // and 5000 give 2 and 12000.
  MemberEntry entry{std::move(month), address, std::move(bbs), 1, std::move(rows), 0, 0};
  CountRows(entry);
  return entry;
}

TEST(LeagueStoreTest, SequencesOnlyGoForward) {
  LeagueStore store = Store();
  EXPECT_EQ(Take(store, Scores(kOne, 10, "2024-05", {{"ANN", 100, "05-01-2024"}})), std::nullopt);
  // A refused packet must leave no trace, so the whole store is compared with this copy after both
  // refusals.
  const LeagueStore kept = store;
  EXPECT_EQ(Take(store, Scores(kOne, 10, "2024-05", {{"ANN", 999, "05-01-2024"}})),
            Rejection::kReplay);
  EXPECT_EQ(Take(store, Scores(kOne, 9, "2024-05", {{"ANN", 999, "05-01-2024"}})),
            Rejection::kOlderSequence);
  EXPECT_EQ(store, kept);
  // Each member has its own sequence.
  EXPECT_EQ(Take(store, Scores(kTwo, 9, "2024-05", {})), std::nullopt);
  // A newer packet replaces the member's rows for the month and is not added to them: ANN goes
  // from 100 to 300, not to 400.
  EXPECT_EQ(Take(store, Scores(kOne, 11, "2024-05", {{"ANN", 300, "05-02-2024"}})), std::nullopt);
  ASSERT_NE(FindEntry(store, "2024-05", kOne), nullptr);
  EXPECT_EQ(FindEntry(store, "2024-05", kOne)->rows,
            (std::vector<LeagueRow>{{"ANN", 300, "05-02-2024"}}));
  EXPECT_EQ(FindPeer(store, kOne)->sequence, 11u);
  // Only the packets with sequences 10 and 11 count as accepted; the refused ones do not.
  EXPECT_EQ(FindPeer(store, kOne)->accepted, 2u);
  EXPECT_TRUE(store.unsent);
}

TEST(LeagueStoreTest, TheMonthIsTheHubsByItsOwnClock) {
  LeagueStore store = Store();
  ASSERT_EQ(Take(store, Scores(kOne, 1, "2024-04", {{"ANN", 100, "04-30-2024"}}), "04-30-2024"),
            std::nullopt);
  ASSERT_EQ(Take(store, Scores(kTwo, 1, "2024-04", {{"BOB", 50, "04-29-2024"}}), "04-30-2024"),
            std::nullopt);
  EXPECT_EQ(store.month, "2024-04");
  // One member's clock (or bad faith) cannot turn the league's month: a packet of May,
  // or a row dated more than a day ahead, is still to come on the hub's 30 April.
  const LeagueStore april = store;
  // Refused on two grounds: the packet is of May while the hub is in April, and its row is dated
  // two days after the hub's 29 April.
  EXPECT_EQ(Take(store, Scores(kOne, 2, "2024-05", {{"CAT", 10, "05-01-2024"}}), "04-29-2024"),
            Rejection::kFutureMonth);
  EXPECT_EQ(Take(store, Scores(kOne, 2, "2024-04", {{"CAT", 10, "04-30-2024"}}), "04-28-2024"),
            Rejection::kFutureMonth);
  EXPECT_EQ(store, april);
  // A day ahead is the time zones between BBSes: taken.
  EXPECT_EQ(Take(store, Scores(kOne, 2, "2024-05", {{"CAT", 10, "05-01-2024"}}), "04-30-2024"),
            Rejection::kFutureMonth);
  // Sequence 2 is still free, because refused packets do not use up their number. The row is one
  // day ahead of the hub's 29 April and the month is the hub's own, so it is taken. The packet
  // before it also had a row just one day ahead, but it was of May, and that alone refuses it.
  EXPECT_EQ(Take(store, Scores(kOne, 2, "2024-04", {{"CAT", 10, "04-30-2024"}}), "04-29-2024"),
            std::nullopt);
  // The hub's clock reaches May: April is last month's table, and Two's last send of
  // April, made before its first May game, is April's final word.
  EXPECT_TRUE(FollowClock(store, "05-01-2024"));
  // FollowClock returns true only when the month turns, so a second day of May changes nothing.
  EXPECT_FALSE(FollowClock(store, "05-02-2024"));
  EXPECT_EQ(store.month, "2024-05");
  EXPECT_EQ(LastMonth(store), "2024-04");
  ASSERT_EQ(Take(store, Scores(kTwo, 2, "2024-04", {{"BOB", 75, "04-30-2024"}}), "05-01-2024"),
            std::nullopt);
  EXPECT_EQ(FindEntry(store, "2024-04", kTwo)->rows.front().total, 75u);
  // March is closed; June is to come.
  EXPECT_EQ(Take(store, Scores(kTwo, 3, "2024-03", {}), "05-01-2024"), Rejection::kMonthClosed);
  // A month is judged by the hub's date alone: June is refused on 31 May, though it is only a day
  // away. The same packet with the same sequence is taken on 1 June.
  EXPECT_EQ(Take(store, Scores(kTwo, 3, "2024-06", {}), "05-31-2024"), Rejection::kFutureMonth);
  // June by the clock turns it again at the first packet: April goes, May is last month.
  EXPECT_EQ(Take(store, Scores(kTwo, 3, "2024-06", {}), "06-01-2024"), std::nullopt);
  EXPECT_EQ(FindEntry(store, "2024-04", kOne), nullptr);
  EXPECT_NE(FindEntry(store, "2024-06", kTwo), nullptr);
  EXPECT_EQ(LastMonth(store), "2024-05");
  // Both directions have to carry over the turn of the year.
  EXPECT_EQ(PreviousMonth("2024-01"), "2023-12");
  EXPECT_EQ(NextMonth("2024-12"), "2025-01");
  // 2024 is a leap year, so 29 February lies between the two dates and the difference is 2. Days
  // are counted from 1 January 1970, which is day 0.
  EXPECT_EQ(DayNumber("03-01-2024") - DayNumber("02-28-2024"), 2);
  EXPECT_EQ(DayNumber("01-01-1970"), 0);
}

TEST(LeagueStoreTest, NamesEnterTheStoreAsSafeText) {
  LeagueStore store = Store();
  ASSERT_EQ(Take(store, Scores(kOne, 1, "2024-05", {{"EVIL\x1b[2J\x07\x7f", 1, "05-01-2024"}})),
            std::nullopt);
  // Each control byte becomes one blank, so the length stays the same: the escape byte turns into
  // the blank before "[2J", and 07 and 7F into the two at the end. The rest of the terminal
  // sequence stays as plain text.
  EXPECT_EQ(FindEntry(store, "2024-05", kOne)->rows.front().name, "EVIL [2J  ");

  Packet table;
  table.kind = PacketKind::kTable;
  table.from = {2, 250, 1, 0};
  table.month = "2024-05";
  table.sequence = 5;
  table.entries = {Entry("2024-05", kOne, "BBS\x1b[5m", {{"A\x1b", 1, "05-01-2024"}})};
  // A member's store takes the hub's table, so the names are cleaned here as well, the BBS's as
  // well as the player's. The hub's tables go through the same sequence check as the members'
  // scores.
  LeagueStore member = Store();
  ASSERT_EQ(TakeTable(member, table, 100), std::nullopt);
  EXPECT_EQ(member.entries.front().bbsName, "BBS [5m");
  EXPECT_EQ(member.entries.front().rows.front().name, "A ");
  EXPECT_EQ(TakeTable(member, table, 101), Rejection::kReplay);
  table.sequence = 4;
  EXPECT_EQ(TakeTable(member, table, 101), Rejection::kOlderSequence);
}

TEST(LeagueStoreTest, TheHubsOwnGameCountsOnlyWhenItChanged) {
  LeagueStore store = Store();
  // Players and total are left out here. The total of 20 expected below shows that TakeOwnScores
  // counts the rows itself.
  MemberEntry own{"2024-05", {2, 250, 1, 0}, "Hub", 1, {{"HUGO", 10, "05-01-2024"}}};
  EXPECT_TRUE(TakeOwnScores(store, own, "05-14-2024"));
  // Cleared by hand, so that the next call shows whether it marks the store again. A higher
  // sequence alone is no change; a new total is.
  store.unsent = false;
  own.sequence = 2;
  EXPECT_FALSE(TakeOwnScores(store, own, "05-14-2024"));
  EXPECT_FALSE(store.unsent);
  own.rows.front().total = 20;
  EXPECT_TRUE(TakeOwnScores(store, own, "05-14-2024"));
  EXPECT_EQ(FindEntry(store, "2024-05", own.address)->total, 20u);
  // January is neither the store's month nor the one before it, so the scores are left out.
  own.month = "2024-01";
  EXPECT_FALSE(TakeOwnScores(store, own, "05-14-2024"));
}

TEST(LeagueStoreTest, TheStoreFileReadsBackAndRefusesDamage) {
  LeagueStore store = Store();
  // The percent sign here and the tab in a player's name below can only come back whole if the
  // store file escapes its texts.
  store.league = "League 100%";
  ASSERT_EQ(
      Take(store, Scores(kOne, 7, "2024-05", {{"A\tB", 1, "05-01-2024"}, {"C", 0, "05-02-2024"}})),
      std::nullopt);
  ASSERT_EQ(Take(store, Scores(kTwo, 8, "2024-04", {})), std::nullopt);
  // These fields are filled by hand so that the comparison of the two stores covers them with
  // values in them.
  store.pending = {"00112233445566778899aabbccddeeff"};
  store.waiting = {{kTwo, 1715000000}};
  store.sequence = 42;
  const std::string text = StoreText(store);
  EXPECT_EQ(ParseStore(text), store);
  // A store of the first version, whose entries carry all their rows, reads as the
  // same league: its totals counted, its rows cut to the best.
  std::vector<LeagueRow> many;
  for (std::uint64_t i = 0; i < kMaxRows; ++i)
    many.push_back({"P" + std::to_string(i), i, "05-01-2024"});
  // In this version the entry line stops after the sequence, with no players or total, and the
  // peer line names no packet version. The reader must count the first two from the rows and take
  // the first version for the peer.
  std::string old =
      "ZQSTORE\t1\nleague\tL\nseq\t3\nmonth\t2024-05\nunsent\t0\n"
      "peer\t2:250/10\t7\t2024-05\t100\t1\nentry\t2024-05\t2:250/10\tOne\t7\n";
  for (const LeagueRow& row : many) {
    old += "row\t" + row.name + "\t" + std::to_string(row.total) + "\t" + row.date + "\n";
  }
  old += "end\n";
  const LeagueStore upgraded = ParseStore(old);
  ASSERT_EQ(upgraded.entries.size(), 1u);
  EXPECT_EQ(upgraded.entries[0].players, kMaxRows);
  // The totals are 0 to 499, so the sum is 500 * 499 / 2 = 124750. It must be counted before the
  // rows are cut to the best, or the dropped rows would be missing from it.
  EXPECT_EQ(upgraded.entries[0].total, kMaxRows * (kMaxRows - 1) / 2);
  ASSERT_EQ(upgraded.entries[0].rows.size(), kTablePlayers);
  EXPECT_EQ(upgraded.entries[0].rows.front().total, kMaxRows - 1);
  EXPECT_EQ(upgraded.peers.at(0).version, kFirstPacketVersion);
  // A store is written whole or not at all; anything else is damage, and is not read.
  for (const std::string& bad : {text.substr(0, text.size() - 4), text.substr(0, text.find("end")),
                                 std::string("ZQSTORE\t3\nend\n"), text + "row\tX\t1\t05-01-2024\n",
                                 std::string("ZQSTORE\t1\nrow\tX\t1\t05-01-2024\nend\n")}) {
    // Damage throws and never gives back part of a store. The cases are two cut files, an unknown
    // version 3, a row after the end line and a row before any entry.
    EXPECT_THROW(ParseStore(bad), LeagueFailure) << bad;
  }
}

TEST(LeagueStoreTest, SequencesFollowTheClockAndNeverRepeat) {
  // The clock gives the number as long as it is past the last one sent; otherwise the number is
  // the last one plus 1.
  EXPECT_EQ(NextSequence(0, 1715000000), 1715000000u);
  EXPECT_EQ(NextSequence(1715000000, 1715000000), 1715000001u);
  // A clock set back does not send a number twice.
  EXPECT_EQ(NextSequence(1715000500, 1715000000), 1715000501u);
}

TEST(LeagueRankingTest, PlayersByTotalAndBbsesBySum) {
  const std::vector<MemberEntry> entries = {
      Entry("2024-05", kTwo, "Two", {{"BOB", 7000, "05-02-2024"}, {"ANN", 5000, "05-02-2024"}}),
      Entry("2024-05", kOne, "One", {{"ANN", 5000, "05-03-2024"}, {"ZED", 0, "05-01-2024"}}),
      Entry("2024-05", {2, 250, 30, 0}, "Three", {}),
      Entry("2024-04", kOne, "One", {{"OLD", 99999, "04-30-2024"}}),
  };
  const MonthTable table = RankMonth(entries, "2024-05");
  ASSERT_EQ(table.players.size(), 4u);
  // Equal totals share a rank and the next rank skips ahead: both players with 5000 are second and
  // ZED is fourth. OLD has the highest total but belongs to April, so he must not appear.
  const std::vector<std::tuple<int, std::string, std::string>> expected = {
      {1, "BOB", "Two"}, {2, "ANN", "One"}, {2, "ANN", "Two"}, {4, "ZED", "One"}};
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(std::tie(table.players[i].rank, table.players[i].name, table.players[i].bbsName),
              expected[i])
        << i;
  }
  ASSERT_EQ(table.bbses.size(), 3u);
  EXPECT_EQ(table.bbses[0], (RankedBbs{1, kTwo, "Two", 2, 12000}));
  // ZED's total of 0 still makes him a player, so One has 2. A BBS without any rows is listed too,
  // with zeros.
  EXPECT_EQ(table.bbses[1], (RankedBbs{2, kOne, "One", 2, 5000}));
  EXPECT_EQ(table.bbses[2], (RankedBbs{3, {2, 250, 30, 0}, "Three", 0, 0}));
  // Whatever order the packets came in, the table is the same.
  std::vector<MemberEntry> reversed(entries.rbegin(), entries.rend());
  const MonthTable again = RankMonth(reversed, "2024-05");
  EXPECT_EQ(again.players, table.players);
  EXPECT_EQ(again.bbses, table.bbses);
}

TEST(LeagueRankingTest, TheBestPlayersOfEachEntryGiveTheBestOfTheMonth) {
  // Three BBSes of 500 players each: the month's best are the same whether ranked from
  // every row or from the best rows each entry keeps.
  std::vector<MemberEntry> full;
  for (std::uint16_t node = 1; node <= 3; ++node) {
    std::vector<LeagueRow> rows;
    for (std::uint64_t i = 0; i < kMaxRows; ++i) {
      // 7919 shares no factor with 1000, so the 500 totals within one BBS all differ. The three
      // BBSes have 1500 rows for 1000 possible totals, so ties between BBSes must occur. The names
      // repeat every 7 rows, so a name alone does not tell rows apart.
      rows.push_back({"P" + std::to_string(i % 7), (i * 7919 + node * 31) % 1000, "05-01-2024"});
    }
    full.push_back(Entry("2024-05", {2, 250, node, 0}, "B" + std::to_string(node), rows));
  }
  std::vector<MemberEntry> kept = full;
  for (MemberEntry& entry : kept) entry = StoredEntry(entry);
  const MonthTable fromAll = RankMonth(full, "2024-05");
  const MonthTable fromKept = RankMonth(kept, "2024-05");
  ASSERT_EQ(fromAll.players.size(), kTablePlayers);
  // A row among the month's best kTablePlayers is also among the best kTablePlayers of its own
  // entry, so cutting each entry to that number loses none of them. Ties have to be broken alike
  // in both places for this to hold.
  EXPECT_EQ(fromKept.players, fromAll.players);
  EXPECT_EQ(fromKept.bbses, fromAll.bbses);
  // The count must be the entry's own, made before the cut, not the number of rows still kept.
  EXPECT_EQ(fromKept.bbses.front().players, kMaxRows);
}

TEST(LeagueRankingTest, SumsAreExactToTheLargestTotalABbsCanHave) {
  const struct {
    std::vector<LeagueRow> rows;
    std::uint64_t total;
    const char* shown;
  } cases[] = {
      {std::vector<LeagueRow>(kMaxRows, {"MAX", kMaxTotal, "05-01-2024"}), kMaxBbsTotal,
       "4,503,599,627,370,496,000"},
      {[] {
         // 276 times 2^53 plus the rest gives an odd sum of about 2.49 * 10^18. A double holds
         // only even numbers past 2^53, so a sum that passed through one would come out different.
         std::vector<LeagueRow> rows(276, {"BIG", kMaxTotal, "05-01-2024"});
         rows.push_back({"REST", 6704731045161905, "05-01-2024"});
         return rows;
       }(),
       2492691725353675697ULL, "2,492,691,725,353,675,697"},
      {{{"ONE", 1, "05-01-2024"}, {"TWO", kMaxTotal - 1, "05-01-2024"}},
       kMaxTotal,
       "9,007,199,254,740,992"},
  };
  for (const auto& c : cases) {
    LeagueStore store = Store();
    store.month = "2024-05";
    // StoredEntry keeps only the best rows but leaves the total as counted, so the ranking has to
    // use that total and not add up the rows that are left.
    store.entries = {StoredEntry(Entry("2024-05", kOne, "One BBS", c.rows))};
    const LeagueTable table = BuildLeagueTable(store);
    ASSERT_EQ(table.current.bbses.size(), 1u);
    EXPECT_EQ(table.current.bbses[0].total, c.total) << c.shown;
    EXPECT_NE(PlainLeagueBulletin(table, "L").find(std::string(c.shown) + "\r\n"),
              std::string::npos)
        << c.shown;
    // Through the store file and back, the same.
    EXPECT_EQ(ParseStore(StoreText(store)).entries[0].total, c.total);
  }
}

TEST(LeagueBulletinsTest, PlainBulletinByteForByte) {
  LeagueStore store = Store();
  store.month = "2024-05";
  store.entries = {Entry("2024-05", kOne, "One BBS", {{"ANN", 5000, "05-03-2024"}}),
                   Entry("2024-04", kOne, "One BBS", {{"OLD", 26000, "04-30-2024"}})};
  const std::string rule = std::string(5, ' ') + std::string(70, '\xCD');
  // Headings and champions are centred on 80 columns, and a half blank goes to the even number: 25
  // characters leave 27.5 and get 28 blanks, 19 characters leave 30.5 and get 30. The champions
  // come from April's entry, the standings from May's.
  const std::string expected =
      "\x0c\r\n" + std::string(26, ' ') + "Korvanth League: Test League\r\n" +
      std::string(29, ' ') + "Standings for May 2024\r\n" + rule + "\r\n" + std::string(5, ' ') +
      "Rank  Player @ BBS" + std::string(34, ' ') + "Score\r\n" + rule + "\r\n" +
      std::string(5, ' ') + "1     ANN @ One BBS" + std::string(33, ' ') + "5,000\r\n\r\n" +
      std::string(34, ' ') + "BBS Standings\r\n" + rule + "\r\n" + std::string(5, ' ') +
      "Rank  BBS" + std::string(32, ' ') + "Players Score\r\n" + rule + "\r\n" +
      std::string(5, ' ') + "1     One BBS" + std::string(28, ' ') + "1       5,000\r\n\r\n" +
      std::string(19, ' ') + "Last Month's League Champions (April 2024)\r\n" +
      std::string(28, ' ') + "OLD @ One BBS with 26,000\r\n" + std::string(30, ' ') +
      "One BBS with 26,000\r\n\r\n";
  EXPECT_EQ(PlainLeagueBulletin(BuildLeagueTable(store), "Test League"), expected);
  const std::string colour = ColourLeagueBulletin(BuildLeagueTable(store), "Test League");
  // Four bytes of line ends and eight of the colour sequence. The form feed that opens the plain
  // bulletin is absent here.
  EXPECT_EQ(colour.substr(0, 4 + 8), "\r\n\r\n\x1b[37;40m");
  EXPECT_NE(colour.find("\x1b[37;40m" + std::string(5, ' ') + "1     ANN @ One BBS"),
            std::string::npos);
}

TEST(LeagueBulletinsTest, EveryLineFitsEightyColumnsWithAGapBetweenItsFields) {
  const std::string longest(kMaxNameBytes, 'W');
  const std::string percent(kMaxNameBytes, '%');
  const struct {
    std::string player, bbs;
    std::uint64_t total;
  } cases[] = {
      {longest, longest, kMaxTotal},
      {"A", percent, kMaxTotal},
      {std::string(57, 'N'), "Kestrel BBS", 2492691725353675},
      {"SHORT", "BBS", 0},
  };
  for (const auto& c : cases) {
    LeagueStore store = Store();
    store.month = "2024-05";
    store.entries = {
        StoredEntry(Entry("2024-05", kOne, c.bbs,
                          std::vector<LeagueRow>(kMaxRows, {c.player, c.total, "05-03-2024"}))),
        StoredEntry(Entry("2024-04", kOne, c.bbs, {{c.player, c.total, "04-30-2024"}}))};
    const std::string text = PlainLeagueBulletin(BuildLeagueTable(store), "Test League");
    // The players' lines come before "BBS Standings", the BBSes' after it; each ends
    // with a blank and the whole total.
    const std::string player = " " + InsertCommas(std::to_string(c.total));
    // The entry has kMaxRows equal rows, so the BBS total is 500 times the player's, although only
    // the best rows are kept. The largest product, about 4.5 * 10^18, fits in 64 bits.
    const std::string bbs = " " + InsertCommas(std::to_string(c.total * kMaxRows));
    const std::string* ending = &player;
    std::size_t ranked = 0;
    for (std::size_t start = 0; start < text.size();) {
      const std::size_t end = text.find("\r\n", start);
      ASSERT_NE(end, std::string::npos);
      const std::string line = text.substr(start, end - start);
      start = end + 2;
      EXPECT_LE(line.size(), 79u) << line;
      if (line.find("BBS Standings") != std::string::npos) ending = &bbs;
      // A ranked line has its rank right after five blanks. The headings have a letter or a blank
      // in that column.
      if (line.size() > 5 && line[5] >= '1' && line[5] <= '9') {
        ++ranked;
        // Without this check the subtraction below would wrap around on a line shorter than the
        // total.
        ASSERT_GE(line.size(), ending->size()) << line;
        EXPECT_EQ(line.substr(line.size() - ending->size()), *ending) << line;
        // Only the first 20 bytes of a name are looked for, because a long name may be cut to make
        // room for the total.
        EXPECT_NE(line.find(ending == &player ? c.player.substr(0, 20) : c.bbs.substr(0, 20)),
                  std::string::npos)
            << line;
      }
    }
    // Counting the lines proves that the checks in the loop ran: one line for each of the
    // kTablePlayers players and one for the single BBS.
    EXPECT_EQ(ranked, kTablePlayers + 1);
    // The 3 is the " @ " between the names. 57 and 11 bytes make 71, so that line is cut; SHORT
    // and BBS make 11 and stay whole.
    if (c.player.size() + c.bbs.size() + 3 > 45) {
      EXPECT_NE(text.find("~ "), std::string::npos) << "a cut name is marked";
    }
  }
}

}  // namespace
}  // namespace zq::league
