// binkd's outbound as the league uses it: busy flags (taken over only from a process that
// is gone, atomically), one waiting league file per node in place of the one before, and
// the lines of other programs kept; and the league's own file calls.
#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

#include "league/busy_flag.h"
#include "league/failure.h"
#include "league/league_files.h"
#include "league/leftovers.h"
#include "league/outbound.h"
#include "tests/support/fakes.h"
#include "tests/support/file_bytes.h"
#include "tests/support/plain_user.h"

namespace zq::league {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

using zq::test::ReadFile;
using zq::test::WriteFile;

// The PID of a process that has ended and been reaped: no process has it now (the
// kernel hands PIDs out in turn, so it is not reused within a test).
pid_t DeadPid() {
  const pid_t pid = ::fork();
  if (pid == 0) ::_exit(0);
  ::waitpid(pid, nullptr, 0);
  return pid;
}

const FtnAddress kHub{2, 250, 1, 0};

TEST(LeagueOutboundTest, ANewerFileReplacesTheOneWaitingAndOtherLinesStay) {
  test::TempDir dir;
  const fs::path out = dir.Path();
  Outbound outbound(out, 2);
  // What the echomail tosser and binkd left in the hub's list: a file of another
  // program, a league file binkd has sent (~), a comment-like line, a league-looking
  // file in another directory.
  const std::string others = "^" + (out / "0a1b2c3d.pkt").string() + "\r\n~" +
                             (out / "11111111.zql").string() + "\n#/srv/files/nodelist.zip\n" +
                             "-/srv/files/keep.txt\n^/elsewhere/22222222.zql\n";
  WriteFile(out / "00fa0001.flo", others);
  const auto first = outbound.Attach(kHub, "0badcafe", "packet");
  ASSERT_TRUE(first);
  EXPECT_EQ(*first, out / "0badcafe.zql");
  EXPECT_EQ(ReadFile(out / "00fa0001.flo"), others + "^" + first->string() + "\n");
  // The same bytes again: nothing changes.
  EXPECT_EQ(outbound.Attach(kHub, "0badcafe", "packet"), first);
  EXPECT_EQ(ReadFile(out / "00fa0001.flo"), others + "^" + first->string() + "\n");

  // Newer bytes, even under the same stem, take the place of the waiting file.
  const auto second = outbound.Attach(kHub, "0badcafe", "newer packet");
  ASSERT_TRUE(second);
  EXPECT_NE(*second, *first);
  EXPECT_EQ(ReadFile(*second), "newer packet");
  EXPECT_FALSE(fs::exists(*first));
  EXPECT_EQ(ReadFile(out / "00fa0001.flo"), others + "^" + second->string() + "\n");
  EXPECT_FALSE(fs::exists(out / "00fa0001.bsy"));

  // A point in its .pnt directory, a node of another zone in that zone's outbound; a
  // linked source is the same file on the disk.
  WriteFile(out / "table.src", "t");
  const auto point = outbound.Attach({2, 250, 20, 5}, "00000001", "t", out / "table.src");
  ASSERT_TRUE(point);
  EXPECT_EQ(point->parent_path(), out / "00fa0014.pnt");
  EXPECT_TRUE(fs::equivalent(*point, out / "table.src"));
  EXPECT_TRUE(fs::exists(out / "00fa0014.pnt" / "00000005.flo"));
  ASSERT_TRUE(outbound.Attach({3, 1, 2, 0}, "00000002", "z"));
  EXPECT_TRUE(fs::exists(fs::path(out.string() + ".003") / "00010002.flo"));
  fs::remove_all(out.string() + ".003");
}

TEST(LeagueOutboundTest, ABusyFlagIsTakenOverOnlyFromAProcessThatIsGone) {
  test::TempDir dir;
  const fs::path flag = dir.Path() / "00fa0001.bsy";
  // A flag's age: its time set back by `seconds`, or to 1970 (before any boot) for -1.
  const auto age = [&](const fs::path& path, long seconds) {
    const time_t when = seconds < 0 ? 1 : ::time(nullptr) - seconds;
    const timespec times[2] = {{when, 0}, {when, 0}};
    ::utimensat(AT_FDCWD, path.c_str(), times, 0);
  };
  const struct {
    const char* what;
    std::string content;
    long age;  // seconds; -1: from before the boot
    bool taken;
  } cases[] = {
      {"a dead process's PID", std::to_string(DeadPid()) + "\n", 0, true},
      {"a dead PID with blanks, as some mailers write it", " " + std::to_string(DeadPid()), 0,
       true},
      {"this process (a live mailer)", std::to_string(::getpid()) + "\n", 0, false},
      {"a live PID of a minute and a half ago", std::to_string(::getpid()) + "\n", 90, false},
      {"PID 1 (alive, of root)", "1\n", 0, false},
      {"no PID yet (a mailer between its create and its write)", "", 5, false},
      {"no PID for two minutes (its maker died before writing it)", "", 120, true},
      {"a live PID, but from before the boot", std::to_string(::getpid()) + "\n", -1, true},
  };
  for (const auto& c : cases) {
    WriteFile(flag, c.content);
    if (c.age != 0) age(flag, c.age);
    {
      const auto busy = BusyFlag::Take(flag);
      EXPECT_EQ(busy.has_value(), c.taken) << c.what;
      EXPECT_EQ(ReadFile(flag), c.taken ? std::to_string(::getpid()) + "\n" : c.content) << c.what;
    }
    // Ours goes when we are done; another's stays.
    EXPECT_EQ(fs::exists(flag), !c.taken) << c.what;
    fs::remove(flag);
  }
  // A .csy beside is never touched, and a held flag leaves the .flo as it was.
  WriteFile(dir.Path() / "00fa0001.csy", "1\n");
  WriteFile(flag, "1\n");
  Outbound outbound(dir.Path(), 2);
  EXPECT_FALSE(outbound.Attach(kHub, "12345678", "late"));
  EXPECT_FALSE(fs::exists(dir.Path() / "12345678.zql"));
  EXPECT_FALSE(fs::exists(dir.Path() / "00fa0001.flo"));
  EXPECT_EQ(ReadFile(dir.Path() / "00fa0001.csy"), "1\n");
  // Our flag replaced by another process's meanwhile stays when ours would go.
  fs::remove(flag);
  {
    const auto busy = BusyFlag::Take(flag);
    ASSERT_TRUE(busy);
    fs::remove(flag);
    WriteFile(flag, "1\n");
  }
  EXPECT_EQ(ReadFile(flag), "1\n");
}

TEST(LeagueOutboundTest, TwoProcessesThatFindOneDeadFlagNeverBothHoldIt) {
  test::TempDir dir;
  const fs::path flag = dir.Path() / "00fa0001.bsy";
  const fs::path holder = dir.Path() / "holder";
  constexpr int kRounds = 30;
  constexpr int kProcesses = 4;
  for (int round = 0; round < kRounds; ++round) {
    WriteFile(flag, std::to_string(DeadPid()) + "\n");
    std::vector<pid_t> children;
    for (int i = 0; i < kProcesses; ++i) {
      const pid_t pid = ::fork();
      if (pid == 0) {
        // Each holder marks its time with a file of its own name: a second holder at
        // once finds the mark there.
        int status = 0;
        {
          const auto busy = BusyFlag::Take(flag);
          if (busy) {
            const int mark = ::open(holder.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
            if (mark < 0) status = 1;
            ::usleep(20000);
            if (mark >= 0) ::unlink(holder.c_str());
          }
        }
        ::_exit(status);
      }
      children.push_back(pid);
    }
    for (const pid_t pid : children) {
      int status = 0;
      ::waitpid(pid, &status, 0);
      ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "round " << round;
    }
    EXPECT_FALSE(fs::exists(flag)) << "round " << round;
    std::size_t left = 0;
    for (const auto& entry : fs::directory_iterator(dir.Path())) left += entry.is_regular_file();
    EXPECT_EQ(left, 0u) << "nothing left behind, round " << round;
  }
}

TEST(LeagueOutboundTest, WhatAKilledRunLeftGoesOnceItIsOld) {
  test::TempDir dir;
  const auto make = [&](const std::string& name, bool old) {
    WriteFile(dir.Path() / name, "x");
    if (!old) return;
    const time_t when = ::time(nullptr) - 20 * 60;
    const timespec times[2] = {{when, 0}, {when, 0}};
    ::utimensat(AT_FDCWD, (dir.Path() / name).c_str(), times, 0);
  };
  const std::string dead = std::to_string(DeadPid());
  const std::string live = std::to_string(::getpid());
  const struct {
    std::string name;
    bool old;
    bool goes;
  } cases[] = {
      {"league.store.zq0123abcd.tmp", true, true},
      {"00fa0001.flo.zq0123abcd.tmp", false, false},  // another zqleague's, being written
      {"00fa0001.bsy." + dead + ".new", true, true},
      {"00fa0002.bsy." + live + ".new", true, false},  // its maker lives
      {"00fa0001.bsy.0123456789ab.dead", true, true},
      {"zqleague-table0123abcd", true, true},
      {"notes.tmp", true, false},
      {"notes.zqwxyz.tmp", true, false},
      {"00fa0001.flo", true, false},
      {"0a1b2c3d.zql", true, false},
  };
  std::size_t going = 0;
  for (const auto& c : cases) {
    make(c.name, c.old);
    going += c.goes;
  }
  EXPECT_EQ(SweepLeftovers(dir.Path(), std::chrono::minutes(10)), going);
  for (const auto& c : cases) EXPECT_EQ(fs::exists(dir.Path() / c.name), !c.goes) << c.name;
}

TEST(LeagueFilesTest, OnlyRegularFilesAreOpenedAndNoneBlocks) {
  test::TempDir dir;
  const fs::path fifo = dir.Path() / "fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  fs::create_directories(dir.Path() / "directory");
  for (const fs::path& path : {fifo, dir.Path() / "directory", fs::path("/dev/null")}) {
    EXPECT_THROW(ReadFileBytes(path, 100), LeagueFailure) << path;
    EXPECT_THROW(AppendToFile(path, "x"), LeagueFailure) << path;
    EXPECT_THROW(ReplaceFile(path, "x"), LeagueFailure) << path;
  }
  // A bulletin kept elsewhere behind a symbolic link: the link stays, its file is new.
  WriteFile(dir.Path() / "elsewhere" / "league.txt", "old");
  fs::create_symlink(dir.Path() / "elsewhere" / "league.txt", dir.Path() / "league.txt");
  ReplaceFile(dir.Path() / "league.txt", "new");
  EXPECT_TRUE(fs::is_symlink(dir.Path() / "league.txt"));
  EXPECT_EQ(ReadFile(dir.Path() / "elsewhere" / "league.txt"), "new");
  WriteFile(dir.Path() / "big", std::string(101, 'b'));
  EXPECT_THROW(ReadFileBytes(dir.Path() / "big", 100), LeagueFailure);
  EXPECT_EQ(ReadFileBytes(dir.Path() / "big", 101), std::string(101, 'b'));
}

TEST(LeagueFilesTest, AReplacedFileKeepsItsModeOwnerAndGroup) {
  if (::geteuid() != 0) GTEST_SKIP() << "giving a file to another user takes root";
  test::TempDir dir;
  const fs::path file = dir.Path() / "league.store";
  WriteFile(file, "old");
  ASSERT_EQ(::chown(file.c_str(), 65534, 65534), 0);
  ASSERT_EQ(::chmod(file.c_str(), 0640), 0);
  const mode_t mask = ::umask(077);
  ReplaceFile(file, "new");
  struct stat info {};
  ASSERT_EQ(::stat(file.c_str(), &info), 0);
  EXPECT_EQ(ReadFile(file), "new");
  EXPECT_EQ(info.st_mode & 07777, 0640u);
  EXPECT_EQ(info.st_uid, 65534u);
  EXPECT_EQ(info.st_gid, 65534u);

  // A new file in a shared set-group-ID directory: the directory's group (the kernel's
  // doing) and group-writable, whatever the umask; elsewhere readable by all.
  const fs::path shared = dir.Path() / "shared";
  fs::create_directories(shared);
  ASSERT_EQ(::chown(shared.c_str(), 0, 65534), 0);
  ASSERT_EQ(::chmod(shared.c_str(), 02775), 0);
  ReplaceFile(shared / "league.txt", "bulletin");
  AppendToFile(shared / "zqleague.log", "line\n");
  ReplaceFile(dir.Path() / "plain.txt", "bulletin");
  ::umask(mask);
  for (const auto& [path, mode] :
       {std::pair{shared / "league.txt", 0664u}, std::pair{shared / "zqleague.log", 0664u},
        std::pair{dir.Path() / "plain.txt", 0644u}}) {
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, mode) << path;
  }
  ASSERT_EQ(::stat((shared / "league.txt").c_str(), &info), 0);
  EXPECT_EQ(info.st_gid, 65534u);
}

TEST(LeagueFilesTest, APlainUserKeepsTheGroupOfTheFileItReplaces) {
  if (::geteuid() != 0) GTEST_SKIP() << "becoming other users takes root";
  test::TempDir dir;
  ASSERT_EQ(::chmod(dir.Path().c_str(), 0755), 0);
  const struct {
    const char* what;
    mode_t directoryMode;
    gid_t directoryGroup;
    test::PlainUser user;
    gid_t fileGroup;
  } cases[] = {
      // The kernel gives the new file the directory's group; the old file's is the user's own.
      {"a set-group-ID directory of another group", 02777, test::kBbsUser.gid, test::kOtherUser,
       test::kOtherUser.gid},
      {"a group the user is in besides its own", 0777, 0, test::kSecondBbsUser, test::kBbsUser.gid},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path directory = dir.Path() / c.what;
    fs::create_directories(directory);
    ASSERT_EQ(::chown(directory.c_str(), 0, c.directoryGroup), 0);
    ASSERT_EQ(::chmod(directory.c_str(), c.directoryMode), 0);
    const fs::path file = directory / "league.txt";
    WriteFile(file, "old");
    ASSERT_EQ(::chown(file.c_str(), c.user.uid, c.fileGroup), 0);
    ASSERT_EQ(::chmod(file.c_str(), 0640), 0);
    EXPECT_TRUE(test::AsPlainUser(c.user, [&] { EXPECT_NO_THROW(ReplaceFile(file, "new")); }));
    struct stat info {};
    ASSERT_EQ(::stat(file.c_str(), &info), 0);
    EXPECT_EQ(ReadFile(file), "new");
    EXPECT_EQ(info.st_uid, c.user.uid);
    EXPECT_EQ(info.st_gid, c.fileGroup);
    EXPECT_EQ(info.st_mode & 07777, 0640u);
  }
}

}  // namespace
}  // namespace zq::league
