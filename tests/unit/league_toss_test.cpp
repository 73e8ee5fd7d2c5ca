// send and toss in-process on temporary directories: what each kind of bad packet comes
// to, what a good one does, and what an interrupted toss leaves for the next.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>

#include "league/commands.h"
#include "league/digest.h"
#include "league/failure.h"
#include "league/packet.h"
#include "league/signing.h"
#include "league/store.h"
#include "tests/support/fakes.h"
#include "tests/support/file_bytes.h"

namespace zq::league {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

using zq::test::ReadFile;
using zq::test::WriteFile;

// 1715700000 is 15:20 UTC on 14 May 2024, so the seconds and the date text agree. Sends take their
// first sequence from the seconds, and the month 2024-05 in the packets is the current one at this
// moment.
const Moment kMay{1715700000, "05-14-2024"};

// Two BBSes live under one temporary directory: the hub at 2:250/1 and its member One at 2:250/10.
// Each has its own directories, key and configuration, so packets pass between them only when a
// test writes the bytes into an inbound.
class LeagueTossTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* bbs : {"hub", "one"}) {
      fs::create_directories(Root() / bbs / "game");
      fs::create_directories(Root() / bbs / "inbound");
      // A toss writes its bulletins here and throws if the directory is gone;
      // AFailedWriteOutIsDoneAgainByTheNextToss removes it for that reason.
      fs::create_directories(Root() / bbs / "bulletins");
      WriteFile(Root() / bbs / "game" / "ZQ-3.SCO", "\"\",0\r\n");
    }
    // The file names must match the key_file that Config writes, which is the BBS's name plus
    // ".key", relative to that BBS's directory.
    hubKey_.Save(Root() / "hub" / "hub.key");
    oneKey_.Save(Root() / "one" / "one.key");
    // The hub knows One by this member section and public key. One lists no members: it knows the
    // hub by hub and hub_key alone.
    hub_ = Config("hub", "2:250/1",
                  "[member 2:250/10]\nname = One BBS\nkey = " + HexText(oneKey_.Public()) + "\n");
    one_ = Config("one", "2:250/10", "");
  }

  fs::path Root() const { return dir_.Path(); }

  // `more` lands after the [paths] keys, so it must open a section of its own or its lines count
  // as paths. Relative paths resolve against Root() / bbs. The bad directory and the log are not
  // set here, so they take their defaults: beside the inbound, and zqleague.log in the store.
  LeagueConfig Config(const std::string& bbs, const std::string& address, const std::string& more) {
    const std::string text =
        "[league]\nname = Test League\nhub = 2:250/1\nhub_key = " + HexText(hubKey_.Public()) +
        "\n[bbs]\naddress = " + address + "\nname = " + bbs + " BBS\nkey_file = " + bbs +
        ".key\n[paths]\ngame = game\noutbound = outbound\ninbound = inbound\n"
        "store = store\ncolour_bulletin = bulletins/league.ans\n"
        "plain_bulletin = bulletins/league.txt\n" +
        more;
    return ParseLeagueConfig(text, Root() / bbs);
  }

  // A scores packet from One, signed with `key`, changed by `change` before signing.
  std::string FromOne(std::uint64_t sequence, const std::function<void(Packet&)>& change = {},
                      const SecretKey* key = nullptr) {
    // The packet names the public half of whichever key signs it. With a stranger's key the
    // signature therefore still matches the packet, and what is wrong is the key itself.
    const SecretKey& signer = key != nullptr ? *key : oneKey_;
    Packet packet;
    packet.league = "Test League";
    packet.from = {2, 250, 10, 0};
    packet.key = signer.Public();
    packet.month = "2024-05";
    packet.sequence = sequence;
    packet.rows = {{"ANN", 5000, "05-14-2024"}};
    // The change comes before the body is made, so the signature covers it. A rejection then stems
    // from the changed field and not from a broken signature; a test that wants a broken one edits
    // the finished text.
    if (change) change(packet);
    const std::string body = PacketBody(packet);
    return SignedPacketText(body, signer.Sign(body));
  }

  // Gives the command's exit status: 0 when no packet was rejected, 1 when at least one was, even
  // if others were taken. A failed write-out throws LeagueFailure instead.
  int Toss(const LeagueConfig& config, const Moment& moment = kMay) {
    Log log(config.log, "toss", nullptr);
    return TossCommand(config, moment, log, {100ms});
  }
  int Send(const LeagueConfig& config, const Moment& moment = kMay) {
    Log log(config.log, "send", nullptr);
    return SendCommand(config, moment, log, {100ms});
  }

  std::string HubLog() const { return ReadFile(hub_.log); }

  // Members are initialised in this order, so the directory and both keys are ready when SetUp
  // builds the configurations from them.
  test::TempDir dir_;
  SecretKey hubKey_ = SecretKey::Generate();
  SecretKey oneKey_ = SecretKey::Generate();
  LeagueConfig hub_;
  LeagueConfig one_;
};

