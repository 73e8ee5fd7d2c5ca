// The built zqleague under strace's fault injection: a toss of the hub and a member's send
// killed with SIGKILL at system call after system call, and their file calls failing in
// turn with EIO, ENOSPC, EDQUOT and EINTR. After each: the store whole (the old one or
// the new), then a normal run that ends well, takes every packet once (nothing lost,
// nothing counted twice), leaves no busy flag and attaches one table per member (one
// packet for the hub). An interrupted call (EINTR) is made again, never reported.
//
// Under `make test` a slice of the calls is tried (every Nth, so that each list holds
// about 25 runs); ZQ_FAULT_ROUNDS (`make faults`) tries every call of the small runs and
// every 10th of the toss of 30 members. The number of calls tried is printed. ptrace does
// not work under user-mode emulation: amd64 only.
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "league/commands.h"
#include "league/config.h"
#include "league/packet.h"
#include "league/signing.h"
#include "league/spool.h"
#include "league/store.h"
#include "tests/support/fakes.h"
#include "tests/support/file_bytes.h"
#include "tests/support/node_processes.h"

namespace zq::test {
namespace {

namespace fs = std::filesystem;
using namespace zq::league;

const char* const kLeague = ZQ_BINARY_DIR "/zqleague";

using zq::test::ReadFile;
using zq::test::WriteFile;

std::string Strace() {
  for (const char* candidate : {"/usr/bin/strace", "/bin/strace"}) {
    if (::access(candidate, X_OK) == 0) return candidate;
  }
  return "";
}

// Runs a shell command line; its exit status (128 + the signal for a signal).
int Shell(const std::string& command) {
  const int raw = std::system(command.c_str());
  if (raw == -1) return -1;
  return WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
}

// One injection: the `invocation`th call of `syscall`.
struct Call {
  std::string syscall;
  int invocation = 0;
};

// How often a run made each system call, from strace -c.
std::map<std::string, int> CountsOf(const std::string& summary) {
  std::map<std::string, int> counts;
  std::istringstream lines(summary);
  for (std::string line; std::getline(lines, line);) {
    std::istringstream fields(line);
    std::vector<std::string> words{std::istream_iterator<std::string>(fields), {}};
    // "% time seconds usecs/call calls [errors] syscall"
    if (words.size() < 5 || words.back() == "total" || words.back() == "syscall") continue;
    counts[words.back()] = std::atoi(words[3].c_str());
  }
  return counts;
}

// The calls of a run (`counts`) after those of the program's start (`start`: the dynamic
// loader's and the sanitizers', which every run makes before main), of the kinds `only`
// (all when empty).
std::vector<Call> CallsOf(const std::map<std::string, int>& counts,
                          const std::map<std::string, int>& start,
                          const std::vector<std::string>& only) {
  std::vector<Call> calls;
  for (const auto& [name, count] : counts) {
    if (!only.empty() && std::find(only.begin(), only.end(), name) == only.end()) continue;
    const auto before = start.find(name);
    for (int i = before == start.end() ? 1 : before->second + 1; i <= count; ++i) {
      calls.push_back({name, i});
    }
  }
  return calls;
}

// Every `step`th of the calls.
std::vector<Call> Every(const std::vector<Call>& calls, std::size_t step) {
  std::vector<Call> chosen;
  for (std::size_t i = 0; i < calls.size(); i += std::max<std::size_t>(step, 1)) {
    chosen.push_back(calls[i]);
  }
  return chosen;
}

// The step that gives about `runs` runs of `calls` under `make test`, and every call
// (or every `longStep`th) under `make faults`.
std::size_t StepFor(std::size_t calls, std::size_t runs, std::size_t longStep) {
  if (std::getenv("ZQ_FAULT_ROUNDS") != nullptr) return longStep;
  return std::max<std::size_t>(1, calls / runs);
}

// The file calls that can fail on a full disk or a bad one.
const std::vector<std::string> kFileCalls = {
    "openat",     "read",  "write",  "fsync",  "close",     "rename", "renameat2",
    "unlink",     "link",  "fchmod", "fchown", "flock",     "fcntl",  "mkdir",
    "getdents64", "lseek", "fstat",  "lstat",  "newfstatat"};
// Those a signal can interrupt.
const std::vector<std::string> kInterruptible = {"openat", "read",  "write", "fsync",
                                                 "close",  "flock", "fcntl"};

// A hub with `members` members, each of whose scores wait in the hub's inbound, a
// league that has run one night already (so that a table waits for every member, which
// the new one replaces), and a member BBS (the first) with its own game for `send`.
class League {
 public:
  League(const fs::path& root, std::size_t members, std::size_t rows)
      : root_(root), members_(members), rows_(rows) {
    today_ = MomentNow().today;
    fs::create_directories(root_ / "hub");
    fs::create_directories(root_ / "one");
    hubKey_.Save(root_ / "hub" / "hub.key");
    std::string sections;
    for (std::size_t i = 0; i < members_; ++i) {
      keys_.emplace_back(SecretKey::Generate());
      sections += "[member " + FtnAddressText(Address(i)) + "]\nname = Member " +
                  std::to_string(i) + "\nkey = " + HexText(keys_.back().Public()) + "\n";
    }
    WriteConfig("hub", "2:250/1", "", sections);
    keys_.front().Save(root_ / "one" / "one.key");
    WriteConfig("one", FtnAddressText(Address(0)), "hub_key = " + HexText(hubKey_.Public()) + "\n",
                "");
    std::string scores = "\"\",0\r\n";
    for (std::size_t row = 0; row < rows_; ++row) {
      scores += "\"PLAYER" + std::to_string(row) + "\"," + std::to_string(1000 + row) + ",\"" +
                today_ + "\"\r\n";
    }
    WriteFile(root_ / "hub" / "game" / "ZQ-3.SCO", scores);
    WriteFile(root_ / "one" / "game" / "ZQ-3.SCO", scores);
    // Another program's attachment in the first member's list, which stays.
    WriteFile(root_ / "hub" / "outbound" / "00fa000a.flo", "^/srv/ftn/echomail.pkt\n");
    DropScores(1);
    Log log(Hub().log, "toss", nullptr);
    if (TossCommand(Hub(), MomentNow(), log, {std::chrono::milliseconds(0)}) != 0) {
      ADD_FAILURE() << "the first night's toss failed: " << ReadFile(Hub().log);
    }
    DropScores(2);
    // The member has sent once: its store is there and a packet waits for the hub.
    Log sent(One().log, "send", nullptr);
    if (SendCommand(One(), MomentNow(), sent, {std::chrono::milliseconds(0)}) != 0) {
      ADD_FAILURE() << "the first send failed: " << ReadFile(One().log);
    }
  }

