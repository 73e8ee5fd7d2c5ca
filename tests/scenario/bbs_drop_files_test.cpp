// Drop files as the BBS programs of today write them, passed with --dropfile, and the
// caller on standard input and output: what start-up makes of them.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "game/game.h"
#include "tests/support/fakes.h"

namespace zq::test {
namespace {

Next CloseAtOnce(Game& game) {
  game.door.CloseDoor();
}

// Lines joined with `end` after each one.
std::string Lines(const std::vector<std::string>& lines, const std::string& end) {
  std::string text;
  for (const std::string& line : lines) text += line + end;
  return text;
}

// A DOOR.SYS of 21 lines, with lines 1, 2, 19 and 20 as given.
std::string DoorSys(const std::string& port, const std::string& rate, const std::string& minutes,
                    const std::string& graphics, const std::string& end) {
  std::vector<std::string> lines(21);
  lines[0] = port;
  lines[1] = rate;
  lines[2] = "8";
  lines[9] = "Dana Caller";
  lines[18] = minutes;
  lines[19] = graphics;
  lines[20] = "24";
  return Lines(lines, end);
}

std::string Door32(const std::string& type, const std::string& handle, const std::string& minutes,
                   const std::string& emulation) {
  return Lines({type, handle, "38400", "Some BBS 3.20", "12", "Robin Caller", "robin", "50",
                minutes, emulation, "3"},
               "\n");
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
       DoorSys("COM1", "19200", "55", "GR", "\n"),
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
       DoorSys("COM0", "0", "30", "GR", "\r\n"),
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
       DoorSys("COM1:", "2400", "15360", "NG", "\r\n"),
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
       DoorSys("COM1:", "38400", "60", "GR", "\n"),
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
       DoorSys("COM0:", "0", "60", "GR", "\n"),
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
       Door32("2", "5", "45", "1"),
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
       Door32("1", "7", "20", "0"),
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
       Door32("0", "0", "90", "1"),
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
       Door32("2", "-1", "256", "2"),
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
       Door32("2", "1", "10", "1"),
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
       Door32("2", "4", "10", "1"),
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
    machine.dir.Write("ZQ-3.CFG",
                      "2\r\nTest BBS\r\nAnn\r\nSysop\r\nC:\\NODE9\\DOOR.SYS\r\nNO\r\n"
                      "A.SCR\r\nA.BBS\r\n\r\n");
    std::filesystem::create_directory(machine.dir.Path() / "node1");
    machine.dir.Write("node1/" + c.dropName, c.drop);
    door.StartSession({"ZQ-3.CFG", c.stdio, (machine.dir.Path() / "node1" / c.dropName).string()});
    const DoorSession& s = door.Session();
    EXPECT_EQ(machine.opener.openTexts, c.opens);
    EXPECT_EQ(s.localMode, c.localMode);
    EXPECT_EQ(door.LineOpen(), !c.localMode);
    EXPECT_EQ(s.callerName, c.callerName);
    EXPECT_EQ(s.ansiEscape, c.colour ? "\x1b" : "");
    EXPECT_EQ(*s.sessionDeadline, *s.sessionStart + (c.minutes - 1) * 60);
    EXPECT_EQ(s.statusRate, c.statusRate);
    EXPECT_EQ(s.dropFileKind, "2");
  }
}

TEST(BbsDropFiles, CallInfoNamedOnTheCommandLineIsConverted) {
  FakeMachine machine;
  Door door(machine.Machine());
  machine.dir.Write("ZQ-3.CFG", "2\r\nTest BBS\r\nAnn\r\nSysop\r\nDOOR.SYS\r\nNO\r\n\r\n\r\n");
  std::vector<std::string> lines(29);
  lines[0] = "Lee Caller";
  lines[1] = "3";
  lines[4] = "40";
  lines[5] = "COLOR";
  lines[26] = "8";
  lines[28] = "COM2";
  machine.dir.Write("callinfo.bbs", Lines(lines, "\r\n"));
  door.StartSession({"ZQ-3.CFG", false, "callinfo.bbs"});
  EXPECT_EQ(door.Session().dropFileKind, "1");
  EXPECT_EQ(machine.opener.openTexts, std::vector<std::string>{"COM2:9600,N,8,1,CS,DS,CD"});
  EXPECT_EQ(door.Session().callerName, "Lee Caller");
}

TEST(BbsDropFiles, AHandleThatNamesNoDescriptorIsAPortFailure) {
  FakeMachine machine;
  Door door(machine.Machine());
  machine.dir.Write("ZQ-3.CFG", "2\r\nTest BBS\r\nAnn\r\nSysop\r\nDOOR32.SYS\r\nNO\r\n\r\n\r\n");
  machine.dir.Write("DOOR32.SYS", Door32("2", "-1", "60", "1"));
  machine.clock.Set(9, 30, 0);
  EXPECT_EQ(RunGame(door, {"ZQ-3.CFG", false, "DOOR32.SYS"}, Next{CloseAtOnce}), kExitErrorTrap);
  EXPECT_EQ(machine.dir.Read("DPERR.LOG"),
            "Korvanth ERROR 57 at line 30 on 05-14-1992 at 09:30:00\r\n");
  std::string row = machine.screen.RowText(1);
  EXPECT_EQ(row.substr(0, row.find_last_not_of(' ') + 1), "Comm Port I/O Error");
  EXPECT_EQ(machine.opener.openTexts, std::vector<std::string>{"fd -1 telnet"});
  EXPECT_FALSE(door.LineOpen());
}

}  // namespace
}  // namespace zq::test