TEST_F(LeagueTossTest, EveryBadPacketGoesAsideWithItsReasonAndTheGoodOneIsTaken) {
  // Leaves 100 as the sequence kept for One. The replay (100 again) and the older packet (50)
  // below are judged against it.
  WriteFile(hub_.inbound / "a-first.zql", FromOne(100));
  ASSERT_EQ(Toss(hub_), 0) << HubLog();
  const SecretKey stranger = SecretKey::Generate();
  // The total 6000 differs from the 5000 of the first packet, so the store shows at the end which
  // of the two it holds.
  const std::string good = FromOne(200, [](Packet& p) { p.rows[0].total = 6000; });
  std::string tampered = good;
  // Six characters replace six, a tab, four digits and a tab, so the packet keeps its length and
  // form and only its signature stops matching.
  tampered.replace(tampered.find("\t6000\t"), 6, "\t9000\t");
  std::string wrongKind = FromOne(300, [](Packet& p) {
    p.kind = PacketKind::kTable;
    p.rows.clear();
  });
  // Most packets built for a fault carry sequence 300, above the 100 already kept, so their age is
  // not what rejects them. For a toss in May, March is closed and July is still to come. The
  // unsigned case is cut just before its signature line, the truncated one halfway through the
  // packet.
  const struct {
    const char* file;
    std::string bytes;
    const char* reason;
  } cases[] = {
      {"garbage.zql", "Hello, sysop!\r\n", "not a league packet"},
      {"truncated.zql", good.substr(0, good.size() / 2), "truncated"},
      {"unsigned.zql", good.substr(0, good.find("sig\t")), "not signed"},
      {"unknown-key.zql", FromOne(300, {}, &stranger), "signed by an unknown key"},
      {"tampered.zql", tampered, "its signature does not match"},
      {"stranger.zql",
       FromOne(
           300,
           [&](Packet& p) {
             // Both the address and the key are strange here, and the address is the reason
             // expected. The unknown-key case keeps One's address, so there only the key can be at
             // fault.
             p.from = {2, 250, 99, 0};
           },
           &stranger),
       "from an address that is not a member"},
      {"other-league.zql", FromOne(300, [](Packet& p) { p.league = "Other League"; }),
       "of another league"},
      {"wrong-kind.zql", wrongKind, "of the wrong kind"},
      {"replay.zql", FromOne(100), "a replay"},
      {"older.zql", FromOne(50), "older than the packet kept"},
      {"closed.zql", FromOne(300, [](Packet& p) { p.month = "2024-03"; }),
       "of a month already closed"},
      {"future.zql", FromOne(300, [](Packet& p) { p.month = "2024-07"; }),
       "of a month still to come"},
      {"bad-total.zql", "ZQLEAGUE\t1\nkind\tscores\n", "truncated"},
  };
  for (const auto& c : cases) WriteFile(hub_.inbound / c.file, c.bytes);
  // Its sequence, 200, is lower than the 300 of many rejects. If a rejected packet moved the kept
  // sequence, this one could be refused as older.
  WriteFile(hub_.inbound / "z-good.zql", good);

  EXPECT_EQ(Toss(hub_), 1);
  const std::string log = HubLog();
  for (const auto& c : cases) {
    // A reject is moved and not rewritten: the sysop finds the same bytes under the same name, and
    // the reason is in the log.
    EXPECT_TRUE(fs::exists(hub_.bad / c.file)) << c.file;
    EXPECT_EQ(ReadFile(hub_.bad / c.file), c.bytes) << c.file;
    EXPECT_NE(log.find(std::string(c.file) + " rejected, " + c.reason), std::string::npos)
        << c.file << "\n"
        << log;
  }
  EXPECT_TRUE(fs::is_empty(hub_.inbound));
  // The good packet of the same toss was taken.
  const LeagueStore store = ParseStore(ReadFile(hub_.store / kStoreFileName));
  // Fatal on null because the next line dereferences the entry.
  ASSERT_NE(FindEntry(store, "2024-05", {2, 250, 10, 0}), nullptr);
  EXPECT_EQ(FindEntry(store, "2024-05", {2, 250, 10, 0})->rows.front().total, 6000);
  EXPECT_EQ(FindPeer(store, {2, 250, 10, 0})->sequence, 200u);
}

