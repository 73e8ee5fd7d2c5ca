// An end through the error trap leaves one line on standard error: what failed, where, with
// which file (by its absolute path as this system spells it), and where DPERR.LOG is.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "tests/support/game_process.h"
#include "tests/support/lock_holder.h"

namespace zq::test {
namespace {

using namespace std::chrono_literals;

TEST(FailureReport, EachFailedStartSaysWhatFailedOnStandardError) {
  struct Case {
    const char* what;
    std::vector<std::string> arguments;
    std::string config;  // ZQ-3.CFG; empty: none
    std::string line;    // after "ZQ-3: "; DIR stands for the game's directory
  } const cases[] = {
      {"no argument",
       {},
       "",
       "error 64 (bad file name) at line 10, reading the configuration file: no configuration "
       "file was named"},
      {"a configuration file that is not there",
       {"ZQ-3.CFG"},
       "",
       "error 53 (file not found) at line 10, reading the configuration file: DIR/ZQ-3.CFG"},
      {"a configuration file too short",
       {"zq-3.cfg"},
       "2\r\nBBS\r\n",
       "error 62 (the file ends too early) at line 10, reading the configuration file: "
       "DIR/ZQ-3.CFG"},
      {"a drop file that is not there",
       {"ZQ-3.CFG"},
       ConfigFile{.bbsName = "BBS", .dropPath = "NODE7\\DOOR.SYS", .bulletins = {"A.SCR", "A.BBS"}}
           .Text(),
       "error 53 (file not found) at line 20, reading the drop file: DIR/NODE7/DOOR.SYS"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    if (!c.config.empty()) dir.Write("ZQ-3.CFG", c.config);
    GameProcess game(dir, c.arguments);
    ASSERT_EQ(game.EndsWithin(10s), 1);
    const std::string path = dir.Path().string();
    EXPECT_EQ(game.Errors(), "ZQ-3: " + std::regex_replace(c.line, std::regex("DIR"), path) +
                                 "; logged in " + path + "/DPERR.LOG\n");
    EXPECT_TRUE(dir.Exists("DPERR.LOG"));
  }
}

// Error 70 says which it was, and error 64 for a directory says so. The caller presses
// Enter at the title, so that the score file is loaded.
TEST(FailureReport, AFileInTheWaySaysWhatStoodThere) {
  struct Case {
    const char* what;
    std::string line;  // after "ZQ-3: "
  } const cases[] = {
      {"a drop file that is a directory",
       "error 64 (a directory) at line 20, reading the drop file: DIR/node7/DOOR.SYS"},
      // The start-up finds it before the load, as one that a save could not replace.
      {"a score file that this user may not read",
       "error 70 (permission denied) at line 40, loading the score file: the file "
       "DIR/ZQ-3.SCO is not writable for user nobody"},
      {"a score file locked by another program",
       "error 70 (locked by another program) at line 40, loading the score file: DIR/ZQ-3.SCO"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    const std::string path = dir.Path().string();
    std::filesystem::create_directory(dir.Path() / "node7");
    InstallGame(dir, "node7/DOOR.SYS", DoorSys{}.Text());
    dir.Write("keys", "\r");
    std::optional<LockHolder> holder;
    const bool plainUser = c.line.find("permission") != std::string::npos;
    if (c.line.find("directory") != std::string::npos) {
      std::filesystem::remove(dir.Path() / "node7" / "DOOR.SYS");
      std::filesystem::create_directory(dir.Path() / "node7" / "DOOR.SYS");
    } else if (plainUser) {
      // The directory open to all, the score file to nobody but its owner.
      std::filesystem::permissions(dir.Path(), std::filesystem::perms::all);
      std::filesystem::permissions(dir.Path() / "ZQ-3.SCO", std::filesystem::perms::none);
    } else {
      holder.emplace(dir.Path() / "ZQ-3.SCO", F_WRLCK);
    }
    GameProcess game(dir, {"--stdio", "--linger=0", "ZQ-3.CFG"}, [&] {
      const int keys = ::open("keys", O_RDONLY);
      ::dup2(keys, STDIN_FILENO);
      // As root, the plain user nobody, to whom the mode applies.
      if (plainUser && ::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) {
        ::_exit(122);
      }
    });
    ASSERT_EQ(game.EndsWithin(20s), 1);
    const std::string errors = game.Errors();
    const std::string want = "ZQ-3: " + std::regex_replace(c.line, std::regex("DIR"), path);
    EXPECT_EQ(errors.substr(0, want.size()), want) << errors;
  }
}

TEST(FailureReport, AnErrorLogThatCannotBeWrittenIsSaid) {
  TempDir dir;
  // DPERR.LOG cannot be appended to where a directory has its name.
  std::filesystem::create_directory(dir.Path() / "DPERR.LOG");
  GameProcess game(dir, {"ZQ-3.CFG"});
  ASSERT_EQ(game.EndsWithin(10s), 1);
  EXPECT_EQ(game.Errors(),
            "ZQ-3: error 53 (file not found) at line 10, reading the configuration file: " +
                (dir.Path() / "ZQ-3.CFG").string() + "; DPERR.LOG could not be written\n");
}

TEST(VisitLog, EachVisitAppendsOneLine) {
  TempDir dir;
  const std::string log = (dir.Path() / "visits.log").string();
  {
    // Nothing to read yet: the visit ends through the error trap.
    GameProcess game(dir, {"--log", log, "ZQ-3.CFG"});
    ASSERT_EQ(game.EndsWithin(10s), 1);
  }
  InstallGame(dir, "DOOR.SYS",
              DoorSys{.port = "COM1:", .rate = "19200", .name = "Joe Caller"}.Text());
  {
    // The caller on standard input, which ends at once: the carrier is gone.
    GameProcess game(dir, {"--stdio", "--log=" + log, "ZQ-3.CFG"});
    ASSERT_EQ(game.EndsWithin(10s), 0);
  }
  const std::string lines = dir.Read("visits.log");
  const std::regex expected(
      "[0-9]{2}-[0-9]{2}-[0-9]{4} [0-9]{2}:[0-9]{2}:[0-9]{2} node=- caller=\"\" points=0 "
      "end=error 53\n"
      "[0-9]{2}-[0-9]{2}-[0-9]{4} [0-9]{2}:[0-9]{2}:[0-9]{2} node=" +
      dir.Path().string() + " caller=\"Joe Caller\" points=0 end=carrier lost\n");
  EXPECT_TRUE(std::regex_match(lines, expected)) << lines;
}

TEST(VisitLog, ANameThatLeadsToOneOfTheGamesFilesIsRefusedBeforeTheVisit) {
  struct Case {
    const char* what;
    std::vector<std::string> arguments;
    std::string named;  // the game's file named in the refusal
  } const cases[] = {
      {"the score file", {"--log", "ZQ-3.SCO", "ZQ-3.CFG"}, "ZQ-3.SCO"},
      {"the score file in small letters", {"--log=zq-3.sco", "zq-3.cfg"}, "ZQ-3.SCO"},
      {"the score file by another path", {"--log", "node/../ZQ-3.SCO", "ZQ-3.CFG"}, "ZQ-3.SCO"},
      {"the score file through a link", {"--log", "scores.link", "ZQ-3.CFG"}, "ZQ-3.SCO"},
      {"the pending file, not there yet", {"--log", "zq-3.pnd", "ZQ-3.CFG"}, "ZQ-3.PND"},
      {"the error log", {"--log", "dperr.log", "LOCAL"}, "DPERR.LOG"},
      {"the configuration file named", {"--log", "other.cfg", "OTHER.CFG"}, "OTHER.CFG"},
      {"the drop file the configuration file names",
       {"--log", "node/door.sys", "ZQ-3.CFG"},
       "NODE\\DOOR.SYS"},
      {"the drop file given",
       {"--dropfile", "node/DOOR32.SYS", "--log", "node/Door32.Sys", "ZQ-3.CFG"},
       "node/DOOR32.SYS"},
      {"a bulletin", {"--log", "bulletins/zq3.bbs", "ZQ-3.CFG"}, "BULLETINS\\ZQ3.BBS"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    const std::string config = ConfigFile{
        .dropPath = "NODE\\DOOR.SYS",
        .bulletins = {"BULLETINS\\ZQ3.SCR", "BULLETINS\\ZQ3.BBS",
                      ""}}.Text();
    InstallShippedFiles(dir);
    dir.Write("ZQ-3.CFG", config);
    dir.Write("OTHER.CFG", config);
    std::filesystem::create_directory(dir.Path() / "node");
    std::filesystem::create_directory(dir.Path() / "bulletins");
    dir.Write("node/DOOR.SYS", DoorSys{}.Text());
    dir.Write("node/DOOR32.SYS", Door32Sys{}.Text());
    dir.Write("bulletins/ZQ3.BBS", "bulletin\r\n");
    std::filesystem::create_symlink("ZQ-3.SCO", dir.Path() / "scores.link");
    const std::string scores = dir.Read("ZQ-3.SCO");
    GameProcess game(dir, c.arguments);
    ASSERT_EQ(game.EndsWithin(10s), 2);
    const std::size_t at =
        std::find(c.arguments.begin(), c.arguments.end(), "--log") - c.arguments.begin();
    const std::string log =
        at < c.arguments.size() ? c.arguments[at + 1] : c.arguments[0].substr(6);
    EXPECT_EQ(game.Errors(), "ZQ-3: --log " + log + " leads to the game's own file " + c.named +
                                 "; the visit log needs a file of its own.\n");
    // Refused before anything was opened or written.
    EXPECT_EQ(dir.Read("ZQ-3.SCO"), scores);
    EXPECT_EQ(dir.Read("ZQ-3.CFG"), config);
    EXPECT_EQ(dir.Read("node/DOOR.SYS"), DoorSys{}.Text());
    EXPECT_EQ(dir.Read("bulletins/ZQ3.BBS"), "bulletin\r\n");
    EXPECT_FALSE(dir.Exists("DPERR.LOG"));
    EXPECT_FALSE(dir.Exists("ZQ-3.PND"));
  }
}

}  // namespace
}  // namespace zq::test