  LeagueConfig Hub() const { return LoadLeagueConfig(root_ / "hub" / "zqleague.ini"); }
  LeagueConfig One() const { return LoadLeagueConfig(root_ / "one" / "zqleague.ini"); }
  std::size_t Members() const { return members_; }

  static FtnAddress Address(std::size_t i) {
    return {2, 250, static_cast<std::uint16_t>(10 + i), 0};
  }

  std::uint64_t Total(std::uint64_t sequence) const {
    std::uint64_t total = 0;
    for (std::size_t row = 0; row < rows_; ++row) total += sequence * 100 + row;
    return total;
  }

 private:
  void WriteConfig(const std::string& bbs, const std::string& address, const std::string& hubKey,
                   const std::string& members) {
    WriteFile(root_ / bbs / "zqleague.ini",
              "[league]\nname = Fault League\nhub = 2:250/1\n" + hubKey +
                  "[bbs]\naddress = " + address + "\nname = " + bbs + " BBS\nkey_file = " + bbs +
                  ".key\n[paths]\ngame = game\noutbound = outbound\ninbound = inbound\n"
                  "store = store\ncolour_bulletin = league.ans\nplain_bulletin = league.txt\n" +
                  members);
  }

  void DropScores(std::uint64_t sequence) {
    for (std::size_t i = 0; i < members_; ++i) {
      Packet packet;
      packet.league = "Fault League";
      packet.from = Address(i);
      packet.key = keys_[i].Public();
      packet.month = MonthOfDate(today_);
      packet.sequence = sequence;
      for (std::size_t row = 0; row < rows_; ++row) {
        packet.rows.push_back({"P" + std::to_string(row), sequence * 100 + row, today_});
      }
      const std::string body = PacketBody(packet);
      WriteFile(
          root_ / "hub" / "inbound" / (std::to_string(i) + "-" + std::to_string(sequence) + ".zql"),
          SignedPacketText(body, keys_[i].Sign(body)));
    }
  }

