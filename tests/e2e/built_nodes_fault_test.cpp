// Nodes of a BBS as the built game itself, each caller on a pseudo-terminal of its own, all
// sharing one game directory: saves killed with SIGKILL inside and around the save, eight
// nodes finishing together, and a node stopped with SIGSTOP inside its save while another
// finishes its game. No game that reached its save may be lost or counted twice, whether
// it went into ZQ-3.SCO at once or waited in ZQ-3.PND. ZQ_FAULT_ROUNDS sets the number of
// kills and of games per node (`make faults` runs the long form).
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <barrier>
#include <chrono>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <iostream>
#include <map>
#include <random>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "os/posix_files.h"
#include "scores/score_file.h"
#include "tests/support/built_visit.h"
#include "tests/support/game_node.h"
#include "tests/support/node_processes.h"

namespace zq::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// The steps of a save as they show in the game's directory.
enum class SaveStep {
  kNewFile,     // the new score file created beside the old one (the lock is held)
  kClaimed,     // a pending file renamed for the new score file
  kRenamed,     // the new score file renamed over the old one
  kClaimsGone,  // a claimed pending file deleted (after the rename: the save is done with it)
};

const char* NameOf(SaveStep step) {
  switch (step) {
    case SaveStep::kNewFile:
      return "the new file created";
    case SaveStep::kClaimed:
      return "the pending file claimed";
    case SaveStep::kRenamed:
      return "the new file renamed";
    case SaveStep::kClaimsGone:
      return "the claimed files deleted";
  }
  return "";
}

// The game's directory watched through inotify, to time a signal to a step of a save.
class DirectoryWatch {
 public:
  explicit DirectoryWatch(const fs::path& dir) : fd_(::inotify_init1(IN_CLOEXEC | IN_NONBLOCK)) {
    EXPECT_GE(::inotify_add_watch(fd_, dir.c_str(), IN_CREATE | IN_MOVED_TO | IN_DELETE), 0);
  }
  ~DirectoryWatch() { ::close(fd_); }
  DirectoryWatch(const DirectoryWatch&) = delete;
  DirectoryWatch& operator=(const DirectoryWatch&) = delete;

  // True as soon as the step is seen, false when `limit` passes first. Events before it
  // are passed over; those after it wait for the next call.
  bool WaitFor(SaveStep step, std::chrono::milliseconds limit) {
    for (const auto until = Clock::now() + limit;;) {
      while (!events_.empty()) {
        const auto [mask, name] = events_.front();
        events_.pop_front();
        if (Matches(step, mask, name)) return true;
      }
      if (Clock::now() >= until) return false;
      pollfd wait{fd_, POLLIN, 0};
      if (::poll(&wait, 1, 50) != 1) continue;
      alignas(inotify_event) char buffer[8192];
      const ssize_t got = ::read(fd_, buffer, sizeof buffer);
      for (ssize_t at = 0; got > 0 && at < got;) {
        const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
        events_.emplace_back(event->mask, event->len > 0 ? event->name : "");
        at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
      }
    }
  }

 private:
  static bool Matches(SaveStep step, std::uint32_t mask, std::string_view name) {
    switch (step) {
      case SaveStep::kNewFile:
        return (mask & IN_CREATE) && name.starts_with("ZQ-3.SCO.");
      case SaveStep::kClaimed:
        return (mask & IN_MOVED_TO) && name.starts_with("ZQ-3.PND.");
      case SaveStep::kRenamed:
        return (mask & IN_MOVED_TO) && name == "ZQ-3.SCO";
      case SaveStep::kClaimsGone:
        return (mask & IN_DELETE) && name.starts_with("ZQ-3.PND.");
    }
    return false;
  }

  int fd_;
  std::deque<std::pair<std::uint32_t, std::string>> events_;
};

// How often a name stands in the table and among the pending games, and its points there.
struct Tally {
  int count = 0;
  double points = 0;
};

std::map<std::string, Tally> TallyOf(const ScoreTable& table,
                                     const std::vector<PlayerRecord>& pending) {
  std::map<std::string, Tally> tally;
  for (const auto* rows : {&table.rows, &pending}) {
    for (const PlayerRecord& row : *rows) {
      ++tally[row.playerName].count;
      tally[row.playerName].points += row.totalScore;
    }
  }
  return tally;
}