TEST_F(LeagueTossTest, RejectsAloneChangeNothingAndANameTakenTwiceGoesAsideWithANumber) {
  WriteFile(hub_.inbound / "first.zql", FromOne(100));
  ASSERT_EQ(Toss(hub_), 0) << HubLog();
  // Store and bulletin are kept as text, so that the comparison after the second toss covers every
  // byte.
  const std::string store = ReadFile(hub_.store / kStoreFileName);
  const std::string bulletin = ReadFile(hub_.plainBulletin);
  WriteFile(hub_.inbound / "first.zql", FromOne(100));
  // Takes the name the reject would get. The older file must stay as it is, and the new one
  // becomes first.zql.1.
  WriteFile(hub_.bad / "first.zql", "an older reject");
  EXPECT_EQ(Toss(hub_), 1);
  EXPECT_EQ(ReadFile(hub_.store / kStoreFileName), store);
  EXPECT_EQ(ReadFile(hub_.plainBulletin), bulletin);
  EXPECT_EQ(ReadFile(hub_.bad / "first.zql"), "an older reject");
  // The packet is built afresh for this comparison, so signing the same body twice with one key
  // has to give the same bytes.
  EXPECT_EQ(ReadFile(hub_.bad / "first.zql.1"), FromOne(100));
}

TEST_F(LeagueTossTest, TwoPacketsOfOneMemberInOneTossKeepTheNewer) {
  // The newer packet has the earlier file name, so a toss that let the last file win would end
  // with the total 2. Exit status 0 also shows that the overtaken packet is not counted as a
  // reject, unlike one older than a packet kept by an earlier toss.
  WriteFile(hub_.inbound / "a.zql", FromOne(300, [](Packet& p) { p.rows[0].total = 3; }));
  WriteFile(hub_.inbound / "b.zql", FromOne(200, [](Packet& p) { p.rows[0].total = 2; }));
  EXPECT_EQ(Toss(hub_), 0) << HubLog();
  const LeagueStore store = ParseStore(ReadFile(hub_.store / kStoreFileName));
  EXPECT_EQ(FindEntry(store, "2024-05", {2, 250, 10, 0})->rows.front().total, 3);
}

TEST_F(LeagueTossTest, AnInterruptedTossIsFinishedByTheNext) {
  const std::string packet = FromOne(100);
  WriteFile(hub_.inbound / "p.zql", packet);
  ASSERT_EQ(Toss(hub_), 0) << HubLog();
  // As a toss that stopped after saving the store, before it removed the packet, the
  // table or the bulletins.
  LeagueStore store = ParseStore(ReadFile(hub_.store / kStoreFileName));
  // The digest marks this exact packet as stored but not yet removed. The store already has
  // sequence 100, so without the mark the next toss would reject the packet as a replay.
  store.pending = {Digest(packet)};
  // Says that the table and bulletins are still to be written, which makes the next toss write
  // them although it takes no new scores.
  store.unsent = true;
  WriteFile(hub_.store / kStoreFileName, StoreText(store));
  WriteFile(hub_.inbound / "p.zql", packet);
  fs::remove(hub_.plainBulletin);
  EXPECT_EQ(Toss(hub_), 0) << HubLog();
  EXPECT_FALSE(fs::exists(hub_.inbound / "p.zql"));
  // No reject has ever been filed, so the directory itself must be missing; a finished packet is
  // removed and not set aside.
  EXPECT_FALSE(fs::exists(hub_.bad));
  EXPECT_TRUE(fs::exists(hub_.plainBulletin));
  const LeagueStore after = ParseStore(ReadFile(hub_.store / kStoreFileName));
  EXPECT_TRUE(after.pending.empty());
  EXPECT_FALSE(after.unsent);
  // Once finished, the same packet is a replay.
  WriteFile(hub_.inbound / "p.zql", packet);
  // The digest is no longer pending, so the same bytes are now judged by their sequence alone.
  EXPECT_EQ(Toss(hub_), 1);
}

