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
#include "text/text_helpers.h"

namespace zq::test {
namespace {

// The step handed to RunGame as what follows start-up. It has no return statement because
// CloseDoor ends the program instead of coming back. If start-up got this far, the status would be
// that of an ordinary close and not kExitErrorTrap.
Next CloseAtOnce(Game& game) {
  game.door.CloseDoor();
}

// Dana's DOOR.SYS, on a screen of 24 lines.
std::string DanasDoorSys(DoorSys drop) {
  // The drop is taken by value, so a case can build it in braces with just the fields it is about.
  // Name and screen length are set afterwards and replace whatever the case gave for them.
  drop.name = "Dana Caller";
  drop.screenLength = "24";
  return drop.Text();
}

// The cases use designated initializers, which must follow the order of these fields. A case that
// leaves out stdio or openDescriptors gets false or an empty list.
struct Case {
  std::string name;
  std::string dropName;  // written and passed with --dropfile
  std::string drop;
  bool stdio = false;
  // The handles the fake opener has open. The case with handle -1 lists none, so that attempt
  // fails and start-up goes on to stdio.
  std::vector<int> openDescriptors;
  // What start-up made of it.
  std::vector<std::string> opens;
  bool localMode;
  std::string callerName;
  bool colour;
  long minutes;  // granted by the drop file
  // The rate of a port opened by its COM name, "Local" without a line, and empty for a descriptor
  // or for stdio, even where DOOR.SYS gives a rate such as 38400.
  std::string statusRate;
};

// With stdio set, the port in DOOR.SYS is passed over, even COM0:, which without stdio means a
// local session. A handle in DOOR32.SYS comes before stdio, unless it cannot be opened or is
// standard output itself.
TEST(BbsDropFiles, DropFilesAsTodaysBbsProgramsWriteThem) {
  const Case cases[] = {
      {.name = "DOOR.SYS with LF line ends and COM1 without its colon",
       .dropName = "DOOR.SYS",
       .drop = DanasDoorSys({.port = "COM1", .rate = "19200", .minutes = "55", .end = "\n"}),
       .opens = {"COM1:19200,N,8,1,CS,DS,CD"},
       .localMode = false,
       .callerName = "Dana Caller",
       .colour = true,
       .minutes = 55,
       .statusRate = "19200"},
      {.name = "DOOR.SYS with COM0 without its colon",
       .dropName = "door.sys",
       .drop = DanasDoorSys({.port = "COM0", .rate = "0", .minutes = "30"}),
       .opens = {},
       .localMode = true,
       .callerName = "Dana Caller",
       .colour = false,
       .minutes = 30,
       .statusRate = "Local"},
      {.name = "placeholder minutes far beyond a day",
       .dropName = "DOOR.SYS",
       .drop =
           DanasDoorSys({.port = "COM1:", .rate = "2400", .minutes = "15360", .graphics = "NG"}),
       .opens = {"COM1:2400,N,8,1,CS,DS,CD"},
       .localMode = false,
       .callerName = "Dana Caller",
       .colour = false,
       .minutes = 15360,
       .statusRate = "2400"},
      {.name = "DOOR.SYS naming COM1: with the caller on standard input and output",
       .dropName = "DOOR.SYS",
       .drop = DanasDoorSys({.port = "COM1:", .rate = "38400", .minutes = "60", .end = "\n"}),
       .stdio = true,
       .opens = {"stdio"},
       .localMode = false,
       .callerName = "Dana Caller",
       .colour = true,
       .minutes = 60,
       .statusRate = ""},
      {.name = "DOOR.SYS naming COM0: with the caller on standard input and output",
       .dropName = "DOOR.SYS",
       .drop = DanasDoorSys({.port = "COM0:", .rate = "0", .minutes = "60", .end = "\n"}),
       .stdio = true,
       .opens = {"stdio"},
       .localMode = false,
       .callerName = "Dana Caller",
       .colour = true,
       .minutes = 60,
       .statusRate = ""},
      {.name = "DOOR32.SYS, a telnet socket",
       .dropName = "DOOR32.SYS",
       .drop = Door32Sys{.lineType = "2", .handle = "5", .minutes = "45"}.Text(),
       .openDescriptors = {5},
       .opens = {"fd 5 telnet"},
       .localMode = false,
       .callerName = "Robin Caller",
       .colour = true,
       .minutes = 45,
       .statusRate = ""},
      {.name = "door32.sys, a serial line, ASCII only",
       .dropName = "door32.sys",
       .drop = Door32Sys{.lineType = "1", .handle = "7", .minutes = "20", .emulation = "0"}.Text(),
       .openDescriptors = {7},
       .opens = {"fd 7"},
       .localMode = false,
       .callerName = "Robin Caller",
       .colour = false,
       .minutes = 20,
       .statusRate = ""},
      {.name = "DOOR32.SYS, local",
       .dropName = "Door32.Sys",
       .drop = Door32Sys{.lineType = "0", .handle = "0", .minutes = "90"}.Text(),
       .opens = {},
       .localMode = true,
       .callerName = "Robin Caller",
       .colour = false,
       .minutes = 90,
       .statusRate = "Local"},
      {.name = "DOOR32.SYS whose handle names no descriptor, with --stdio",
       .dropName = "door32.sys",
       .drop =
           Door32Sys{.lineType = "2", .handle = "-1", .minutes = "256", .emulation = "2"}.Text(),
       .stdio = true,
       .opens = {"fd -1 telnet", "stdio"},
       .localMode = false,
       .callerName = "Robin Caller",
       .colour = true,
       .minutes = 256,
       .statusRate = ""},
      {.name = "DOOR32.SYS whose handle is standard output, with --stdio",
       .dropName = "door32.sys",
       .drop = Door32Sys{.lineType = "2", .handle = "1", .minutes = "10"}.Text(),
       .stdio = true,
       .openDescriptors = {1},
       .opens = {"stdio"},
       .localMode = false,
       .callerName = "Robin Caller",
       .colour = true,
       .minutes = 10,
       .statusRate = ""},
      {.name = "DOOR32.SYS with a handle and --stdio: the handle wins",
       .dropName = "door32.sys",
       .drop = Door32Sys{.lineType = "2", .handle = "4", .minutes = "10"}.Text(),
       .stdio = true,
       .openDescriptors = {4},
       .opens = {"fd 4 telnet"},
       .localMode = false,
       .callerName = "Robin Caller",
       .colour = true,
       .minutes = 10,
       .statusRate = ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh machine for each case, because the opener gathers its texts and the directory keeps
    // its files.
    FakeMachine machine;
    Door door(machine.Machine());
    // Set before StartSession, which is where the handle from the drop file is tried.
    machine.opener.openDescriptors = c.openDescriptors;
    // Line 5 names a drop file that is not there: --dropfile is read in its place.
    machine.dir.Write(
        "ZQ-3.CFG",
        ConfigFile{.dropPath = "C:\\NODE9\\DOOR.SYS", .bulletins = {"A.SCR", "A.BBS", ""}}.Text());
    std::filesystem::create_directory(machine.dir.Path() / "node1");
    // The file keeps the case's own spelling, so door.sys and Door32.Sys check that the kind is
    // recognised whatever the case of the letters.
    machine.dir.Write("node1/" + c.dropName, c.drop);
    door.StartSession({"ZQ-3.CFG", c.stdio, (machine.dir.Path() / "node1" / c.dropName).string()});
    const DoorSession& s = door.Session();
    // Attempts are recorded in order, failed ones included: handle -1 with stdio gives "fd -1
    // telnet" and then "stdio".
    EXPECT_EQ(machine.opener.openTexts, c.opens);
    EXPECT_EQ(s.localMode, c.localMode);
    EXPECT_EQ(door.LineOpen(), !c.localMode);
    EXPECT_EQ(s.callerName, c.callerName);
    EXPECT_EQ(door.Paging().Escape(), c.colour ? "\x1b" : "");
    // The deadline falls one minute short of the time granted: 55 minutes give 54 * 60 = 3240
    // seconds after the start. The 15360 minutes are not cut down to a day and give 15359 * 60 =
    // 921540 seconds.
    EXPECT_EQ(*door.Time().Deadline(), *door.Time().SessionStart() + (c.minutes - 1) * 60);
    EXPECT_EQ(door.Line().StatusRate(), c.statusRate);
    // Capitals folds the name first, so "Door32.Sys" counts as DOOR32.SYS; the other names in the
    // table are all spellings of DOOR.SYS.
    EXPECT_EQ(s.dropKind,
              Capitals(c.dropName) == "DOOR32.SYS" ? DropKind::kDoor32 : DropKind::kDoorSys);
  }
}

// The rate in this drop file is a code and not a speed: "3" has to open the port at 9600. The port
// name COM2 gains its colon on the way.
TEST(BbsDropFiles, CallInfoNamedOnTheCommandLineIsConverted) {
  FakeMachine machine;
  Door door(machine.Machine());
  machine.dir.Write("ZQ-3.CFG", ConfigFile{.bulletins = {"", ""}}.Text());
  machine.dir.Write(
      "callinfo.bbs",
      CallInfo{.name = "Lee Caller", .rate = "3", .minutes = "40", .port = "COM2", .lineCount = 29}
          .Text());
  door.StartSession({"ZQ-3.CFG", false, "callinfo.bbs"});
  EXPECT_EQ(door.Session().dropKind, DropKind::kCallInfo);
  EXPECT_EQ(machine.opener.openTexts, std::vector<std::string>{"COM2:9600,N,8,1,CS,DS,CD"});
  EXPECT_EQ(door.Session().callerName, "Lee Caller");
}

// Without stdio there is nothing to fall back on when the handle fails, so start-up must end in
// the error trap.
TEST(BbsDropFiles, AHandleThatNamesNoDescriptorIsAPortFailure) {
  FakeMachine machine;
  Door door(machine.Machine());
  machine.dir.Write("ZQ-3.CFG", ConfigFile{.dropPath = "DOOR32.SYS", .bulletins = {"", ""}}.Text());
  machine.dir.Write("DOOR32.SYS",
                    Door32Sys{.lineType = "2", .handle = "-1", .minutes = "60"}.Text());
  // The log line below carries this time, so the clock is set before the run.
  machine.clock.Set(9, 30, 0);
  EXPECT_EQ(RunGame(door, {"ZQ-3.CFG", false, "DOOR32.SYS"}, Next{CloseAtOnce}), kExitErrorTrap);
  EXPECT_EQ(machine.dir.Read("DPERR.LOG"),
            "Korvanth ERROR 57 at line 30 on 05-14-1992 at 09:30:00\r\n");
  // Five rows of text and 18 blank ones make the 23 rows compared, so anything else printed there
  // would fail the test.
  EXPECT_TRUE(ScreenShows(
      machine.screen, 1,
      Stacked({{"Comm Port I/O Error", kTrapNotice, "Error  57 in line  30", "", kClosingDoor},
               BlankRows(18)})));
  // One attempt and no "stdio" after it, unlike the case above with the same handle and stdio set.
  EXPECT_EQ(machine.opener.openTexts, std::vector<std::string>{"fd -1 telnet"});
  EXPECT_FALSE(door.LineOpen());
}

}  // namespace
}  // namespace zq::test
