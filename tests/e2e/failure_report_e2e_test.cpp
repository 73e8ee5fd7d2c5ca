// An end through the error trap leaves one line on standard error: what failed, where, with
// which file, and where DPERR.LOG is.
#include <gtest/gtest.h>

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

}  // namespace
}  // namespace zq::test