// What a load finds in the directory now: the table and the games still pending.
std::map<std::string, Tally> WhatALoadFinds(const TempDir& dir) {
  PosixFiles files(dir.Path());
  const Files::WithPending read = files.ReadWithPending(kScoreFileName, kPendingFileName, 0);
  return TallyOf(ParseScoreFile(read.bytes, kAtLoadScoreFile),
                 ParseScoreRows(read.pending, kAtLoadScoreFile));
}

void ExpectOnce(const std::map<std::string, Tally>& found, const std::string& name, double points) {
  const auto it = found.find(name);
  ASSERT_NE(it, found.end()) << name << " lost";
  EXPECT_EQ(it->second.count, 1) << name;
  EXPECT_EQ(it->second.points, points) << name;
}

void ExpectMonthKept(const std::map<std::string, Tally>& found, const ScoreTable& month) {
  for (const PlayerRecord& row : month.rows) ExpectOnce(found, row.playerName, row.totalScore);
}

// The files a killed writer leaves beside the ones it was replacing, deleted as a sysop
// may delete them; a claimed pending file is not among them: it holds games.
int RemoveLeftovers(const TempDir& dir) {
  static const std::regex kLeftover("(ZQ-3\\.SCO|ZQ3\\.SCR|ZQ3\\.BBS)\\.[A-Za-z0-9]{6}");
  int removed = 0;
  for (const auto& entry : fs::directory_iterator(dir.Path())) {
    if (std::regex_match(entry.path().filename().string(), kLeftover)) {
      fs::remove(entry.path());
      ++removed;
    }
  }
  return removed;
}

int ClaimsLeft(const TempDir& dir) {
  int claims = 0;
  for (const auto& entry : fs::directory_iterator(dir.Path())) {
    claims += entry.path().filename().string().starts_with("ZQ-3.PND.");
  }
  return claims;
}

// An undisturbed save of the built game for a caller of its own, which takes in every
// game left pending.
void SaveOnce(const TempDir& dir, const std::string& name) {
  BuiltVisit visit(dir, "last", name);
  ASSERT_TRUE(visit.PlayToTheSave(false));
  visit.StartTheSave();
  ASSERT_TRUE(visit.FinishTheVisit());
  EXPECT_EQ(visit.EndsWithin(10s), std::optional<int>(0));
}