TEST_F(LeagueTossTest, AFailedWriteOutIsDoneAgainByTheNextToss) {
  fs::remove_all(Root() / "hub" / "bulletins");
  WriteFile(hub_.inbound / "p.zql", FromOne(100));
  // The bulletin cannot be written without its directory. The failure comes after the store is
  // saved and the packet removed, so the scores are not lost and only the output is owed.
  EXPECT_THROW(Toss(hub_), LeagueFailure);
  // The packet was taken and the store says the table is still to go.
  EXPECT_FALSE(fs::exists(hub_.inbound / "p.zql"));
  EXPECT_TRUE(ParseStore(ReadFile(hub_.store / kStoreFileName)).unsent);
  fs::create_directories(Root() / "hub" / "bulletins");
  // The inbound is empty by now, so it is the unsent mark alone that brings the bulletin out.
  EXPECT_EQ(Toss(hub_), 0) << HubLog();
  EXPECT_NE(ReadFile(hub_.plainBulletin).find("ANN @ One BBS"), std::string::npos);
  EXPECT_FALSE(ParseStore(ReadFile(hub_.store / kStoreFileName)).unsent);
}

TEST_F(LeagueTossTest, SendSignsTheGamesRowsForTheHub) {
  // Only ANN and BOB are fit to send: OLD has no date, NEG has a negative total, and the last
  // row's date is not in the MM-DD-YYYY form.
  WriteFile(one_.gameDirectory / "ZQ-3.SCO",
            "\"OLD\",9\r\n\"ANN\",5000,\"05-14-2024\"\r\n\"NEG\",-5,\"05-14-2024\"\r\n"
            "\"BOB\",100,\"05-02-2024\"\r\n\"BAD DATE\",7,\"5/2/24\"\r\n");
  ASSERT_EQ(Send(one_), 0);
  // The flow file is named after the hub's net and node in four hex digits each: 250 is 00fa and 1
  // is 0001.
  const fs::path flo = one_.outbound / "00fa0001.flo";
  const std::string list = ReadFile(flo);
  ASSERT_EQ(list.substr(0, 1), "^");
  // Drops the leading ^, which asks the mailer to delete the file once it is sent, and the closing
  // newline; what remains is the packet's path.
  const fs::path file = list.substr(1, list.size() - 2);
  EXPECT_EQ(file.parent_path(), one_.outbound);
  EXPECT_EQ(file.extension(), ".zql");
  EXPECT_EQ(file.stem().string().size(), 8u);
  const std::string bytes = ReadFile(file);
  const ReadPacket read = ParsePacket(bytes);
  ASSERT_TRUE(read.packet) << read.detail;
  EXPECT_TRUE(VerifySignature(read.body, read.signature, oneKey_.Public()));
  EXPECT_EQ(read.packet->month, "2024-05");
  // The first send has no earlier sequence to pass, so it uses the clock, 1715700000.
  EXPECT_EQ(read.packet->sequence, static_cast<std::uint64_t>(kMay.now));
  EXPECT_EQ(read.packet->rows,
            (std::vector<LeagueRow>{{"ANN", 5000, "05-14-2024"}, {"BOB", 100, "05-02-2024"}}));
  EXPECT_NE(ReadFile(one_.log).find("left out (\"NEG\")"), std::string::npos);

  // A second send the same second still gets a newer sequence, and its own file, which
  // replaces the one still waiting: one packet waits for the hub, however many sends.
  ASSERT_EQ(Send(one_), 0);
  // The clock has not moved, so the second send goes one above the stored sequence, to 1715700001.
  // Without that the hub would take it for a replay.
  const std::string second = ReadFile(flo);
  EXPECT_EQ(std::count(second.begin(), second.end(), '\n'), 1);
  EXPECT_NE(second, list);
  EXPECT_FALSE(fs::exists(file));
  EXPECT_EQ(ParsePacket(ReadFile(second.substr(1, second.size() - 2))).packet->sequence,
            static_cast<std::uint64_t>(kMay.now) + 1);
  EXPECT_EQ(ParseStore(ReadFile(one_.store / kStoreFileName)).sequence,
            static_cast<std::uint64_t>(kMay.now) + 1);
}