  fs::path root_;
  std::size_t members_;
  std::size_t rows_;
  std::string today_;
  SecretKey hubKey_ = SecretKey::Generate();
  std::vector<SecretKey> keys_;
};

// The league files a .flo names (its "^" lines of .zql files).
std::vector<fs::path> LeagueFilesIn(const fs::path& flo) {
  std::vector<fs::path> files;
  std::istringstream lines(ReadFile(flo));
  for (std::string line; std::getline(lines, line);) {
    if (line.size() > 5 && line[0] == '^' && line.substr(line.size() - 4) == ".zql") {
      files.emplace_back(line.substr(1));
    }
  }
  return files;
}

bool AnyBusyFlag(const fs::path& outbound) {
  std::error_code error;
  for (fs::recursive_directory_iterator it(outbound, error), end; !error && it != end;
       it.increment(error)) {
    if (it->path().extension() == ".bsy") return true;
  }
  return false;
}

// The store as it stands: whole, or a failure naming what is wrong.
::testing::AssertionResult StoreIsWhole(const fs::path& store) {
  try {
    ParseStore(ReadFile(store / kStoreFileName));
    return ::testing::AssertionSuccess();
  } catch (const std::exception& failure) {
    return ::testing::AssertionFailure() << failure.what();
  }
}

// After the normal run that follows a fault: every packet taken once, one table per
// member naming the store's latest sequence, another program's line kept, no flag left.
void ExpectTossedWhole(const League& league, const std::string& what) {
  const LeagueConfig hub = league.Hub();
  const LeagueStore store = ParseStore(ReadFile(hub.store / kStoreFileName));
  for (std::size_t i = 0; i < league.Members(); ++i) {
    const FtnAddress address = League::Address(i);
    const PeerState* peer = FindPeer(store, address);
    ASSERT_NE(peer, nullptr) << what;
    EXPECT_EQ(peer->sequence, 2u) << what;
    const MemberEntry* entry = FindEntry(store, store.month, address);
    ASSERT_NE(entry, nullptr) << what;
    EXPECT_EQ(entry->total, league.Total(2)) << what;
    const fs::path flo = FloPath(hub.outbound, 2, address);
    const auto files = LeagueFilesIn(flo);
    ASSERT_EQ(files.size(), 1u) << what << ": " << ReadFile(flo);
    const ReadPacket table = ParsePacket(ReadFile(files.front()));
    ASSERT_TRUE(table.packet) << what << ": " << table.detail;
    EXPECT_EQ(table.packet->sequence, store.sequence) << what;
  }
  EXPECT_NE(ReadFile(FloPath(hub.outbound, 2, League::Address(0))).find("^/srv/ftn/echomail.pkt\n"),
            std::string::npos)
      << what;
  EXPECT_FALSE(AnyBusyFlag(hub.outbound)) << what;
  for (const auto& entry : fs::directory_iterator(hub.inbound)) {
    EXPECT_NE(entry.path().extension(), ".zql") << what << ": " << entry.path();
  }
  EXPECT_FALSE(ReadFile(hub.plainBulletin).empty()) << what;
}

void ExpectSentWhole(const League& league, const std::string& what) {
  const LeagueConfig one = league.One();
  const LeagueStore store = ParseStore(ReadFile(one.store / kStoreFileName));
  const auto files = LeagueFilesIn(FloPath(one.outbound, 2, one.hub));
  ASSERT_EQ(files.size(), 1u) << what;
  const ReadPacket scores = ParsePacket(ReadFile(files.front()));
  ASSERT_TRUE(scores.packet) << what << ": " << scores.detail;
  EXPECT_EQ(scores.packet->sequence, store.sequence) << what;
  EXPECT_FALSE(AnyBusyFlag(one.outbound)) << what;
}

class LeagueSyscallFaultTest : public ::testing::Test {
 protected:
  void SetUp() override {
#if !defined(__x86_64__)
    GTEST_SKIP() << "strace's fault injection is tried on amd64 only (ptrace does not work "
                    "under the user-mode emulation other architectures are built in)";
#endif
    strace_ = Strace();
    if (strace_.empty()) {
      const char* ci = std::getenv("CI");
      if (ci != nullptr && (std::string(ci) == "true" || std::string(ci) == "1")) {
        FAIL() << "strace is not installed; tools/deps installs it";
      }
      GTEST_SKIP() << "strace is not installed (apt-get install strace)";
    }
  }

  // `command` of the BBS at `bbs` under strace with `inject` ("" for none): its status.
  int Run(const fs::path& root, const std::string& bbs, const std::string& command,
          const std::string& strace) {
    const fs::path dir = root / bbs;
    // LeakSanitizer cannot work under ptrace; the sanitizers' other checks stay on.
    const std::string line =
        (strace.empty() ? ""
                        : "ASAN_OPTIONS=detect_leaks=0 " + strace_ + " -f -qq " + strace + " ") +
        kLeague + " -c " + (dir / "zqleague.ini").string() + " " + command + " >>" +
        (root / "output.txt").string() + " 2>&1";
    return Shell(line);
  }