TEST(BuiltNodeFaults, SavesKilledInsideAndAroundTheSaveCountEveryGameOnce) {
  const int rounds = FaultRoundsOr(18);
  TempDir dir;
  InstallGame(dir, "DOOR.SYS", DoorSys{.port = "COM0:", .rate = "19200", .name = "Nobody"}.Text());
  const ScoreTable month = PlayersOfThisMonth(3000);
  dir.Write("ZQ-3.SCO", ScoreFileText(month));
  PosixFiles files(dir.Path());

  // How long the built game takes from the answer to the question after the save, and
  // from claiming a pending file to renaming the new score file (writing it between).
  std::chrono::microseconds saveTime{};
  std::chrono::microseconds writeTime{};
  {
    files.Append(kPendingFileName, ScoreRowText({"Control pending", 1, DateToday()}), 0);
    BuiltVisit control(dir, "node", "Control");
    ASSERT_TRUE(control.PlayToTheSave(false));
    DirectoryWatch watch(dir.Path());
    const auto start = Clock::now();
    control.StartTheSave();
    ASSERT_TRUE(watch.WaitFor(SaveStep::kClaimed, 10s));
    const auto claimed = Clock::now();
    ASSERT_TRUE(watch.WaitFor(SaveStep::kRenamed, 10s));
    writeTime = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - claimed);
    ASSERT_TRUE(control.Shows("Do you wish to see the scores (Y/N)? "));
    saveTime = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start);
    ASSERT_TRUE(control.FinishTheVisit());
    EXPECT_EQ(control.EndsWithin(10s), std::optional<int>(0));
  }

  constexpr SaveStep kSteps[] = {SaveStep::kNewFile, SaveStep::kClaimed, SaveStep::kClaimed,
                                 SaveStep::kRenamed, SaveStep::kClaimsGone};
  std::mt19937 pick(20260315);
  std::map<std::string, double> owed;  // games other nodes left pending
  std::vector<std::string> killed;
  std::map<std::string, int> outcomes;
  for (int round = 0; round < rounds; ++round) {
    SCOPED_TRACE(round);
    // Two games that other nodes could not save, waiting for this node's save.
    for (int k = 1; k <= 2; ++k) {
      const PlayerRecord game{"Pending " + std::to_string(round) + "-" + std::to_string(k),
                              100.0 * round + k, DateToday()};
      files.Append(kPendingFileName, ScoreRowText(game), 0);
      owed[game.playerName] = game.totalScore;
    }
    const std::string name = "Node " + std::to_string(round);
    killed.push_back(name);
    BuiltVisit visit(dir, "node", name);
    ASSERT_TRUE(visit.PlayToTheSave(false));
    DirectoryWatch watch(dir.Path());
    visit.StartTheSave();
    // Five rounds in six at a step of the save (one of them a moment after it, while the
    // new file is written), the sixth anywhere around the save.
    std::string when;
    const int mode = round % 6;
    if (mode < 5) {
      const SaveStep step = kSteps[std::min(mode, 4)];
      // Stale claims are deleted before the rename too: the step wanted comes after it.
      const bool seen = (step != SaveStep::kClaimsGone || watch.WaitFor(SaveStep::kRenamed, 10s)) &&
                        watch.WaitFor(step, 10s);
      EXPECT_TRUE(seen) << "the save never reached " << NameOf(step);
      when = std::string("at ") + NameOf(step);
      if (mode == 2) {
        std::uniform_int_distribution<std::chrono::microseconds::rep> delay(0, writeTime.count());
        std::this_thread::sleep_for(std::chrono::microseconds(delay(pick)));
        when = "while the new file is written";
      }
    } else {
      std::uniform_int_distribution<std::chrono::microseconds::rep> delay(0, 2 * saveTime.count());
      std::this_thread::sleep_for(std::chrono::microseconds(delay(pick)));
      when = "after a random delay";
    }
    visit.Signal(SIGKILL);
    EXPECT_EQ(visit.EndsWithin(5s), std::optional<int>(128 + SIGKILL));

    std::map<std::string, Tally> found;
    ASSERT_NO_THROW(found = WhatALoadFinds(dir)) << "the files do not load";
    for (const auto& [pendingName, points] : owed) ExpectOnce(found, pendingName, points);
    const auto own = found.find(name);
    const bool saved = own != found.end();
    if (saved) {
      EXPECT_EQ(own->second.count, 1) << name;
    }
    ++outcomes[when + (saved ? ", its game saved" : ", its game not saved")];
    if (ClaimsLeft(dir) > 0) ++outcomes["claimed pending files left for the next save"];
    const int leftovers = RemoveLeftovers(dir);
    if (leftovers > 0) outcomes["files left beside the game's (deleted)"] += leftovers;
    EXPECT_FALSE(dir.Exists("DPERR.LOG")) << dir.Read("DPERR.LOG");
  }

  // The killed writers left no lock behind, and the next save takes in what is left.
  SaveOnce(dir, "Last Node");
  EXPECT_EQ(ClaimsLeft(dir), 0);
  EXPECT_FALSE(dir.Exists("ZQ-3.PND"));
  const std::map<std::string, Tally> found =
      TallyOf(ParseScoreFile(dir.Read("ZQ-3.SCO"), kAtLoadScoreFile), {});
  ExpectMonthKept(found, month);
  for (const auto& [pendingName, points] : owed) ExpectOnce(found, pendingName, points);
  for (const std::string& name : killed) {
    if (found.count(name) > 0) {
      EXPECT_EQ(found.at(name).count, 1) << name;
    }
  }
  ExpectOnce(found, "Last Node", 0);

  std::cout << rounds << " saves of the built game killed (a save takes about "
            << saveTime.count() / 1000 << " ms to the next question, " << writeTime.count()
            << " us from its claim to its rename):\n";
  for (const auto& [outcome, count] : outcomes)
    std::cout << "  " << outcome << ": " << count << "\n";
}