TEST_F(LeagueTossTest, AScoreFileOfAMonthLongPastSendsNoRows) {
  // A February row does not belong to the month of a May send. The packet still goes out, for
  // 2024-05 and with no rows.
  WriteFile(one_.gameDirectory / "ZQ-3.SCO", "\"\",0\r\n\"ANN\",5000,\"02-14-2024\"\r\n");
  ASSERT_EQ(Send(one_), 0);
  const std::string list = ReadFile(one_.outbound / "00fa0001.flo");
  const ReadPacket read = ParsePacket(ReadFile(list.substr(1, list.size() - 2)));
  ASSERT_TRUE(read.packet);
  EXPECT_EQ(read.packet->month, "2024-05");
  EXPECT_TRUE(read.packet->rows.empty());
}

TEST_F(LeagueTossTest, TheMemberTakesOnlyTheHubsTable) {
  WriteFile(hub_.gameDirectory / "ZQ-3.SCO", "\"\",0\r\n\"HUGO\",10,\"05-14-2024\"\r\n");
  WriteFile(hub_.inbound / "p.zql", FromOne(100));
  ASSERT_EQ(Toss(hub_), 0) << HubLog();
  // One's node 10 is 000a in hex. The table named there is the hub's own signed packet, used below
  // as the one good file.
  const std::string list = ReadFile(hub_.outbound / "00fa000a.flo");
  const std::string table = ReadFile(list.substr(1, list.size() - 2));
  WriteFile(one_.inbound / "t.zql", table);
  // Three rejects, each with a different fault: s.zql holds scores, which a member does not take;
  // u.zql is a table truly signed by One, which is not the hub; v.zql claims the hub's address but
  // has a stranger's key.
  WriteFile(one_.inbound / "s.zql", FromOne(900));
  const auto asTable = [](Packet& p) {
    p.kind = PacketKind::kTable;
    p.rows.clear();
  };
  WriteFile(one_.inbound / "u.zql", FromOne(900, asTable));
  const SecretKey stranger = SecretKey::Generate();
  WriteFile(one_.inbound / "v.zql", FromOne(
                                        900,
                                        [&](Packet& p) {
                                          asTable(p);
                                          p.from = {2, 250, 1, 0};
                                        },
                                        &stranger));
  EXPECT_EQ(Toss(one_), 1);
  EXPECT_NE(ReadFile(one_.log).find("u.zql rejected, from an address that is not a member: "
                                    "2:250/10 is not the hub"),
            std::string::npos);
  EXPECT_NE(ReadFile(one_.log).find("v.zql rejected, signed by an unknown key"), std::string::npos);
  EXPECT_NE(ReadFile(one_.log).find("s.zql rejected, of the wrong kind for this BBS"),
            std::string::npos)
      << ReadFile(one_.log);
  // The exit status is 1 because of the rejects, yet the hub's table was taken: both BBSes make
  // the same bulletin from it, byte for byte.
  EXPECT_EQ(ReadFile(one_.plainBulletin), ReadFile(hub_.plainBulletin));
}

