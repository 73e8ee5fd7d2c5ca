// One toss of the hub at the league's documented limits: N members, each sending 500 rows
// with 64-byte names, tossed at once through the real files; then a night of N sessions
// as docs/league.md sets it up (binkd's flag, and a toss every half hour, here four of
// them). Each toss runs in a child process, so that its time, its peak memory (the
// child's maximum resident set) and the bytes it wrote (write(2) calls, /proc's wchar) are
// its own.
//
//   zq_bench_league [MEMBERS...]     default: 100 1000 5000
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "league/commands.h"
#include "league/config.h"
#include "league/packet.h"
#include "league/signing.h"

namespace {

namespace fs = std::filesystem;
using namespace zq::league;

const Moment kNight{1715740200, "05-15-2024"};

void WriteFile(const fs::path& path, std::string_view bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << bytes;
}

FtnAddress MemberAddress(std::size_t i) {
  return {2, static_cast<std::uint16_t>(100 + i / 1000), static_cast<std::uint16_t>(1 + i % 1000),
          0};
}

std::string Name(std::size_t member, std::size_t row) {
  std::string name = "PLAYER " + std::to_string(member) + "-" + std::to_string(row) + " ";
  name.resize(kMaxNameBytes, 'X');
  return name;
}

template <typename Number>
double Mega(Number bytes) {
  return static_cast<double>(bytes) / 1e6;
}

struct Run {
  double seconds = 0;
  long peakKb = 0;
  unsigned long long written = 0;
};

unsigned long long WrittenBytes() {
  std::ifstream io("/proc/self/io");
  std::string key;
  unsigned long long value = 0;
  while (io >> key >> value) {
    if (key == "wchar:") return value;
  }
  return 0;
}

// The toss in a child; the child's resources are measured alone.
Run Toss(const LeagueConfig& config) {
  int pipeFds[2];
  if (::pipe(pipeFds) != 0) std::exit(1);
  const auto start = std::chrono::steady_clock::now();
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(pipeFds[0]);
    Log log(config.log, "toss", nullptr);
    const unsigned long long before = WrittenBytes();
    const int status = TossCommand(config, kNight, log, {std::chrono::milliseconds(0)});
    const unsigned long long written = WrittenBytes() - before;
    if (::write(pipeFds[1], &written, sizeof written) != sizeof written) ::_exit(3);
    ::_exit(status);
  }
  ::close(pipeFds[1]);
  Run run;
  if (::read(pipeFds[0], &run.written, sizeof run.written) != sizeof run.written) run.written = 0;
  ::close(pipeFds[0]);
  int status = 0;
  rusage usage{};
  ::wait4(pid, &status, 0, &usage);
  run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  run.peakKb = usage.ru_maxrss;
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::fprintf(stderr, "the toss failed (status %d); see %s\n", status, config.log.c_str());
    std::exit(1);
  }
  return run;
}

void Measure(std::size_t members) {
  char pattern[] = "/tmp/zq-league-bench-XXXXXX";
  const fs::path root = ::mkdtemp(pattern);
  const SecretKey hubKey = SecretKey::Generate();
  hubKey.Save(root / "hub.key");
  std::vector<SecretKey> keys;
  std::string sections;
  for (std::size_t i = 0; i < members; ++i) {
    keys.push_back(SecretKey::Generate());
    sections += "[member " + FtnAddressText(MemberAddress(i)) +
                "]\nname = " + std::string(kMaxNameBytes - 12, 'B') + " " +
                std::to_string(100000 + i) + "\nkey = " + HexText(keys.back().Public()) + "\n";
  }
  WriteFile(root / "game" / "ZQ-3.SCO", "\"\",0\r\n");
  const LeagueConfig config = ParseLeagueConfig(
      "[league]\nname = Bench League\nhub = 2:250/1\n[bbs]\naddress = 2:250/1\nname = Hub\n"
      "key_file = hub.key\n[paths]\ngame = game\noutbound = outbound\ninbound = inbound\n"
      "store = store\ncolour_bulletin = league.ans\nplain_bulletin = league.txt\n" +
          sections,
      root);
  // The packets are made in a child of their own, so that the memory they took is not
  // the toss's.
  const auto drop = [&](std::size_t from, std::size_t to, std::uint64_t sequence) {
    const pid_t pid = ::fork();
    if (pid != 0) {
      int status = 0;
      ::waitpid(pid, &status, 0);
      if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) std::exit(1);
      return;
    }
    for (std::size_t i = from; i < to; ++i) {
      Packet packet;
      packet.league = config.league;
      packet.from = MemberAddress(i);
      packet.key = keys[i].Public();
      packet.month = "2024-05";
      packet.sequence = sequence;
      for (std::size_t row = 0; row < kMaxRows; ++row) {
        packet.rows.push_back({Name(i, row), (i * 7919 + row * 104729) % kMaxTotal, "05-15-2024"});
      }
      const std::string body = PacketBody(packet);
      WriteFile(config.inbound / (std::to_string(i) + "-" + std::to_string(sequence) + ".zql"),
                SignedPacketText(body, keys[i].Sign(body)));
    }
    ::_exit(0);
  };
  drop(0, members, 1);
  const Run one = Toss(config);
  std::uintmax_t tableBytes = 0;
  for (const auto& entry : fs::directory_iterator(config.outbound)) {
    if (entry.path().extension() == ".zql") {
      tableBytes = entry.file_size();
      break;
    }
  }
  std::printf(
      "%5zu members: one toss %.2f s, peak %.0f MB, wrote %.1f MB; table %.0f KB, "
      "store %.1f MB\n",
      members, one.seconds, Mega(one.peakKb * 1024), Mega(one.written),
      static_cast<double>(tableBytes) / 1024, Mega(fs::file_size(config.store / "league.store")));
  // The night: every member sends again, and a toss every half hour takes what came.
  Run night;
  for (int batch = 0; batch < 4; ++batch) {
    drop(members * batch / 4, members * (batch + 1) / 4, 2);
    const Run run = Toss(config);
    night.seconds += run.seconds;
    night.written += run.written;
    night.peakKb = std::max(night.peakKb, run.peakKb);
  }
  std::printf("%5zu members: a night of %zu sessions, 4 tosses: %.2f s, wrote %.1f MB\n", members,
              members, night.seconds, Mega(night.written));
  std::fflush(stdout);
  if (std::getenv("ZQ_BENCH_KEEP") == nullptr) fs::remove_all(root);
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::size_t> sizes;
  for (int i = 1; i < argc; ++i) sizes.push_back(std::stoul(argv[i]));
  if (sizes.empty()) sizes = {100, 1000, 5000};
  for (const std::size_t members : sizes) Measure(members);
  return 0;
}