TEST(BuiltNodeFaults, EightNodesFinishingTogetherLoseNoGameAndCountNoneTwice) {
  constexpr int kNodes = 8;
  const int games = std::max(2, FaultRoundsOr(40) / 20);
  TempDir dir;
  InstallGame(dir, "DOOR.SYS", DoorSys{.port = "COM0:", .rate = "19200", .name = "Nobody"}.Text());
  const ScoreTable month = PlayersOfThisMonth(150);
  dir.Write("ZQ-3.SCO", ScoreFileText(month));

  std::vector<std::map<std::string, double>> points(kNodes);
  std::vector<std::vector<std::optional<int>>> statuses(kNodes);
  // Each game of every node is played up to its save; then all answer together.
  std::barrier together(kNodes);
  std::vector<std::thread> nodes;
  for (int n = 0; n < kNodes; ++n) {
    nodes.emplace_back([&, n] {
      for (int g = 0; g < games; ++g) {
        const std::string name = "Pilot " + std::to_string(n) + "-" + std::to_string(g);
        BuiltVisit visit(dir, "node" + std::to_string(n), name);
        const bool ready = visit.PlayToTheSave(true);
        together.arrive_and_wait();
        if (!ready) continue;
        visit.StartTheSave();
        if (visit.FinishTheVisit()) points[n][name] = visit.Points();
        statuses[n].push_back(visit.EndsWithin(20s));
      }
    });
  }
  for (std::thread& node : nodes) node.join();

  for (int n = 0; n < kNodes; ++n) {
    for (const std::optional<int>& status : statuses[n]) {
      EXPECT_EQ(status, std::optional<int>(0)) << "node " << n;
    }
    EXPECT_EQ(points[n].size(), static_cast<std::size_t>(games)) << "node " << n;
  }
  EXPECT_FALSE(dir.Exists("DPERR.LOG")) << dir.Read("DPERR.LOG");
  EXPECT_FALSE(dir.Exists("ZQ-3.PND"));
  const ScoreTable table = ParseScoreFile(dir.Read("ZQ-3.SCO"), kAtLoadScoreFile);
  const std::map<std::string, Tally> found = TallyOf(table, {});
  ExpectMonthKept(found, month);
  double flown = 0;
  for (const auto& node : points) {
    for (const auto& [name, scored] : node) {
      ExpectOnce(found, name, scored);
      flown += scored;
    }
  }
  EXPECT_EQ(table.rows.size(), month.rows.size() + kNodes * games);
  for (std::size_t i = 1; i < table.rows.size(); ++i) {
    EXPECT_GE(table.rows[i - 1].totalScore, table.rows[i].totalScore);
  }
  std::cout << kNodes << " nodes x " << games << " games of the built game, " << flown
            << " points flown\n";
}

// A node stopped inside its save, holding the score file's lock, while another finishes.
enum class Waiter {
  kResumed,     // the stopped node goes on after a second, within the other's wait
  kSigterm,     // the waiting node is sent SIGTERM during its wait
  kWaitsItOut,  // the waiting node waits the whole thirty seconds
};

struct StoppedHolder {
  const char* name;
  SaveStep stoppedAt;
  Waiter waiter;
};

void PrintTo(const StoppedHolder& c, std::ostream* out) {
  *out << c.name;
}

// The process holding a write lock on the file, or 0 when none does.
pid_t WriteLockHolder(const fs::path& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  struct flock probe {};
  probe.l_type = F_RDLCK;
  probe.l_whence = SEEK_SET;
  const bool asked = fd >= 0 && ::fcntl(fd, F_GETLK, &probe) == 0;
  ::close(fd);
  return asked && probe.l_type == F_WRLCK ? probe.l_pid : 0;
}

class StoppedHolderFaults : public testing::TestWithParam<StoppedHolder> {};