  // The calls `command` makes on a fresh league, of the kinds `only` (all when empty).
  std::vector<Call> Census(std::size_t members, std::size_t rows, const std::string& bbs,
                           const std::string& command, const std::vector<std::string>& only) {
    TempDir dir;
    const League league(dir.Path(), members, rows);
    const fs::path summary = dir.Path() / "summary.txt";
    EXPECT_EQ(Run(dir.Path(), bbs, command, "-c -o " + summary.string()), 0)
        << ReadFile(dir.Path() / "output.txt");
    const auto counts = CountsOf(ReadFile(summary));
    // The program's start alone: what it does before it reads its command line.
    const fs::path start = dir.Path() / "start.txt";
    EXPECT_EQ(Run(dir.Path(), bbs, "--version", "-c -o " + start.string()), 0);
    return CallsOf(counts, CountsOf(ReadFile(start)), only);
  }

  // Each call of `calls` tampered with by `how` ("signal=KILL", "error=EIO", ...) in a run
  // of `command` on a fresh league, then a normal run and the checks.
  void Sweep(std::size_t members, std::size_t rows, const std::string& bbs,
             const std::string& command, const std::vector<Call>& all, std::size_t step,
             const std::string& how, bool mustSucceed) {
    const std::vector<Call> calls = Every(all, step);
    std::printf("%s %s, %zu members x %zu rows: %s at %zu of its %zu calls\n", bbs.c_str(),
                command.c_str(), members, rows, how.c_str(), calls.size(), all.size());
    std::fflush(stdout);
    for (const Call& call : calls) {
      const std::string what =
          command + " with " + how + " at " + call.syscall + " #" + std::to_string(call.invocation);
      TempDir dir;
      const League league(dir.Path(), members, rows);
      const int status = Run(dir.Path(), bbs, command,
                             "-o /dev/null -e inject=" + call.syscall + ":" + how +
                                 ":when=" + std::to_string(call.invocation));
      const fs::path store = dir.Path() / bbs / "store";
      EXPECT_TRUE(StoreIsWhole(store)) << what;
      if (mustSucceed) {
        EXPECT_EQ(status, 0) << what << "\n" << ReadFile(dir.Path() / "output.txt");
        EXPECT_EQ(ReadFile(dir.Path() / "output.txt").find("Interrupted"), std::string::npos)
            << what << "\n"
            << ReadFile(dir.Path() / "output.txt");
      }
      const int again = Run(dir.Path(), bbs, command, "");
      ASSERT_EQ(again, 0) << what << ": the next run\n" << ReadFile(dir.Path() / "output.txt");
      if (bbs == "hub") {
        ExpectTossedWhole(league, what);
      } else {
        ExpectSentWhole(league, what);
      }
      if (HasFailure()) return;
    }
  }

  std::string strace_;
};

TEST_F(LeagueSyscallFaultTest, AKilledTossLeavesTheLeagueWholeAndTheNextTossFinishesIt) {
  const auto calls = Census(3, 5, "hub", "toss", {});
  ASSERT_FALSE(calls.empty());
  Sweep(3, 5, "hub", "toss", calls, StepFor(calls.size(), 25, 1), "signal=KILL", false);
}

TEST_F(LeagueSyscallFaultTest, AKilledSendLeavesOnePacketForTheHub) {
  const auto calls = Census(1, 5, "one", "send", {});
  ASSERT_FALSE(calls.empty());
  Sweep(1, 5, "one", "send", calls, StepFor(calls.size(), 25, 1), "signal=KILL", false);
}

TEST_F(LeagueSyscallFaultTest, AKilledTossOfThirtyMembers) {
  const auto calls = Census(30, 5, "hub", "toss", {});
  ASSERT_FALSE(calls.empty());
  Sweep(30, 5, "hub", "toss", calls, StepFor(calls.size(), 10, 10), "signal=KILL", false);
}

TEST_F(LeagueSyscallFaultTest, FailingFileCallsLeaveTheLeagueWholeAndInterruptedOnesAreMadeAgain) {
  for (const char* bbs : {"hub", "one"}) {
    const std::string command = std::string(bbs) == "hub" ? "toss" : "send";
    const auto files = Census(3, 5, bbs, command, kFileCalls);
    ASSERT_FALSE(files.empty());
    for (const char* error : {"EIO", "ENOSPC", "EDQUOT"}) {
      Sweep(3, 5, bbs, command, files, StepFor(files.size(), 8, 1), std::string("error=") + error,
            false);
    }
    const auto interruptible = Census(3, 5, bbs, command, kInterruptible);
    Sweep(3, 5, bbs, command, interruptible, StepFor(interruptible.size(), 12, 1), "error=EINTR",
          true);
  }
}

}  // namespace
}  // namespace zq::test