TEST_F(LeagueTossTest, AHeldNodeWaitsForTheNextRunAndTheOthersGoOn) {
  const SecretKey twoKey = SecretKey::Generate();
  // Same directories and key as hub_, with a second member added. Two has no directory of its own,
  // since the hub needs only its public key.
  const LeagueConfig hub =
      Config("hub", "2:250/1",
             "[member 2:250/10]\nname = One BBS\nkey = " + HexText(oneKey_.Public()) +
                 "\n[member 2:250/20]\nname = Two BBS\nkey = " + HexText(twoKey.Public()) + "\n");
  // One runs an older zqleague: its scores are of version 1.
  WriteFile(hub.inbound / "p.zql",
            FromOne(100, [](Packet& p) { p.version = kFirstPacketVersion; }));
  // Two's node is in a session of a live process (this one).
  const fs::path held = hub.outbound / "00fa0014.bsy";
  WriteFile(held, std::to_string(::getpid()) + "\n");
  // A busy node is not a failure. One's table and the bulletins go out, and only Two's table is
  // put off.
  EXPECT_EQ(Toss(hub), 0) << ReadFile(hub.log);
  std::string log = ReadFile(hub.log);
  EXPECT_NE(log.find("the table for 2:250/20 waits: its node is busy"), std::string::npos) << log;
  EXPECT_NE(log.find("warning: 2:250/10 sends packets of version 1"), std::string::npos) << log;
  const std::string oneList = ReadFile(hub.outbound / "00fa000a.flo");
  EXPECT_EQ(std::count(oneList.begin(), oneList.end(), '\n'), 1) << oneList;
  EXPECT_FALSE(fs::exists(hub.outbound / "00fa0014.flo"));
  // The busy file belongs to the session that made it, so the toss must neither remove nor rewrite
  // it.
  EXPECT_EQ(ReadFile(held), std::to_string(::getpid()) + "\n");
  EXPECT_TRUE(fs::exists(hub.plainBulletin));
  LeagueStore store = ParseStore(ReadFile(hub.store / kStoreFileName));
  // Fatal when the size is wrong because the next line indexes the list.
  ASSERT_EQ(store.waiting.size(), 1u);
  EXPECT_EQ(store.waiting[0].first, (FtnAddress{2, 250, 20, 0}));
  {
    test::TempDir out;
    std::FILE* status = std::fopen((out.Path() / "status.txt").c_str(), "w");
    ASSERT_EQ(StatusCommand(hub, status), 0);
    // Closing flushes the stream; the text must be on disk before it is read back.
    std::fclose(status);
    EXPECT_NE(ReadFile(out.Path() / "status.txt").find("2:250/20         table waiting since"),
              std::string::npos)
        << ReadFile(out.Path() / "status.txt");
  }

  // A day later the node is still held: the log warns.
  const Moment later{kMay.now + 25 * 3600, "05-15-2024"};
  EXPECT_EQ(Toss(hub, later), 0);
  log = ReadFile(hub.log);
  EXPECT_NE(log.find("warning: the table for 2:250/20 has waited 25 hours"), std::string::npos)
      << log;

  // The session ends: the next run attaches Two's table, the same bytes as One's.
  fs::remove(held);
  EXPECT_EQ(Toss(hub, later), 0) << ReadFile(hub.log);
  const std::string twoList = ReadFile(hub.outbound / "00fa0014.flo");
  ASSERT_EQ(std::count(twoList.begin(), twoList.end(), '\n'), 1) << twoList;
  // oneList was read after the first toss, so this also needs the later runs to have left One's
  // waiting table in place.
  EXPECT_EQ(ReadFile(twoList.substr(1, twoList.size() - 2)),
            ReadFile(oneList.substr(1, oneList.size() - 2)));
  EXPECT_TRUE(ParseStore(ReadFile(hub.store / kStoreFileName)).waiting.empty());
}

TEST_F(LeagueTossTest, ASendToABusyHubEndsWellAndTheNextSendSends) {
  WriteFile(one_.outbound / "00fa0001.bsy", "1\n");  // PID 1: it lives
  // The send ends with 0 and attaches nothing. The scores stay in the game's file, so a later send
  // can read them again.
  EXPECT_EQ(Send(one_), 0);
  EXPECT_NE(ReadFile(one_.log).find("not attached: the hub's node 2:250/1 is busy"),
            std::string::npos)
      << ReadFile(one_.log);
  EXPECT_FALSE(fs::exists(one_.outbound / "00fa0001.flo"));
  fs::remove(one_.outbound / "00fa0001.bsy");
  EXPECT_EQ(Send(one_), 0);
  EXPECT_TRUE(fs::exists(one_.outbound / "00fa0001.flo"));
}

