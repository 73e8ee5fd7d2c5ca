// A write that fails part-way through the save or a bulletin: the files the game had not
// yet replaced stay whole as they were, the error trap reports the failure, a save that
// could not be written is kept pending, and the next visit goes on from what is on disk. The
// failure comes from a decorator of the file layer, from the process's file size limit, and from a
// real full disk (a small tmpfs in a mount namespace of the test's own, where the machine allows
// one).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "scores/player_record.h"
#include "scores/score_file.h"
#include "tests/support/failing_files.h"
#include "tests/support/game_node.h"

namespace zq::test {
namespace {

namespace fs = std::filesystem;

const std::string kOldColour = "colour bulletin of yesterday\r\n";
const std::string kOldPlain = "plain bulletin of yesterday\r\n";

ScoreTable MonthOfPlayers(int count) {
  ScoreTable table{"BEST", 9, {}};
  for (int i = 0; i < count; ++i) {
    table.rows.push_back({"Player " + std::to_string(i), 30000.0 - i * 10, "05-01-1992"});
  }
  return table;
}

// The game's directory with a month of players and yesterday's bulletins.
void Install(const TempDir& dir, int players) {
  WriteNodeSetup(dir);
  dir.Write("ZQ-3.SCO", ScoreFileText(MonthOfPlayers(players)));
  dir.Write("ZQ3.SCR", kOldColour);
  dir.Write("ZQ3.BBS", kOldPlain);
}

std::vector<std::string> Names(const TempDir& dir) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir.Path())) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

double TotalOf(const std::string& scores, const std::string& name) {
  const ScoreTable table = ParseScoreFile(scores, kAtLoadScoreFile);
  const int row = FindPlayerRow(table, name);
  return row == 0 ? -1 : table.rows[static_cast<std::size_t>(row - 1)].totalScore;
}

// Which write fails, where the trap says it failed, and which files were replaced first.
struct FailingWrite {
  int write;
  int location;
  bool scoresSaved;
  bool colourWritten;
};

void PrintTo(const FailingWrite& failing, std::ostream* out) {
  *out << "write " << failing.write << " fails";
}

class WriteFailureFaults : public testing::TestWithParam<FailingWrite> {};

