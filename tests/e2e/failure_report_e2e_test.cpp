// An end through the error trap leaves one line on standard error: what failed, where, with
// which file, and where DPERR.LOG is.
#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <string>
#include <vector>

#include "tests/support/game_process.h"

namespace zq::test {
namespace {

using namespace std::chrono_literals;

TEST(FailureReport, EachFailedStartSaysWhatFailedOnStandardError) {
  struct Case {
    const char* what;
    std::vector<std::string> arguments;
    std::string config;  // ZQ-3.CFG; empty: none
    std::string line;    // after "ZQ-3: "
  } const cases[] = {
      {"no argument",
       {},
       "",
       "error 64 (bad file name) at line 10, reading the configuration file: no configuration "
       "file was named"},
      {"a configuration file that is not there",
       {"ZQ-3.CFG"},
       "",
       "error 53 (file not found) at line 10, reading the configuration file: ZQ-3.CFG"},
      {"a configuration file too short",
       {"zq-3.cfg"},
       "2\r\nBBS\r\n",
       "error 62 (the file ends too early) at line 10, reading the configuration file: "
       "ZQ-3.CFG"},
      {"a drop file that is not there",
       {"ZQ-3.CFG"},
       ConfigFile{.bbsName = "BBS", .dropPath = "NODE7\\DOOR.SYS", .bulletins = {"A.SCR", "A.BBS"}}
           .Text(),
       "error 53 (file not found) at line 20, reading the drop file: NODE7\\DOOR.SYS"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    if (!c.config.empty()) dir.Write("ZQ-3.CFG", c.config);
    GameProcess game(dir, c.arguments);
    ASSERT_EQ(game.EndsWithin(10s), 1);
    EXPECT_EQ(game.Errors(),
              "ZQ-3: " + c.line + "; logged in " + (dir.Path() / "DPERR.LOG").string() + "\n");
    EXPECT_TRUE(dir.Exists("DPERR.LOG"));
  }
}

TEST(FailureReport, AnErrorLogThatCannotBeWrittenIsSaid) {
  TempDir dir;
  // DPERR.LOG cannot be appended to where a directory has its name.
  std::filesystem::create_directory(dir.Path() / "DPERR.LOG");
  GameProcess game(dir, {"ZQ-3.CFG"});
  ASSERT_EQ(game.EndsWithin(10s), 1);
  EXPECT_EQ(game.Errors(),
            "ZQ-3: error 53 (file not found) at line 10, reading the configuration file: "
            "ZQ-3.CFG; DPERR.LOG could not be written\n");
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
