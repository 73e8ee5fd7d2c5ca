// Drop files as the BBS programs of today write them, passed with --dropfile, and the
// caller on standard input and output: what start-up makes of them.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "game/game.h"
#include "tests/support/fakes.h"
#include "tests/support/screen_picture.h"
#include "tests/support/start_files.h"

namespace zq::test {
namespace {

Next CloseAtOnce(Game& game) {
  game.door.CloseDoor();
}

// Dana's DOOR.SYS, on a screen of 24 lines.
std::string DanasDoorSys(DoorSys drop) {
  drop.name = "Dana Caller";
  drop.screenLength = "24";
  return drop.Text();
}

struct Case {
  std::string name;
  std::string dropName;  // written and passed with --dropfile
  std::string drop;
  bool stdio;
  std::vector<int> openDescriptors;
  // What start-up made of it.
  std::vector<std::string> opens;
  bool localMode;
  std::string callerName;
  bool colour;
  long minutes;  // granted by the drop file
  std::string statusRate;
};

TEST(BbsDropFiles, DropFilesAsTodaysBbsProgramsWriteThem) {
  const Case cases[] = {
      {"DOOR.SYS with LF line ends and COM1 without its colon",
       "DOOR.SYS",
       DanasDoorSys({.port = "COM1", .rate = "19200", .minutes = "55", .end = "\n"}),
       false,
       {},
       {"COM1:19200,N,8,1,CS,DS,CD"},
       false,
       "Dana Caller",
       true,
       55,
       "19200"},
      {"DOOR.SYS with COM0 without its colon",
       "door.sys",
       DanasDoorSys({.port = "COM0", .rate = "0", .minutes = "30"}),
       false,
       {},
       {},
       true,
       "Dana Caller",
       false,
       30,
       "Local"},
      {"placeholder minutes far beyond a day",
       "DOOR.SYS",
       DanasDoorSys({.port = "COM1:", .rate = "2400", .minutes = "15360", .graphics = "NG"}),
       false,
       {},
       {"COM1:2400,N,8,1,CS,DS,CD"},
       false,
       "Dana Caller",
       false,
       15360,
       "2400"},
      {"DOOR.SYS naming COM1: with the caller on standard input and output",
       "DOOR.SYS",
       DanasDoorSys({.port = "COM1:", .rate = "38400", .minutes = "60", .end = "\n"}),
       true,
       {},
       {"stdio"},
       false,
       "Dana Caller",
       true,
       60,
       ""},
      {"DOOR.SYS naming COM0: with the caller on standard input and output",
       "DOOR.SYS",
       DanasDoorSys({.port = "COM0:", .rate = "0", .minutes = "60", .end = "\n"}),
       true,
       {},
       {"stdio"},
       false,
       "Dana Caller",
       true,
       60,
       ""},
      {"DOOR32.SYS, a telnet socket",
       "DOOR32.SYS",
       Door32Sys{.lineType = "2", .handle = "5", .minutes = "45"}.Text(),
       false,
       {5},
       {"fd 5 telnet"},
       false,
       "Robin Caller",
       true,
       45,
       ""},
      {"door32.sys, a serial line, ASCII only",
       "door32.sys",
       Door32Sys{.lineType = "1", .handle = "7", .minutes = "20", .emulation = "0"}.Text(),
       false,
       {7},
       {"fd 7"},
       false,
       "Robin Caller",
       false,
       20,
       ""},
      {"DOOR32.SYS, local",
       "Door32.Sys",
       Door32Sys{.lineType = "0", .handle = "0", .minutes = "90"}.Text(),
       false,
       {},
       {},
       true,
       "Robin Caller",
       false,
       90,
       "Local"},
      {"DOOR32.SYS whose handle names no descriptor, with --stdio",
       "door32.sys",
       Door32Sys{.lineType = "2", .handle = "-1", .minutes = "256", .emulation = "2"}.Text(),
       true,
       {},
       {"fd -1 telnet", "stdio"},
       false,
       "Robin Caller",
       true,
       256,
       ""},
      {"DOOR32.SYS whose handle is standard output, with --stdio",
       "door32.sys",
       Door32Sys{.lineType = "2", .handle = "1", .minutes = "10"}.Text(),
       true,
       {1},
       {"stdio"},
       false,
       "Robin Caller",
       true,
       10,
       ""},
      {"DOOR32.SYS with a handle and --stdio: the handle wins",
       "door32.sys",
       Door32Sys{.lineType = "2", .handle = "4", .minutes = "10"}.Text(),
       true,
       {4},
       {"fd 4 telnet"},
       false,
       "Robin Caller",
       true,
       10,
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeMachine machine;
    Door door(machine.Machine());
    machine.opener.openDescriptors = c.openDescriptors;
    // Line 5 names a drop file that is not there: --dropfile is read in its place.
    machine.dir.Write(
        "ZQ-3.CFG",
        ConfigFile{.dropPath = "C:\\NODE9\\DOOR.SYS", .bulletins = {"A.SCR", "A.BBS", ""}}.Text());
    std::filesystem::create_directory(machine.dir.Path() / "node1");
    machine.dir.Write("node1/" + c.dropName, c.drop);
    door.StartSession({"ZQ-3.CFG", c.stdio, (machine.dir.Path() / "node1" / c.dropName).string()});
    const DoorSession& s = door.Session();
    EXPECT_EQ(machine.opener.openTexts, c.opens);
    EXPECT_EQ(s.localMode, c.localMode);
    EXPECT_EQ(door.LineOpen(), !c.localMode);
    EXPECT_EQ(s.callerName, c.callerName);
    EXPECT_EQ(door.Paging().Escape(), c.colour ? "\x1b" : "");
    EXPECT_EQ(*s.sessionDeadline, *s.sessionStart + (c.minutes - 1) * 60);
    EXPECT_EQ(s.statusRate, c.statusRate);
    EXPECT_EQ(s.dropFileKind, "2");
  }
}

TEST(BbsDropFiles, CallInfoNamedOnTheCommandLineIsConverted) {
  FakeMachine machine;
  Door door(machine.Machine());
  machine.dir.Write("ZQ-3.CFG", ConfigFile{.bulletins = {"", ""}}.Text());
  machine.dir.Write(
      "callinfo.bbs",
      CallInfo{.name = "Lee Caller", .rate = "3", .minutes = "40", .port = "COM2", .lineCount = 29}
          .Text());
  door.StartSession({"ZQ-3.CFG", false, "callinfo.bbs"});
  EXPECT_EQ(door.Session().dropFileKind, "1");
  EXPECT_EQ(machine.opener.openTexts, std::vector<std::string>{"COM2:9600,N,8,1,CS,DS,CD"});
  EXPECT_EQ(door.Session().callerName, "Lee Caller");
}

TEST(BbsDropFiles, AHandleThatNamesNoDescriptorIsAPortFailure) {
  FakeMachine machine;
  Door door(machine.Machine());
  machine.dir.Write("ZQ-3.CFG", ConfigFile{.dropPath = "DOOR32.SYS", .bulletins = {"", ""}}.Text());
  machine.dir.Write("DOOR32.SYS",
                    Door32Sys{.lineType = "2", .handle = "-1", .minutes = "60"}.Text());
  machine.clock.Set(9, 30, 0);
  EXPECT_EQ(RunGame(door, {"ZQ-3.CFG", false, "DOOR32.SYS"}, Next{CloseAtOnce}), kExitErrorTrap);
  EXPECT_EQ(machine.dir.Read("DPERR.LOG"),
            "Korvanth ERROR 57 at line 30 on 05-14-1992 at 09:30:00\r\n");
  EXPECT_TRUE(ScreenShows(
      machine.screen, 1,
      Stacked({{"Comm Port I/O Error", kTrapNotice, "Error  57 in line  30", "", kClosingDoor},
               BlankRows(18)})));
  EXPECT_EQ(machine.opener.openTexts, std::vector<std::string>{"fd -1 telnet"});
  EXPECT_FALSE(door.LineOpen());
}

}  // namespace
}  // namespace zq::test