TEST_F(LeagueTossTest, SendReadsAScoreFileOfAnySize) {
  // Over 16 MiB, as a long-running BBS's table grows.
  std::string scores = "\"\",0\r\n";
  // Rows are added until the text passes 17 MiB, some 480,000 of them. Each player's number is
  // also the total, so no two rows are alike.
  for (int row = 0; scores.size() <= 17 * 1024 * 1024; ++row) {
    scores +=
        "\"PLAYER " + std::to_string(row) + "\"," + std::to_string(row) + ",\"05-14-2024\"\r\n";
  }
  WriteFile(one_.gameDirectory / "ZQ-3.SCO", scores);
  ASSERT_EQ(Send(one_), 0) << ReadFile(one_.log);
  const std::string list = ReadFile(one_.outbound / "00fa0001.flo");
  const ReadPacket read = ParsePacket(ReadFile(list.substr(1, list.size() - 2)));
  ASSERT_TRUE(read.packet) << read.detail;
  // The size of the file is no limit, but the packet is: it carries kMaxRows rows, the 500 that
  // the log reports.
  EXPECT_EQ(read.packet->rows.size(), kMaxRows);
  EXPECT_NE(ReadFile(one_.log).find("(500 rows)"), std::string::npos);
}

TEST(LeagueConfigTest, MistakesAreNamed) {
  const std::string good =
      "[league]\nname = L\nhub = 2:250/1\n[bbs]\naddress = 2:250/1\nname = Hub\n"
      "key_file = k\n[paths]\ngame = g\noutbound = o\ninbound = spool/in\nstore = s\n";
  const LeagueConfig config = ParseLeagueConfig(good, "/srv/bbs");
  // The BBS is the hub because its own address equals the league's hub address; no separate
  // setting says so.
  EXPECT_TRUE(config.IsHub());
  EXPECT_EQ(config.inbound, "/srv/bbs/spool/in");
  // Not set in the text: the bad directory defaults to a sibling of the inbound, and the log to a
  // file in the store.
  EXPECT_EQ(config.bad, "/srv/bbs/spool/bad");
  EXPECT_EQ(config.log, "/srv/bbs/s/zqleague.log");
  EXPECT_TRUE(config.colourBulletin.empty());

  const struct {
    std::string text;
    const char* message;
  } cases[] = {
      {good + "[member 2:250/10]\nname = One\nkey = " + std::string(64, 'a') +
           "\n[member 2:250/10]\nname = Two\n",
       "twice"},
      {good + "[member 2:250/1]\nname = Me\nkey = " + std::string(64, 'a') + "\n",
       "that is the hub"},
      {good + "[member 2:250/1O]\nname = One\nkey = " + std::string(64, 'a') + "\n",
       "not an address"},
      {good + "[member 2:250/10]\nname = One\nkey = 1234\n", "not a public key"},
      {good + "[member 2:250/10]\nname = One\n", "key in [member 2:250/10] is missing"},
      {good + "colour = x\n", "unknown key colour in [paths]"},
      {good + "[extra]\nx = 1\n", "unknown section [extra]"},
      {good + "name = again\n", "line"},
      {"[league]\nname = L\n", "hub in [league] is missing"},
      {"[league]\nname = " + std::string(41, 'L') + "\n", "printable ASCII"},
      {good + "store = again\n", "store twice in [paths]"},
      {good + "bad = spool/in\n", "must not be the inbound"},
      {good + "not a line\n", "line 13"},
  };
  for (const auto& c : cases) {
    try {
      ParseLeagueConfig(c.text, "/srv/bbs");
      // Returning at all is the mistake here. The failure is not fatal, so the remaining cases
      // still run.
      ADD_FAILURE() << "taken: " << c.text;
    } catch (const LeagueFailure& failure) {
      EXPECT_NE(std::string(failure.what()).find(c.message), std::string::npos)
          << failure.what() << " (wanted " << c.message << ")";
    }
  }
}

}  // namespace
}  // namespace zq::league
