// The game as the BBS's user meets it, run as a plain user: a game directory the sysop
// forgot to give that user ends the visit before the title page, and `ZQ-3 --check` says
// so beforehand, changing nothing.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>

#include "tests/support/game_process.h"
#include "tests/support/line_descriptors.h"
#include "tests/support/plain_user.h"
#include "tests/support/pty_caller.h"

namespace zq::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The game's directory as the sysop's steps leave it as root: the files, a node's
// directory for the drop file the BBS will write, the bulletins beside the game.
void InstallAsRoot(const TempDir& dir) {
  dir.Write("ZQ-3.CFG", ConfigFile{.dropPath = "NODE1\\DOOR.SYS"}.Text());
  InstallShippedFiles(dir);
  fs::create_directory(dir.Path() / "node1");
  ASSERT_EQ(::chmod(dir.Path().c_str(), 0755), 0);
}

// Every name below `top` with its owner, group, mode and contents (a link's target);
// stderr.txt, which the test makes for the program, left out.
std::map<std::string, std::string> Listing(const fs::path& top) {
  std::map<std::string, std::string> listing;
  for (const auto& entry : fs::recursive_directory_iterator(top)) {
    const std::string name = fs::relative(entry.path(), top).string();
    if (name == "stderr.txt") continue;
    struct stat info {};
    EXPECT_EQ(::lstat(entry.path().c_str(), &info), 0);
    std::string what = std::to_string(info.st_uid) + ":" + std::to_string(info.st_gid) + " " +
                       std::to_string(info.st_mode) + " ";
    if (S_ISLNK(info.st_mode)) {
      what += fs::read_symlink(entry.path()).string();
    } else if (S_ISREG(info.st_mode)) {
      std::ifstream in(entry.path(), std::ios::binary);
      what += std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    listing[name] = what;
  }
  return listing;
}

// `ZQ-3 --check` as the user, its standard output kept beside the game's directory.
struct CheckRun {
  int status = -1;
  std::string output;
};
CheckRun CheckAs(const PlainUser& user, const TempDir& dir, const TempDir& outside,
                 const std::vector<std::string>& arguments) {
  const std::string outputPath = (outside.Path() / "check.txt").string();
  GameProcess check(dir, arguments, [&] {
    const int output = ::open(outputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ::dup2(output, STDOUT_FILENO);
    if (!Become(user)) ::_exit(122);
  });
  CheckRun run;
  run.status = check.EndsWithin(20s).value_or(-1);
  run.output = outside.Read("check.txt");
  return run;
}

TEST(PlainUser, AGameDirectoryLeftToRootEndsTheVisitBeforeTheTitlePage) {
  ZQ_REQUIRE_PLAIN_USER(user);
  TempDir dir;
  InstallAsRoot(dir);
  dir.Write("node1/DOOR.SYS", DoorSys{.name = "Joe Caller"}.Text());
  const std::string game = fs::canonical(dir.Path()).string();
  // The caller on one pseudo-terminal as standard input and output, as a BBS gives it.
  const auto visit = [&](Pty& pty) {
    return std::make_unique<GameProcess>(dir, std::vector<std::string>{"--stdio", "ZQ-3.CFG"}, [&] {
      ::dup2(pty.slave.Get(), STDIN_FILENO);
      ::dup2(pty.slave.Get(), STDOUT_FILENO);
      if (!Become(user)) ::_exit(122);
    });
  };
  {
    Pty pty;
    const auto process = visit(pty);
    pty.slave.Reset();
    CallerEnd caller(std::move(pty.master));
    ASSERT_TRUE(caller.WaitFor("Closing Door and Returning to your BBS")) << caller.received;
    EXPECT_EQ(process->EndsWithin(10s), 1);
    const std::string text = WithoutSequences(caller.received);
    EXPECT_EQ(text.find("KORVANTH"), std::string::npos) << text;
    EXPECT_NE(text.find("Permission denied\r\nPlease notify SYSOP: Pgm failure in Korvanth\r\n"
                        "Error  70 in line  40\r\n"),
              std::string::npos)
        << text;
    // Nor can the sysop's view be offered for watching there: both are said.
    EXPECT_EQ(process->Errors(), "ZQ-3: the sysop's view is not offered for watching: " + game +
                                     "/watch cannot be made: Permission denied.\n"
                                     "ZQ-3: error 70 (permission denied) at line 40, "
                                     "loading the score file: the game directory " +
                                     game + " is not writable for user " + user.name +
                                     "; DPERR.LOG could not be written\n");
  }
  // The `chown` done: the same caller meets the title page.
  GiveTree(dir.Path(), user.uid, user.gid);
  {
    Pty pty;
    const auto process = visit(pty);
    pty.slave.Reset();
    CallerEnd caller(std::move(pty.master));
    EXPECT_TRUE(caller.WaitFor("KORVANTH")) << WithoutSequences(caller.received);
  }
}

TEST(PlainUser, CheckSaysWhatTheFirstCallerWouldMeetAndChangesNothing) {
  ZQ_REQUIRE_PLAIN_USER(user);
  TempDir dir;
  TempDir outside;
  InstallAsRoot(dir);
  ASSERT_EQ(::chmod(outside.Path().c_str(), 0755), 0);
  const std::string game = fs::canonical(dir.Path()).string();
  const std::string log = (outside.Path() / "visits.log").string();
  const std::string header = "ZQ-3 --check, as user " + user.name + " in " + game + ":\n";
  const std::string dropNote =
      "ok      the configuration file ZQ-3.CFG can be read\n"
      "ok      the drop file's directory " +
      game +
      "/node1 can be read\n"
      "note    the drop file NODE1\\DOOR.SYS is not there yet: the BBS writes it for each call\n"
      "ok      the score file ZQ-3.SCO can be read (0 rows)\n";
  const auto before = Listing(dir.Path());

  // As root left it: nothing can be saved, nor any failure logged; the visit log, in a
  // directory of root's, cannot be written.
  const CheckRun refused = CheckAs(user, dir, outside, {"--check", "--log", log, "ZQ-3.CFG"});
  const std::string notWritable = " directory " + game + " is not writable for user " + user.name;
  EXPECT_EQ(refused.status, 1);
  EXPECT_EQ(refused.output,
            header + dropNote + "FAILED  the game" + notWritable + "\nFAILED  the game" +
                notWritable +
                "\n"
                "ok      the instructions ZQ-3.TXT can be read\n"
                "FAILED  the colour bulletin's" +
                notWritable + "\nFAILED  the plain bulletin's" + notWritable +
                "\nFAILED  the error log's" + notWritable + "\nFAILED  the visit log's directory " +
                fs::canonical(outside.Path()).string() + " is not writable for user " + user.name +
                "\n"
                "A caller's game could not be played or kept: see FAILED above.\n");
  EXPECT_EQ(Listing(dir.Path()), before);

  // The `chown` done, and the visit log the user's: a caller can play.
  GiveTree(dir.Path(), user.uid, user.gid);
  outside.Write("visits.log", "");
  ASSERT_EQ(::chown(log.c_str(), user.uid, user.gid), 0);
  const auto given = Listing(dir.Path());
  const CheckRun passed = CheckAs(user, dir, outside, {"--check", "--log", log, "ZQ-3.CFG"});
  EXPECT_EQ(passed.status, 0);
  EXPECT_EQ(passed.output, header + dropNote +
                               "ok      the score file ZQ-3.SCO can be replaced\n"
                               "ok      the pending file ZQ-3.PND can be written\n"
                               "ok      the instructions ZQ-3.TXT can be read\n"
                               "ok      the colour bulletin ZQ3.SCR can be replaced\n"
                               "ok      the plain bulletin ZQ3.BBS can be replaced\n"
                               "ok      the error log DPERR.LOG can be written\n"
                               "ok      the visit log " +
                               log +
                               " can be written\n"
                               "A caller can play, and the game is kept.\n");
  EXPECT_EQ(Listing(dir.Path()), given);
  EXPECT_EQ(outside.Read("visits.log"), "");
}

}  // namespace
}  // namespace zq::test
