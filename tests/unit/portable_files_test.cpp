// The files a game directory and a league keep are the same bytes on every machine: each
// file in tests/data/portable was written by the amd64 build, and this test runs in the
// arm64 and armhf builds as well (make test ARCH=...). Each build reads every file into
// the values below and writes those values back as the same bytes. The values are the
// ones a difference of machine would show: CP437 bytes above 127 (a `char` is unsigned
// on ARM), numbers past 32 bits (a `long` is 32 bits on armhf) and dates after 19
// January 2038 (a 32-bit time_t).
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "league/packet.h"
#include "league/signing.h"
#include "league/store.h"
#include "scores/score_file.h"
#include "setup/file_writers.h"
#include "text/lines.h"

namespace zq {
namespace {

namespace fs = std::filesystem;
using league::LeagueStore;
using league::Packet;

const fs::path kFiles = fs::path(ZQ_SOURCE_DIR) / "tests/data/portable";

std::string FileBytes(const std::string& name) {
  std::ifstream in(kFiles / name, std::ios::binary);
  EXPECT_TRUE(in) << (kFiles / name);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// 2^53, 2^40 + 1 and a total past 2^31: exact in a double, beyond a 32-bit long.
const ScoreTable kScores{"\x8e\x99 \xc9\xcd\xbb H\xd6HE",
                         9007199254740992.0,
                         {{"P\x81LOT \xe0\xe1\xe2", 1099511627777.0, "03-15-2040"},
                          {"SYSOP", 2147483648.0, "03-14-2040"},
                          {"\xff\xfe\x80", 0, "02-29-2040"}}};
const std::vector<PlayerRecord> kPending{{"P\x81LOT \xe0\xe1\xe2", 4294967296.0, "03-16-2040"},
                                         {"NEW \xb0\xb1\xb2", 1000, "03-16-2040"}};

SetupAnswers Answers() {
  SetupAnswers answers;
  answers.bbsKind = kOtherBbs;
  answers.dropFileKind = "2";
  answers.bbsName = "The \x8e\x99 Board \xae\xaf";
  answers.sysopFirstName = "J\x81rgen";
  answers.sysopLastName = "M\x94ller";
  answers.dropFileDir = "C:\\BBS\\NODE1";
  answers.lockedBaud = "115200";
  answers.bulletinDir = "C:\\BBS\\BULL";
  answers.bulletinName = "KORVANTH";
  return answers;
}

// Seconds since 1970: 2 March 2040 and 31 March 2040, past 2^31.
constexpr std::int64_t kReceived = 2214345600;
constexpr std::uint64_t kSequence = 2216851200;

LeagueStore Store() {
  LeagueStore store;
  store.league = "Korvanth League 2040";
  store.sequence = kSequence;
  store.month = "2040-03";
  store.unsent = true;
  store.peers = {{{2, 250, 10, 0}, kSequence - 1, "2040-03", kReceived, 4294967297}};
  store.pending = {std::string(64, 'a')};
  store.entries = {
      {"2040-03",
       {2, 250, 10, 0},
       "One \xae\xaf BBS",
       kSequence - 1,
       {{"P\x81LOT \xe0\xe1\xe2", 1099511627777, "03-15-2040"}, {"\xff\xfe\x80", 0, "03-01-2040"}}},
      {"2040-02", {2, 250, 20, 5}, "Two BBS", 1, {{"ANN", 2147483648, "02-29-2040"}}}};
  return store;
}

Packet ScoresPacket(const league::PublicKey& key) {
  Packet packet;
  packet.kind = league::PacketKind::kScores;
  packet.league = "Korvanth League 2040";
  packet.from = {2, 250, 10, 0};
  packet.key = key;
  packet.month = "2040-03";
  packet.sequence = kSequence;
  for (const PlayerRecord& row : kScores.rows) {
    packet.rows.push_back(
        {row.playerName, static_cast<std::uint64_t>(row.totalScore), row.lastPlayed});
  }
  return packet;
}

TEST(PortableFiles, ScoreFileAndPendingResults) {
  const std::string scores = FileBytes("ZQ-3.SCO");
  EXPECT_EQ(ParseScoreFile(scores, kAtLoadScoreFile), kScores);
  EXPECT_EQ(ScoreFileText(kScores), scores);

  const std::string pending = FileBytes("ZQ-3.PND");
  EXPECT_EQ(ParseScoreRows(pending, kAtLoadScoreFile), kPending);
  std::string written;
  for (const PlayerRecord& row : kPending) written += ScoreRowText(row);
  EXPECT_EQ(written, pending);
}

// The game reads the first six lines: the drop file's kind, the BBS, the sysop, the drop
// file and the locked rate.
TEST(PortableFiles, ConfigurationFile) {
  const std::string bytes = FileBytes("ZQ-3.CFG");
  EXPECT_EQ(ConfigFileBytes(Answers()), bytes);
  const std::vector<std::string> lines = SplitLines(bytes);
  ASSERT_GE(lines.size(), 6u);
  const std::vector<std::string> read(lines.begin(), lines.begin() + 6);
  EXPECT_EQ(read, (std::vector<std::string>{"2", "The \x8e\x99 Board \xae\xaf", "J\x81rgen",
                                            "M\x94ller", "C:\\BBS\\NODE1\\DOOR.SYS", "115200"}));
}

TEST(PortableFiles, LeagueStore) {
  const std::string bytes = FileBytes("league.store");
  EXPECT_EQ(league::ParseStore(bytes), Store());
  EXPECT_EQ(league::StoreText(Store()), bytes);
}

// The key file as keygen writes it, and a packet signed with it: Ed25519 signs the same
// bytes the same way everywhere, and each build takes the other's signature.
TEST(PortableFiles, LeagueKeyAndSignedPacket) {
  const fs::path key = fs::path(testing::TempDir()) / "portable-league.key";
  fs::remove(key);
  fs::copy_file(kFiles / "league.key", key);
  ASSERT_EQ(::chmod(key.c_str(), 0600), 0);
  const league::SecretKey secret = league::SecretKey::Load(key);
  fs::remove(key);

  const Packet packet = ScoresPacket(secret.Public());
  const std::string bytes = FileBytes("scores.packet");
  const league::ReadPacket read = league::ParsePacket(bytes);
  ASSERT_TRUE(read.packet.has_value()) << read.detail;
  EXPECT_EQ(*read.packet, packet);
  EXPECT_TRUE(league::VerifySignature(read.body, read.signature, secret.Public()));

  const std::string body = league::PacketBody(packet);
  EXPECT_EQ(league::SignedPacketText(body, secret.Sign(body)), bytes);
}

}  // namespace
}  // namespace zq
