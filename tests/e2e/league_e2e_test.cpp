// The league for real: three BBSes on this machine, a hub and two members, each with
// its own game directory, its own zqleague configuration and key, and its own binkd
// listening on a loopback port. Games are finished on each by the game's own code; the
// members send, poll the hub, the hub tosses and polls back, the members toss, and every
// BBS ends with the same bulletins. Then a forged packet, a tampered one and a replay
// are dropped into the hub's inbound and rejected without a change to the league.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <pwd.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "league/commands.h"
#include "league/packet.h"
#include "league/signing.h"
#include "league/spool.h"
#include "league/store.h"
#include "os/unique_fd.h"
#include "tests/support/file_bytes.h"
#include "tests/support/game_node.h"
#include "tests/support/game_process.h"

namespace zq::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

const char* const kLeague = ZQ_BINARY_DIR "/zqleague";
// A player's name of the longest the league carries.
const std::string kLongName = "THE LONGEST NAME A PLAYER OF THIS LEAGUE MAY EVER HAVE HAD: 64 B";

// The PID of a process that has ended and been reaped.
pid_t DeadPid() {
  const pid_t pid = ::fork();
  if (pid == 0) ::_exit(0);
  ::waitpid(pid, nullptr, 0);
  return pid;
}

// binkd as tools/deps unpacks it into the build tree (never installed: its package would
// enable a mail daemon), or an installed one.
std::string FindBinkd() {
  for (const std::string& candidate : {std::string(ZQ_SOURCE_DIR) + "/build/deps/usr/sbin/binkd",
                                       std::string("/usr/sbin/binkd")}) {
    if (::access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return "";
}

using zq::test::ReadFile;
using zq::test::WriteFile;

// A loopback port nobody listens on now.
int FreePort() {
  UniqueFd fd(::socket(AF_INET, SOCK_STREAM, 0));
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  if (::bind(fd.Get(), reinterpret_cast<sockaddr*>(&address), length) != 0 ||
      ::getsockname(fd.Get(), reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    return -1;
  }
  return ntohs(address.sin_port);
}

bool Listening(int port) {
  UniqueFd fd(::socket(AF_INET, SOCK_STREAM, 0));
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  return ::connect(fd.Get(), reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
}

bool WaitUntil(const std::function<bool()>& holds, std::chrono::milliseconds limit) {
  for (const auto until = Clock::now() + limit; Clock::now() < until;) {
    if (holds()) return true;
    std::this_thread::sleep_for(50ms);
  }
  return holds();
}

// A program as a child in a process group of its own, its output in `output`; the group
// is stopped (TERM, then KILL) when this goes.
class Child {
 public:
  Child(std::vector<std::string> arguments, const fs::path& output) {
    pid_ = ::fork();
    // A group of its own, so that binkd's session processes go with it; set on both
    // sides of the fork, so that it holds whichever runs first.
    if (pid_ > 0) ::setpgid(pid_, pid_);
    if (pid_ != 0) return;
    ::setpgid(0, 0);
    const int null = ::open("/dev/null", O_RDONLY);
    const int out = ::open(output.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    ::dup2(null, STDIN_FILENO);
    ::dup2(out, STDOUT_FILENO);
    ::dup2(out, STDERR_FILENO);
    std::vector<char*> argv;
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  ~Child() {
    if (pid_ <= 0) return;
    if (!status_) {
      ::kill(-pid_, SIGTERM);
      if (!Wait(3s)) {
        ::kill(-pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
      }
    }
    // Whatever the program left running in its group goes too.
    ::kill(-pid_, SIGKILL);
  }
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;

  // The exit status (128 + the signal for a signal), or nothing while it still runs.
  std::optional<int> Wait(std::chrono::milliseconds limit) {
    WaitUntil(
        [&] {
          int raw = 0;
          if (!status_ && ::waitpid(pid_, &raw, WNOHANG) == pid_) {
            status_ = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
          }
          return status_.has_value();
        },
        limit);
    return status_;
  }

 private:
  pid_t pid_ = -1;
  std::optional<int> status_;
};

struct Bbs {
  std::string name;
  std::string address;
  int port = 0;
  fs::path root;

  fs::path Game() const { return root / "game"; }
  fs::path Outbound() const { return root / "outbound"; }
  fs::path Inbound() const { return root / "inbound"; }
  fs::path Bad() const { return root / "bad"; }
  fs::path Config() const { return root / "zqleague.ini"; }
  fs::path BinkdConfig() const { return root / "binkd.cfg"; }
  fs::path Output() const { return root / "output.txt"; }
  fs::path Store() const { return root / "store" / "league.store"; }
  fs::path Log() const { return root / "store" / "zqleague.log"; }
};

class LeagueEndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    binkd_ = FindBinkd();
    if (binkd_.empty()) {
      const char* ci = std::getenv("CI");
      if (ci != nullptr && std::string(ci) == "true") {
        FAIL() << "binkd is not unpacked in build/deps; tools/deps unpacks it";
      }
      GTEST_SKIP() << "binkd is not there (tools/deps test unpacks it into build/deps)";
    }
    today_ = league::MomentNow().today;
    hub_ = {"Hub Central BBS", "2:250/1", FreePort(), dir_.Path() / "hub"};
    one_ = {"Member One BBS", "2:250/10", FreePort(), dir_.Path() / "one"};
    two_ = {"Member Two BBS", "2:250/20.5", FreePort(), dir_.Path() / "two"};
    ASSERT_GT(hub_.port, 0);
    ASSERT_GT(one_.port, 0);
    ASSERT_GT(two_.port, 0);
    for (Bbs* bbs : {&hub_, &one_, &two_}) {
      for (const fs::path& directory : {bbs->Game(), bbs->Outbound(), bbs->Inbound(),
                                        bbs->root / "insecure", bbs->root / "bulletins"}) {
        fs::create_directories(directory);
      }
      InstallGameFiles(*bbs);
    }
  }

  void InstallGameFiles(const Bbs& bbs) {
    WriteFile(bbs.Game() / "ZQ-3.CFG", ConfigFile{.bbsName = bbs.name}.Text());
    WriteFile(bbs.Game() / "DOOR.SYS",
              DoorSys{.port = "COM1:", .rate = "19200", .name = "Anybody"}.Text());
    WriteFile(bbs.Game() / "ZQ-3.SCO", ShippedFile("ZQ-3.SCO"));
  }

  // One visit of the game on `bbs`, finished with `total` and saved by the game's code.
  void FinishGame(const Bbs& bbs, const std::string& caller, double total) {
    GameNode node(bbs.Game());
    node.clock.date = today_;
    ASSERT_TRUE(node.Load(caller)) << node.Sent();
    ASSERT_TRUE(node.Finish(total).stopped) << node.Sent();
  }

  void WriteLeagueConfig(const Bbs& bbs, const std::string& hubKey, const std::string& members) {
    WriteFile(bbs.Config(), "; " + bbs.name +
                                "\n[league]\nname = Korvanth Test League\nhub = " + hub_.address +
                                "\n" + (hubKey.empty() ? "" : "hub_key = " + hubKey + "\n") +
                                "\n[bbs]\naddress = " + bbs.address + "\nname = " + bbs.name +
                                "\nkey_file = keys/bbs.key\n\n[paths]\ngame = game\n"
                                "outbound = outbound\ninbound = inbound\nstore = store\n"
                                "colour_bulletin = bulletins/league.ans\n"
                                "plain_bulletin = bulletins/league.txt\n" +
                                members);
  }

  // binkd's configuration as docs/league.md gives it for this kind of BBS (the block
  // that begins "# binkd.cfg of KIND"), with this test's directories, loopback address
  // and ports in place of the documented ones, and nothing else changed.
  void WriteBinkdConfig(const Bbs& bbs, const std::string& kind) {
    const std::string docs = ReadFile(fs::path(ZQ_SOURCE_DIR) / "docs" / "league.md");
    const std::string opening = "```\n# binkd.cfg of " + kind + "\n";
    const std::size_t start = docs.find(opening);
    ASSERT_NE(start, std::string::npos) << "docs/league.md has no " << opening;
    const std::size_t end = docs.find("```", start + opening.size());
    ASSERT_NE(end, std::string::npos);
    std::string text = docs.substr(start + 4, end - start - 4);
    const std::string port = std::to_string(bbs.port);
    const std::vector<std::pair<std::string, std::string>> ours = {
        {"/var/spool/ftn/outb", bbs.Outbound().string()},
        {"/var/spool/ftn/inb-unsecure", (bbs.root / "insecure").string()},
        {"/var/spool/ftn/inb", bbs.Inbound().string()},
        {"/var/log/binkd/binkd.log", (bbs.root / "binkd.log").string()},
        {"iport 24554", "iport " + port},
        {"listen *", "listen 127.0.0.1"},
        {"hub.example.org:24554", "127.0.0.1:" + std::to_string(hub_.port)},
        {"kestrel.example.org:24554", "127.0.0.1:" + std::to_string(one_.port)},
    };
    for (const auto& [documented, here] : ours) {
      for (std::size_t at = text.find(documented); at != std::string::npos;
           at = text.find(documented, at + here.size())) {
        text.replace(at, documented.size(), here);
      }
    }
    WriteFile(bbs.BinkdConfig(), text);
  }

  // The commands of the package's zqleague@.service, as written but for the installed
  // program, configuration and inbound, which are this test's: run as a plain user that
  // owns `bbs`'s files (when this test runs as root; as this user otherwise).
  void RunUnitAsBbsUser(const Bbs& bbs) {
    const std::string unit =
        ReadFile(fs::path(ZQ_SOURCE_DIR) / "packaging" / "systemd" / "zqleague@.service");
    std::vector<std::string> as;
    if (::geteuid() == 0) {
      std::system(
          "useradd --system --no-create-home --shell /usr/sbin/nologin zqleague-e2e "
          ">/dev/null 2>&1");
      const passwd* user = ::getpwnam("zqleague-e2e");
      ASSERT_NE(user, nullptr) << "useradd could not make the BBS's user";
      ::chmod(dir_.Path().c_str(), 0755);
      for (const auto& entry : fs::recursive_directory_iterator(bbs.root)) {
        ASSERT_EQ(::lchown(entry.path().c_str(), user->pw_uid, user->pw_gid), 0) << entry.path();
      }
      ASSERT_EQ(::chown(bbs.root.c_str(), user->pw_uid, user->pw_gid), 0);
      as = {"/usr/bin/setpriv", "--reuid=" + std::to_string(user->pw_uid),
            "--regid=" + std::to_string(user->pw_gid), "--clear-groups", "--"};
    }
    std::size_t commands = 0;
    std::istringstream lines(unit);
    for (std::string line; std::getline(lines, line);) {
      const bool pre = line.starts_with("ExecStartPre=");
      if (!pre && !line.starts_with("ExecStart=")) continue;
      std::string command = line.substr(line.find('=') + 1);
      const bool mayFail = command.starts_with("-");
      if (mayFail) command.erase(0, 1);
      for (const auto& [installed, here] : std::vector<std::pair<std::string, std::string>>{
               {"/usr/games/zqleague", kLeague},
               {"/etc/korvanth/zqleague.ini", bbs.Config().string()},
               {"/var/spool/ftn/inb", bbs.Inbound().string()}}) {
        const std::size_t at = command.find(installed);
        if (at != std::string::npos) command.replace(at, installed.size(), here);
      }
      std::vector<std::string> arguments = as;
      std::istringstream words(command);
      for (std::string word; words >> word;) arguments.push_back(word);
      Child child(arguments, bbs.Output());
      const auto status = child.Wait(90s);
      ASSERT_TRUE(status) << command;
      if (!mayFail) {
        EXPECT_EQ(*status, 0) << command << "\n" << OutputOf(bbs);
      }
      ++commands;
    }
    EXPECT_EQ(commands, 2u) << unit;
  }

  // zqleague on `bbs`; its exit status (-1 when it did not end in time).
  int League(const Bbs& bbs, const std::string& command) {
    Child child({kLeague, "-c", bbs.Config().string(), command}, bbs.Output());
    return child.Wait(60s).value_or(-1);
  }

  std::string PublicKeyFrom(const Bbs& bbs) {
    const std::string output = ReadFile(bbs.Output());
    const std::size_t at = output.rfind("Public key: ");
    return at == std::string::npos ? "" : output.substr(at + 12, 64);
  }

  // One session from `from` to `to`, binkd as a client that quits once its queue is
  // empty; false when it failed or did not end in time.
  bool Poll(const Bbs& from, const Bbs& to) {
    Child client({binkd_, "-p", "-P", to.address, from.BinkdConfig().string()},
                 from.root / "poll.txt");
    return client.Wait(60s) == 0;
  }

  std::size_t PacketsIn(const fs::path& directory) {
    std::size_t count = 0;
    for (const auto& entry : fs::directory_iterator(directory)) {
      count += entry.path().extension() == ".zql" ? 1 : 0;
    }
    return count;
  }

  std::string OutputOf(const Bbs& bbs) { return ReadFile(bbs.Output()); }

  TempDir dir_;
  std::string binkd_;
  std::string today_;
  Bbs hub_, one_, two_;
};

TEST_F(LeagueEndToEnd, ThreeBbsesEndWithOneTableAndForgeriesAreTurnedAway) {
  // Keys first: the members' public keys go into the hub's configuration, the hub's into
  // the members'.
  WriteLeagueConfig(hub_, "", "");
  WriteLeagueConfig(one_, "", "");
  WriteLeagueConfig(two_, "", "");
  for (const Bbs* bbs : {&hub_, &one_, &two_}) {
    ASSERT_EQ(League(*bbs, "keygen"), 0) << OutputOf(*bbs);
    EXPECT_EQ(fs::status(bbs->root / "keys" / "bbs.key").permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
  }
  const std::string hubKey = PublicKeyFrom(hub_);
  const std::string oneKey = PublicKeyFrom(one_);
  const std::string twoKey = PublicKeyFrom(two_);
  ASSERT_EQ(hubKey.size(), 64u) << OutputOf(hub_);
  const std::string members = "\n[member " + one_.address + "]\nname = " + one_.name +
                              "\nkey = " + oneKey + "\n\n[member " + two_.address +
                              "]\nname = " + two_.name + "\nkey = " + twoKey + "\n";
  WriteLeagueConfig(hub_, "", members);
  WriteLeagueConfig(one_, hubKey, "");
  WriteLeagueConfig(two_, hubKey, "");
  WriteBinkdConfig(hub_, "the hub");
  WriteBinkdConfig(one_, "a member");
  WriteBinkdConfig(two_, "a point");

  // The night's games, saved by the game itself; one caller's name carries a screen
  // clear that must never reach another BBS's callers.
  FinishGame(hub_, "HUGO", 2500);
  FinishGame(one_, "ANN", 5000);
  FinishGame(one_, "EVIL\x1b[2J", 300);
  FinishGame(two_, "BOB", 7000);
  FinishGame(two_, "ANN", 5000);
  // And a row at the limits in One's score file: the longest name the league carries
  // and the largest total.
  {
    std::ofstream scores(one_.Game() / "ZQ-3.SCO", std::ios::binary | std::ios::app);
    scores << "\"" << kLongName << "\"," << league::kMaxTotal << ",\"" << today_ << "\"\r\n";
  }

  std::vector<std::unique_ptr<Child>> servers;
  for (const Bbs* bbs : {&hub_, &one_, &two_}) {
    servers.push_back(
        std::make_unique<Child>(std::vector<std::string>{binkd_, "-s", bbs->BinkdConfig().string()},
                                bbs->root / "server.txt"));
  }
  for (const Bbs* bbs : {&hub_, &one_, &two_}) {
    ASSERT_TRUE(WaitUntil([&] { return Listening(bbs->port); }, 20s))
        << bbs->name << " binkd does not listen:\n"
        << ReadFile(bbs->root / "server.txt");
  }

  ASSERT_EQ(League(one_, "send"), 0) << OutputOf(one_);
  ASSERT_EQ(League(two_, "send"), 0) << OutputOf(two_);
  // One's packet as it went out, for the replay later.
  std::string sentByOne;
  for (const auto& entry : fs::directory_iterator(one_.Outbound())) {
    if (entry.path().extension() == ".zql") sentByOne = ReadFile(entry.path());
  }
  ASSERT_FALSE(sentByOne.empty());
  ASSERT_TRUE(fs::exists(one_.Outbound() / "00fa0001.flo"));

  ASSERT_TRUE(Poll(one_, hub_)) << ReadFile(one_.root / "binkd.log");
  ASSERT_TRUE(Poll(two_, hub_)) << ReadFile(two_.root / "binkd.log");
  ASSERT_TRUE(WaitUntil([&] { return PacketsIn(hub_.Inbound()) == 2; }, 30s))
      << ReadFile(hub_.root / "binkd.log");
  // binkd sent them and, as the ^ asked, deleted them; its flag directive said so.
  EXPECT_EQ(PacketsIn(one_.Outbound()), 0u);
  EXPECT_TRUE(fs::exists(hub_.Inbound() / "zqleague.flag")) << ReadFile(hub_.root / "binkd.log");

  // A busy flag left by a toss that was killed, for One; and Two's node busy with a
  // session of a live process, which ends two seconds into the toss.
  WriteFile(hub_.Outbound() / "00fa000a.bsy", std::to_string(DeadPid()) + "\n");
  const pid_t session = ::fork();
  if (session == 0) {
    ::pause();
    ::_exit(0);
  }
  const fs::path held = hub_.Outbound() / "00fa0014.pnt" / "00000005.bsy";
  WriteFile(held, std::to_string(session) + "\n");
  std::thread ending([session] {
    std::this_thread::sleep_for(2s);
    ::kill(session, SIGKILL);
    ::waitpid(session, nullptr, 0);
  });
  // The toss as the package's units run it, as the BBS's user.
  const auto started = Clock::now();
  RunUnitAsBbsUser(hub_);
  ending.join();
  EXPECT_GT(Clock::now() - started, 1500ms) << "the toss waited for the live session";
  EXPECT_FALSE(fs::exists(hub_.Inbound() / "zqleague.flag"));
  EXPECT_EQ(PacketsIn(hub_.Inbound()), 0u);
  EXPECT_FALSE(fs::exists(hub_.Outbound() / "00fa000a.bsy"));
  EXPECT_FALSE(fs::exists(held));
  // The table for each member: a node's .flo, and a point's in its .pnt directory.
  EXPECT_TRUE(fs::exists(hub_.Outbound() / "00fa000a.flo")) << ReadFile(hub_.Log());
  EXPECT_TRUE(fs::exists(hub_.Outbound() / "00fa0014.pnt" / "00000005.flo"))
      << ReadFile(hub_.Log());

  // The hub calls its member; the point calls the hub for its table.
  ASSERT_TRUE(Poll(hub_, one_)) << ReadFile(hub_.root / "binkd.log");
  ASSERT_TRUE(Poll(two_, hub_)) << ReadFile(two_.root / "binkd.log");
  ASSERT_TRUE(WaitUntil(
      [&] { return PacketsIn(one_.Inbound()) == 1 && PacketsIn(two_.Inbound()) == 1; }, 30s));
  ASSERT_EQ(League(one_, "toss"), 0) << OutputOf(one_);
  ASSERT_EQ(League(two_, "toss"), 0) << OutputOf(two_);

  const std::string colour = ReadFile(hub_.root / "bulletins" / "league.ans");
  const std::string plain = ReadFile(hub_.root / "bulletins" / "league.txt");
  for (const Bbs* bbs : {&one_, &two_}) {
    EXPECT_EQ(ReadFile(bbs->root / "bulletins" / "league.ans"), colour) << bbs->name;
    EXPECT_EQ(ReadFile(bbs->root / "bulletins" / "league.txt"), plain) << bbs->name;
  }
  const std::string blanks(5, ' ');
  for (const std::string& line : std::vector<std::string>{
           "1     " + kLongName.substr(0, 44) + "~ 9,007,199,254,740,992",
           "2     BOB @ Member Two BBS", "3     ANN @ Member One BBS", "3     ANN @ Member Two BBS",
           "5     HUGO @ Hub Central BBS", "6     EVIL [2J @ Member One BBS",
           "1     Member One BBS                     3       9,007,199,254,746,292",
           "2     Member Two BBS                     2       12,000",
           "3     Hub Central BBS                    1       2,500"}) {
    EXPECT_NE(plain.find("\r\n" + blanks + line), std::string::npos) << line << "\n" << plain;
  }
  // No escape byte in the plain bulletin; in the coloured one only the game's colours.
  EXPECT_EQ(plain.find('\x1b'), std::string::npos);
  for (std::size_t at = colour.find('\x1b'); at != std::string::npos;
       at = colour.find('\x1b', at + 1)) {
    const std::string sequence = colour.substr(at, 8);
    EXPECT_TRUE(sequence == "\x1b[34;40m" || sequence == "\x1b[32;40m" ||
                sequence == "\x1b[31;40m" || sequence == "\x1b[37;40m")
        << "at " << at;
  }

  // A packet in One's name signed by a key the hub does not hold, One's packet with a
  // total raised after signing, One's packet sent again, and One's packet of next month
  // (a wrong clock), signed with One's own key.
  const league::SecretKey forger = league::SecretKey::Generate();
  league::Packet forged;
  forged.league = "Korvanth Test League";
  forged.from = *league::ParseFtnAddress(one_.address);
  forged.key = forger.Public();
  forged.month = league::MonthOfDate(today_);
  forged.sequence = 9000000000000000000ULL;
  forged.rows = {{"ANN", 999999999, today_}};
  const std::string forgedBody = league::PacketBody(forged);
  WriteFile(hub_.Inbound() / "forged00.zql",
            league::SignedPacketText(forgedBody, forger.Sign(forgedBody)));
  std::string tampered = sentByOne;
  tampered.replace(tampered.find("\t5000\t"), 6, "\t9000\t");
  WriteFile(hub_.Inbound() / "tamper00.zql", tampered);
  WriteFile(hub_.Inbound() / "replay00.zql", sentByOne);
  const league::SecretKey oneSecret = league::SecretKey::Load(one_.root / "keys" / "bbs.key");
  league::Packet early = forged;
  early.key = oneSecret.Public();
  early.month = league::NextMonth(league::MonthOfDate(today_));
  early.rows = {{"ANN", 1, early.month.substr(5, 2) + "-01-" + early.month.substr(0, 4)}};
  const std::string earlyBody = league::PacketBody(early);
  WriteFile(hub_.Inbound() / "early000.zql",
            league::SignedPacketText(earlyBody, oneSecret.Sign(earlyBody)));

  const std::string storeBefore = ReadFile(hub_.Store());
  ASSERT_EQ(League(hub_, "toss"), 1) << OutputOf(hub_);
  EXPECT_EQ(ReadFile(hub_.Store()), storeBefore);
  EXPECT_EQ(ReadFile(hub_.root / "bulletins" / "league.txt"), plain);
  EXPECT_EQ(PacketsIn(hub_.Inbound()), 0u);
  for (const char* name : {"forged00.zql", "tamper00.zql", "replay00.zql", "early000.zql"}) {
    EXPECT_TRUE(fs::exists(hub_.Bad() / name)) << name;
  }
  const std::string log = ReadFile(hub_.Log());
  EXPECT_NE(log.find("forged00.zql rejected, signed by an unknown key"), std::string::npos) << log;
  EXPECT_NE(log.find("tamper00.zql rejected, its signature does not match"), std::string::npos)
      << log;
  EXPECT_NE(log.find("replay00.zql rejected, a replay"), std::string::npos) << log;
  EXPECT_NE(log.find("early000.zql rejected, of a month still to come"), std::string::npos) << log;

  ASSERT_EQ(League(hub_, "status"), 0);
  const std::string status = OutputOf(hub_);
  EXPECT_NE(status.find("Rejected:   4 packets"), std::string::npos) << status;

  // The secret keys appear in no log and no output.
  for (const Bbs* bbs : {&hub_, &one_, &two_}) {
    const std::string secret = ReadFile(bbs->root / "keys" / "bbs.key").substr(28, 64);
    ASSERT_EQ(secret.size(), 64u);
    for (const fs::path& file : {bbs->Log(), bbs->Output(), bbs->root / "binkd.log"}) {
      EXPECT_EQ(ReadFile(file).find(secret), std::string::npos) << file;
    }
  }
}

}  // namespace
}  // namespace zq::test

namespace zq::test {
namespace {

// The program's own answers to its command line, and a configuration or key that is no
// regular file (a FIFO would block an open(2) for good) refused at once.
TEST(LeagueCommandLine, AnswersAndRefusals) {
  TempDir dir;
  const fs::path fifo = dir.Path() / "fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const fs::path keyFifo = dir.Path() / "key";
  ASSERT_EQ(::mkfifo(keyFifo.c_str(), 0600), 0);
  WriteFile(dir.Path() / "zqleague.ini",
            "[league]\nname = L\nhub = 2:250/1\n[bbs]\naddress = 2:250/1\nname = Hub\n"
            "key_file = key\n[paths]\ngame = game\noutbound = out\ninbound = in\nstore = store\n");
  const std::string ini = (dir.Path() / "zqleague.ini").string();
  const struct {
    std::vector<std::string> arguments;
    int status;
    const char* says;
  } cases[] = {
      {{"--version"}, 0, "zqleague (Korvanth) 2.0\n"},
      {{"-V"}, 0, "zqleague (Korvanth) 2.0\n"},
      {{"--help"}, 0, "Usage: zqleague"},
      {{"-c"}, 2, "-c needs the path of the configuration file"},
      {{"-c", dir.Path().string(), "status"}, 2, "not a regular file (the configuration file)"},
      {{"-c", fifo.string(), "status"}, 2, "not a regular file (the configuration file)"},
      {{"-c", ini, "send"}, 2, "the key file is not a file"},
      {{"-c", ini, "frobnicate"}, 2, "unknown command frobnicate"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> arguments = {kLeague};
    arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
    const fs::path output = dir.Path() / "output.txt";
    fs::remove(output);
    Child child(arguments, output);
    EXPECT_EQ(child.Wait(20s), c.status) << c.arguments.front();
    EXPECT_NE(ReadFile(output).find(c.says), std::string::npos)
        << c.arguments.back() << ": " << ReadFile(output);
  }
}

}  // namespace
}  // namespace zq::test

namespace zq::test {
namespace {

// A league at scale, without binkd: ZQ_LEAGUE_MEMBERS members (100 under `make test`,
// 1,000 under `make league-scale`), each with 500 rows of 64-byte names, their packets
// made by each member's own `zqleague send` and dropped into the hub's inbound; first
// last month's final word, then the hub's month turns and this month's packets come. The
// hub attaches one table to every member, within the packet limit, that a member takes,
// and every bulletin line fits the screen.
TEST(LeagueAtScale, AThousandMembersAtTheLimitsAndTheMonthTurning) {
  const char* wanted = std::getenv("ZQ_LEAGUE_MEMBERS");
  const std::size_t members = wanted != nullptr && std::atoi(wanted) > 0 ? std::atoi(wanted) : 100;
  TempDir dir;
  const std::string today = league::MomentNow().today;
  const std::string thisMonth = league::MonthOfDate(today);
  const std::string lastMonth = league::PreviousMonth(thisMonth);
  const league::SecretKey hubKey = league::SecretKey::Generate();
  const fs::path hub = dir.Path() / "hub";
  fs::create_directories(hub / "game");
  hubKey.Save(hub / "bbs.key");
  WriteFile(hub / "game" / "ZQ-3.SCO", "\"\",0\r\n");
  const auto address = [](std::size_t i) {
    return "2:" + std::to_string(100 + i / 1000) + "/" + std::to_string(1 + i % 1000);
  };
  const auto config = [&](const std::string& self, const std::string& name,
                          const std::string& more) {
    return "[league]\nname = Scale League\nhub = 2:250/1\n" + more + "[bbs]\naddress = " + self +
           "\nname = " + name +
           "\nkey_file = bbs.key\n[paths]\ngame = game\noutbound = outbound\ninbound = inbound\n"
           "store = store\ncolour_bulletin = league.ans\nplain_bulletin = league.txt\n";
  };
  std::string sections;
  for (std::size_t i = 0; i < members; ++i) {
    const fs::path root = dir.Path() / ("m" + std::to_string(i));
    fs::create_directories(root / "game");
    const league::SecretKey key = league::SecretKey::Generate();
    key.Save(root / "bbs.key");
    std::string name = "Member BBS " + std::to_string(i) + " ";
    name.resize(league::kMaxNameBytes, '=');
    WriteFile(root / "zqleague.ini",
              config(address(i), name, "hub_key = " + league::HexText(hubKey.Public()) + "\n"));
    sections += "[member " + address(i) + "]\nname = " + name +
                "\nkey = " + league::HexText(key.Public()) + "\n";
  }
  WriteFile(hub / "zqleague.ini", config("2:250/1", "Hub BBS", "") + sections);

  // Every member's score file of `date`, sent; the packets into the hub's inbound.
  const auto night = [&](const std::string& date, std::uint64_t base) {
    for (std::size_t i = 0; i < members; ++i) {
      std::string scores = "\"\",0\r\n";
      for (std::size_t row = 0; row < league::kMaxRows; ++row) {
        std::string player = "PLAYER " + std::to_string(row) + " OF " + std::to_string(i) + " ";
        player.resize(league::kMaxNameBytes, '-');
        scores +=
            "\"" + player + "\"," + std::to_string(base + i * 1000 + row) + ",\"" + date + "\"\r\n";
      }
      WriteFile(dir.Path() / ("m" + std::to_string(i)) / "game" / "ZQ-3.SCO", scores);
    }
    // Eight sends at a time.
    for (std::size_t first = 0; first < members; first += 8) {
      std::vector<std::unique_ptr<Child>> sends;
      for (std::size_t i = first; i < std::min(members, first + 8); ++i) {
        const fs::path root = dir.Path() / ("m" + std::to_string(i));
        sends.push_back(std::make_unique<Child>(
            std::vector<std::string>{kLeague, "-c", (root / "zqleague.ini").string(), "send"},
            root / "output.txt"));
      }
      for (std::size_t k = 0; k < sends.size(); ++k) {
        ASSERT_EQ(sends[k]->Wait(120s), 0)
            << ReadFile(dir.Path() / ("m" + std::to_string(first + k)) / "output.txt");
      }
    }
    for (std::size_t i = 0; i < members; ++i) {
      for (const auto& entry :
           fs::directory_iterator(dir.Path() / ("m" + std::to_string(i)) / "outbound")) {
        if (entry.path().extension() != ".zql") continue;
        fs::rename(entry.path(), hub / "inbound" / ("m" + std::to_string(i) + ".zql"));
      }
    }
  };
  const auto toss = [&](const fs::path& root) {
    Child child({kLeague, "-c", (root / "zqleague.ini").string(), "toss"}, root / "output.txt");
    return child.Wait(600s).value_or(-1);
  };

  fs::create_directories(hub / "inbound");
  const std::string lastDate = lastMonth.substr(5, 2) + "-28-" + lastMonth.substr(0, 4);
  night(lastDate, 1000000);
  ASSERT_EQ(toss(hub), 0) << ReadFile(hub / "output.txt");
  // As the hub's store stood at the end of last month, before its clock turned.
  std::string store = ReadFile(hub / "store" / "league.store");
  const std::size_t at = store.find("\nmonth\t" + thisMonth + "\n");
  ASSERT_NE(at, std::string::npos);
  store.replace(at, 15, "\nmonth\t" + lastMonth + "\n");
  WriteFile(hub / "store" / "league.store", store);

  night(today, 5000000);
  ASSERT_EQ(toss(hub), 0) << ReadFile(hub / "output.txt");
  const std::string log = ReadFile(hub / "store" / "zqleague.log");
  EXPECT_NE(log.find("the month is " + thisMonth + " by this hub's clock"), std::string::npos);
  EXPECT_NE(log.find("attached for " + std::to_string(members) + " members"), std::string::npos)
      << log.substr(log.size() > 2000 ? log.size() - 2000 : 0);

  // One table per member, the same bytes (one file, linked), within the packet limit.
  std::string table;
  for (std::size_t i = 0; i < members; ++i) {
    const auto parsed = league::ParseFtnAddress(address(i));
    ASSERT_TRUE(parsed);
    const std::string list = ReadFile(league::FloPath(hub / "outbound", 2, *parsed));
    ASSERT_EQ(std::count(list.begin(), list.end(), '\n'), 1) << list;
    const std::string bytes = ReadFile(list.substr(1, list.size() - 2));
    if (i == 0) table = bytes;
    ASSERT_EQ(bytes, table) << address(i);
  }
  EXPECT_LE(table.size(), league::kMaxPacketBytes);
  const league::ReadPacket read = league::ParsePacket(table);
  ASSERT_TRUE(read.packet) << read.detail;
  EXPECT_EQ(read.packet->entries.size(), 2 * members + 1);

  // A member takes it and ends with the hub's bulletins.
  const fs::path first = dir.Path() / "m0";
  WriteFile(first / "inbound" / "table.zql", table);
  ASSERT_EQ(toss(first), 0) << ReadFile(first / "output.txt");
  const std::string plain = ReadFile(hub / "league.txt");
  EXPECT_EQ(ReadFile(first / "league.txt"), plain);
  EXPECT_NE(plain.find("Last Month's League Champions"), std::string::npos);
  std::size_t lines = 0;
  for (std::size_t start = 0; start < plain.size(); ++lines) {
    std::size_t end = plain.find("\r\n", start);
    if (end == std::string::npos) end = plain.size();
    EXPECT_LE(end - start, 79u) << plain.substr(start, end - start);
    start = end + 2;
  }
  // The best players and every BBS, the hub too.
  EXPECT_GT(lines, league::kTablePlayers + members + 1);
}

}  // namespace
}  // namespace zq::test
