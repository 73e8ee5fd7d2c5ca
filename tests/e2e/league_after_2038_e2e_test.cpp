// The league on a day after 19 January 2038, when a 32-bit time_t has run out: a member
// sends its month's scores and the hub takes them, both programs with their clocks moved
// to 15 March 2040 (support/clock_shift.cpp). The packet, the hub's store, its status and
// the log carry that month and that day; sequence numbers, taken from the clock, pass 2^31.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "tests/support/fakes.h"

namespace zq::test {
namespace {

namespace fs = std::filesystem;

std::string Contents(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void Put(const fs::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

// Seconds from now to noon of 15 March 2040, local time.
std::time_t ShiftTo2040() {
  std::tm noon{};
  noon.tm_year = 2040 - 1900;
  noon.tm_mon = 2;
  noon.tm_mday = 15;
  noon.tm_hour = 12;
  noon.tm_isdst = -1;
  return std::mktime(&noon) - std::time(nullptr);
}

struct Ran {
  int status = -1;
  std::string output;
};

// zqleague with its clock in 2040, in `dir`, its standard output and error together.
Ran League(const fs::path& dir, const std::string& command) {
  static const std::time_t shift = ShiftTo2040();
  const std::string line =
      "cd '" + dir.string() +
      "' && env LD_PRELOAD='" ZQ_CLOCK_SHIFT_LIBRARY "' ZQ_CLOCK_SHIFT=" + std::to_string(shift) +
      " ASAN_OPTIONS=verify_asan_link_order=0 '" ZQ_BINARY_DIR "/zqleague' -c league.ini " +
      command + " 2>&1";
  Ran run;
  std::FILE* out = ::popen(line.c_str(), "r");
  if (out == nullptr) return run;
  char buffer[4096];
  std::size_t got = 0;
  while ((got = std::fread(buffer, 1, sizeof buffer, out)) > 0) run.output.append(buffer, got);
  run.status = ::pclose(out);
  return run;
}

void MakeBbs(const fs::path& dir, const std::string& address, const std::string& name,
             const std::string& members) {
  for (const char* sub : {"game", "outbound", "inbound", "store", "bulletins"}) {
    fs::create_directories(dir / sub);
  }
  fs::create_directories(dir / "keys");
  fs::permissions(dir / "keys", fs::perms::owner_all);
  Put(dir / "game/ZQ-3.SCO", "\"\",0\r\n\"ANN\",5000,\"03-15-2040\"\r\n");
  Put(dir / "league.ini",
      "[league]\nname = Korvanth Test League\nhub = 2:250/1\n\n[bbs]\naddress = " + address +
          "\nname = " + name +
          "\nkey_file = keys/bbs.key\n\n[paths]\ngame = game\noutbound = outbound\n"
          "inbound = inbound\nstore = store\ncolour_bulletin = bulletins/league.ans\n"
          "plain_bulletin = bulletins/league.txt\n" +
          members);
}

std::string PublicKey(const std::string& keygenOutput) {
  const std::size_t at = keygenOutput.find("Public key: ");
  return at == std::string::npos ? "" : keygenOutput.substr(at + 12, 64);
}

TEST(LeagueAfter2038, AMemberSendsAndTheHubTakesTheMonthOf2040) {
  TempDir dir;
  const fs::path member = dir.Path() / "member";
  const fs::path hub = dir.Path() / "hub";
  MakeBbs(member, "2:250/10", "Member One BBS", "");
  const Ran memberKey = League(member, "keygen");
  ASSERT_EQ(memberKey.status, 0) << memberKey.output;
  const std::string key = PublicKey(memberKey.output);
  ASSERT_EQ(key.size(), 64u) << memberKey.output;
  MakeBbs(hub, "2:250/1", "Hub BBS",
          "\n[member 2:250/10]\nname = Member One BBS\nkey = " + key + "\n");
  ASSERT_EQ(League(hub, "keygen").status, 0);

  const Ran send = League(member, "send");
  ASSERT_EQ(send.status, 0) << send.output;
  fs::path packet;
  for (const auto& entry : fs::directory_iterator(member / "outbound")) {
    if (entry.path().extension() == ".zql") packet = entry.path();
  }
  ASSERT_FALSE(packet.empty()) << send.output;
  const std::string text = Contents(packet);
  EXPECT_NE(text.find("\nmonth\t2040-03\n"), std::string::npos) << text;
  // The sequence is the clock's seconds: 15 March 2040 is past 2^31.
  const std::size_t seq = text.find("\nseq\t");
  ASSERT_NE(seq, std::string::npos) << text;
  const std::uint64_t sequence = std::stoull(text.substr(seq + 5));
  EXPECT_GT(sequence, 2147483648u) << text;

  fs::copy_file(packet, hub / "inbound" / packet.filename());
  const Ran toss = League(hub, "toss");
  ASSERT_EQ(toss.status, 0) << toss.output;
  const Ran status = League(hub, "status");
  ASSERT_EQ(status.status, 0) << status.output;
  EXPECT_NE(status.output.find("Month:      2040-03 (last month 2040-02)"), std::string::npos)
      << status.output;
  EXPECT_NE(
      status.output.find("last " + std::to_string(sequence) + " of 2040-03 at 2040-03-15 12:"),
      std::string::npos)
      << status.output;
  EXPECT_EQ(Contents(hub / "store/zqleague.log").rfind("2040-03-15 12:", 0), 0u)
      << Contents(hub / "store/zqleague.log");
}

}  // namespace
}  // namespace zq::test