TEST_P(StoppedHolderFaults, TheOtherNodesGameIsNeitherLostNorCountedTwice) {
  const StoppedHolder& c = GetParam();
  TempDir dir;
  InstallGame(dir, "DOOR.SYS", DoorSys{.port = "COM0:", .rate = "19200", .name = "Nobody"}.Text());
  // A table large enough that the stop lands before the save is done with it.
  const ScoreTable month = PlayersOfThisMonth(20000);
  dir.Write("ZQ-3.SCO", ScoreFileText(month));
  PosixFiles(dir.Path()).Append(kPendingFileName, ScoreRowText({"Pending", 77, DateToday()}), 0);

  BuiltVisit waiter(dir, "node1", "Waiter");
  ASSERT_TRUE(waiter.PlayToTheSave(true));
  BuiltVisit holder(dir, "node2", "Holder");
  ASSERT_TRUE(holder.PlayToTheSave(false));
  {
    DirectoryWatch watch(dir.Path());
    holder.StartTheSave();
    ASSERT_TRUE(watch.WaitFor(c.stoppedAt, 10s)) << NameOf(c.stoppedAt);
    holder.Signal(SIGSTOP);
  }
  ASSERT_EQ(WriteLockHolder(dir.Path() / "ZQ-3.SCO"), holder.Pid())
      << "the stopped node does not hold the score file";

  const auto answered = Clock::now();
  waiter.StartTheSave();
  switch (c.waiter) {
    case Waiter::kResumed:
      std::this_thread::sleep_for(1s);
      holder.Signal(SIGCONT);
      ASSERT_TRUE(waiter.FinishTheVisit());
      EXPECT_EQ(waiter.EndsWithin(10s), std::optional<int>(0));
      EXPECT_GE(Clock::now() - answered, 1s) << "the save did not wait";
      EXPECT_FALSE(dir.Exists("DPERR.LOG")) << dir.Read("DPERR.LOG");
      break;
    case Waiter::kSigterm:
    case Waiter::kWaitsItOut:
      if (c.waiter == Waiter::kSigterm) {
        std::this_thread::sleep_for(500ms);
        waiter.Signal(SIGTERM);
        EXPECT_EQ(waiter.EndsWithin(3s), std::optional<int>(1));
        EXPECT_LT(Clock::now() - answered, 5s);
        // Told to stop, the game sends the caller nothing more, as after a hang-up.
      } else {
        // Thirty seconds of waiting, and room for a slow machine or an emulator beside it.
        EXPECT_EQ(waiter.EndsWithin(120s), std::optional<int>(1));
        EXPECT_GE(Clock::now() - answered, 29s) << "the save did not wait its thirty seconds";
        EXPECT_TRUE(waiter.Shows("Error  70 in line  41"));
      }
      // The error is logged as a lock held too long; the game waits beside the file.
      EXPECT_EQ(dir.Read("DPERR.LOG").rfind("Korvanth ERROR 70 at line 41 on ", 0), 0u)
          << dir.Read("DPERR.LOG");
      EXPECT_NE(dir.Read("ZQ-3.PND").find("\"Waiter\","), std::string::npos);
      holder.Signal(SIGCONT);
      break;
  }
  ASSERT_TRUE(holder.FinishTheVisit());
  EXPECT_EQ(holder.EndsWithin(10s), std::optional<int>(0));

  // Whatever each save took in: a load finds every game once, and so does the file after
  // the next save.
  for (const bool afterTheNextSave : {false, true}) {
    SCOPED_TRACE(afterTheNextSave ? "after the next save" : "before it");
    if (afterTheNextSave) SaveOnce(dir, "Next");
    const std::map<std::string, Tally> found = WhatALoadFinds(dir);
    ExpectOnce(found, "Waiter", waiter.Points());
    ExpectOnce(found, "Holder", 0);
    ExpectOnce(found, "Pending", 77);
    ExpectMonthKept(found, month);
  }
  EXPECT_FALSE(dir.Exists("ZQ-3.PND"));
  EXPECT_EQ(ClaimsLeft(dir), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StoppedHolderFaults,
    testing::Values(
        StoppedHolder{"StoppedBeforeClaimingWaiterResumed", SaveStep::kNewFile, Waiter::kResumed},
        StoppedHolder{"StoppedAfterClaimingWaiterResumed", SaveStep::kClaimed, Waiter::kResumed},
        StoppedHolder{"StoppedBeforeClaimingWaiterSigterm", SaveStep::kNewFile, Waiter::kSigterm},
        StoppedHolder{"StoppedAfterClaimingWaiterSigterm", SaveStep::kClaimed, Waiter::kSigterm},
        StoppedHolder{"StoppedBeforeClaimingWaiterWaitsItOut", SaveStep::kNewFile,
                      Waiter::kWaitsItOut}),
    [](const testing::TestParamInfo<StoppedHolder>& row) { return std::string(row.param.name); });

}  // namespace
}  // namespace zq::test