TEST_P(WriteFailureFaults, TheFilesNotYetReplacedStayWholeAndTheTrapReportsIt) {
  const FailingWrite& failing = GetParam();
  TempDir dir;
  Install(dir, 20);
  const std::string oldScores = dir.Read("ZQ-3.SCO");

  PosixFiles posix(dir.Path());
  FailingFiles files(posix, failing.write);
  {
    GameNode node(dir.Path(), &files);
    ASSERT_TRUE(node.Load("Dana Caller"));
    const ScreenRun run = node.Finish(1000);
    EXPECT_FALSE(run.stopped);
    EXPECT_EQ(run.status, kExitErrorTrap);
    const std::string line = std::to_string(failing.location);
    EXPECT_NE(node.Sent().find("Error  61 in line  " + line + "\r\n"), std::string::npos)
        << node.Sent();
    EXPECT_EQ(dir.Read("DPERR.LOG"),
              "Korvanth ERROR 61 at line " + line + " on 05-14-1992 at 12:00:00\r\n");
  }
  // Nothing is written after the failure.
  const std::vector<std::string> order{"ZQ-3.SCO", "ZQ3.SCR", "ZQ3.BBS"};
  EXPECT_EQ(files.writes, std::vector<std::string>(order.begin(), order.begin() + failing.write));

  const std::string scores = dir.Read("ZQ-3.SCO");
  if (failing.scoresSaved) {
    EXPECT_EQ(TotalOf(scores, "Dana Caller"), 1000);
    EXPECT_FALSE(dir.Exists("ZQ-3.PND"));
  } else {
    EXPECT_EQ(scores, oldScores);
    // The game waits beside the score file for the next save.
    EXPECT_EQ(dir.Read("ZQ-3.PND"), "\"Dana Caller\",1000,\"05-14-1992\"\r\n");
  }
  const std::string colour = dir.Read("ZQ3.SCR");
  if (failing.colourWritten) {
    EXPECT_NE(colour.find("Dana Caller"), std::string::npos) << colour;
  } else {
    EXPECT_EQ(colour, kOldColour);
  }
  EXPECT_EQ(dir.Read("ZQ3.BBS"), kOldPlain);

  // The next visit, past the half-written file the failure left: the game stands, saved
  // or pending, so the caller is refused a second one today, and another caller's game
  // brings the score file and the bulletins up to date.
  fs::remove(dir.Path() / "DPERR.LOG");
  GameNode next(dir.Path());
  EXPECT_FALSE(next.Load("Dana Caller"));
  GameNode other(dir.Path());
  ASSERT_TRUE(other.Load("Eve Other"));
  EXPECT_TRUE(other.Finish(40).stopped);
  EXPECT_FALSE(dir.Exists("DPERR.LOG")) << dir.Read("DPERR.LOG");
  const std::string final = dir.Read("ZQ-3.SCO");
  EXPECT_EQ(TotalOf(final, "Dana Caller"), 1000);
  EXPECT_EQ(TotalOf(final, "Eve Other"), 40);
  EXPECT_EQ(ParseScoreFile(final, kAtLoadScoreFile).rows.size(), 22u);
  EXPECT_FALSE(dir.Exists("ZQ-3.PND"));
  EXPECT_NE(dir.Read("ZQ3.SCR").find("Dana Caller"), std::string::npos);
  EXPECT_NE(dir.Read("ZQ3.BBS").find("Dana Caller"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Writes, WriteFailureFaults,
                         testing::Values(FailingWrite{1, kAtSaveScoreFile, false, false},
                                         FailingWrite{2, kAtWriteColourBulletin, true, false},
                                         FailingWrite{3, kAtWritePlainBulletin, true, true}),
                         [](const testing::TestParamInfo<FailingWrite>& row) {
                           return "FailingWrite" + std::to_string(row.param.write);
                         });

// What a node's game did in a child process, as text for the test to compare.
std::string Report(const TempDir& dir, const std::string& oldScores, const ScreenRun& run) {
  std::string report = "status " + std::to_string(run.status) + "\n";
  report += "log " + (dir.Exists("DPERR.LOG") ? dir.Read("DPERR.LOG") : std::string("none\r\n"));
  report += dir.Read("ZQ-3.SCO") == oldScores ? "scores as they were\n" : "scores changed\n";
  report += dir.Read("ZQ3.SCR") == kOldColour ? "colour as it was\n" : "colour changed\n";
  report += dir.Read("ZQ3.BBS") == kOldPlain ? "plain as it was\n" : "plain changed\n";
  for (const std::string& name : Names(dir)) {
    // A pending file that a failed save claimed: named for a file that never stood.
    const bool claimed = name.rfind("ZQ-3.PND.", 0) == 0;
    report += (claimed ? "ZQ-3.PND claimed" : name) + "\n";
  }
  // What the next load and save find pending, claimed or not.
  PosixFiles files(dir.Path());
  const std::string pending = files.ReadWithPending("ZQ-3.SCO", "ZQ-3.PND", 0).pending;
  if (!pending.empty()) report += "pending " + pending;
  return report;
}

// Runs `body` in a child process and returns what it wrote to the pipe it is given.
std::string InChild(const std::function<std::string()>& body) {
  int pipeEnds[2];
  if (::pipe(pipeEnds) != 0) return "no pipe";
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(pipeEnds[0]);
    const std::string report = body();
    const ssize_t put = ::write(pipeEnds[1], report.data(), report.size());
    ::_exit(put == static_cast<ssize_t>(report.size()) ? 0 : 1);
  }
  ::close(pipeEnds[1]);
  std::string report;
  char buffer[4096];
  for (ssize_t got; (got = ::read(pipeEnds[0], buffer, sizeof buffer)) != 0;) {
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) break;
    report.append(buffer, static_cast<std::size_t>(got));
  }
  ::close(pipeEnds[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  return report;
}

const std::string kFilesAfter = "DOOR.SYS\nDPERR.LOG\nZQ-3.CFG\nZQ-3.SCO\nZQ3.BBS\nZQ3.SCR\n";

TEST(WriteFailureFaults, TheFileSizeLimitCutsTheSaveShort) {
  TempDir dir;
  Install(dir, 3000);
  const std::string oldScores = dir.Read("ZQ-3.SCO");
  const std::string report = InChild([&] {
    GameNode node(dir.Path());
    if (!node.Load("Dana Caller")) return std::string("not loaded");
    // Writes past half the score file's size fail (EFBIG) instead of ending the process.
    ::signal(SIGXFSZ, SIG_IGN);
    const rlim_t limit = oldScores.size() / 2;
    const rlimit half{limit, limit};
    if (::setrlimit(RLIMIT_FSIZE, &half) != 0) return std::string("no limit");
    return Report(dir, oldScores, node.Finish(1000));
  });
  // The result was written ahead, so it waits for the next save.
  EXPECT_EQ(report,
            "status 1\nlog Korvanth ERROR 75 at line 41 on 05-14-1992 at 12:00:00\r\n"
            "scores as they were\ncolour as it was\nplain as it was\n"
            "DOOR.SYS\nDPERR.LOG\nZQ-3.CFG\nZQ-3.PND claimed\nZQ-3.SCO\nZQ3.BBS\nZQ3.SCR\n"
            "pending \"Dana Caller\",1000,\"05-14-1992\"\r\n");
}

// A disk nearly full once the game's files are on it.
struct FullDisk {
  const char* name;
  // Whether the free room holds a new score file beside the old one.
  bool roomForTheSave;
  std::string expected;
};

void PrintTo(const FullDisk& disk, std::ostream* out) {
  *out << disk.name;
}

class FullDiskFaults : public testing::TestWithParam<FullDisk> {};

// Fills the file system holding `dir` until `free` bytes are left; false when it cannot.
bool FillUpTo(const TempDir& dir, long free) {
  const int fd = ::open((dir.Path() / "FILLER").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0) return false;
  const std::string block(64 * 1024, 'x');
  off_t size = 0;
  for (;;) {
    const ssize_t put = ::write(fd, block.data(), block.size());
    if (put <= 0) break;
    size += put;
  }
  const bool full = errno == ENOSPC && size > free && ::ftruncate(fd, size - free) == 0;
  ::close(fd);
  return full;
}

TEST_P(FullDiskFaults, TheSaveOrTheBulletinFailsAndTheOldFilesStay) {
  const FullDisk& disk = GetParam();
  TempDir dir;
  const std::string report = InChild([&] {
    // A mount namespace of this process alone, so the small disk is seen by nobody else.
    if (::unshare(CLONE_NEWNS) != 0 ||
        ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        ::mount("tmpfs", dir.Path().c_str(), "tmpfs", 0, "size=1m") != 0) {
      return std::string("skip: ") + std::strerror(errno);
    }
    Install(dir, 3000);
    const std::string oldScores = dir.Read("ZQ-3.SCO");
    GameNode node(dir.Path());
    if (!node.Load("Dana Caller")) return std::string("not loaded");
    const long pages = 16 * 1024;
    const long room = disk.roomForTheSave ? static_cast<long>(oldScores.size()) + pages : pages;
    if (!FillUpTo(dir, room)) return std::string("not filled");
    std::string found = Report(dir, oldScores, node.Finish(1000));
    // The filler is not the game's.
    const std::string filler = "FILLER\n";
    found.erase(found.find(filler), filler.size());
    return found;
  });
  if (report.rfind("skip: ", 0) == 0) {
    GTEST_SKIP() << "no tmpfs of the test's own can be mounted here (" << report.substr(6)
                 << "); the decorator and the file size limit stand in for a full disk";
  }
  EXPECT_EQ(report, disk.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Disk, FullDiskFaults,
    testing::Values(
        // Room for a few pages only: the save's new file cannot be written.
        // The game is kept pending: a line still fits.
        FullDisk{"FullAtTheSave", false,
                 "status 1\nlog Korvanth ERROR 61 at line 41 on 05-14-1992 at 12:00:00\r\n"
                 "scores as they were\ncolour as it was\nplain as it was\n"
                 "DOOR.SYS\nDPERR.LOG\nZQ-3.CFG\nZQ-3.PND claimed\nZQ-3.SCO\nZQ3.BBS\nZQ3.SCR\n"
                 "pending \"Dana Caller\",1000,\"05-14-1992\"\r\n"},
        // Room for the new score file beside the old one, not for the colour bulletin.
        FullDisk{"FullAtTheBulletin", true,
                 "status 1\nlog Korvanth ERROR 61 at line 44 on 05-14-1992 at 12:00:00\r\n"
                 "scores changed\ncolour as it was\nplain as it was\n" +
                     kFilesAfter}),
    [](const testing::TestParamInfo<FullDisk>& row) { return std::string(row.param.name); });

}  // namespace
}  // namespace zq::test
