// Start-up: the LOCAL start, file-name starts with DOOR.SYS and CALLINFO.BBS, the line's
// rates and framing, and the failures of a start.
#include <gtest/gtest.h>

#include "tests/scenario/door_scenario.h"
#include "tests/support/exit_status.h"
#include "tests/support/screen_picture.h"

namespace zq::test {
namespace {

// Starts sessions from a command argument, a configuration file and a drop file, then checks what
// the session holds, the text the port was opened with, the deadline and, for failing starts, the
// log and the local screen. Cases that expect success call the door's start directly, while those
// that expect the error trap go through RunGame, which turns a failure into an exit status.
// RunGame needs a first step to go on to; this one closes the door, so a start that wrongly
// succeeds ends at once instead of playing on.
Next CloseAtOnce(Game& game) {
  game.door.CloseDoor();
}

using StartupTest = DoorScenario;

TEST_F(StartupTest, LocalInAnyCaseStartsALocalGameWithoutFiles) {
  // Case and leading blanks must not matter; the session holds the argument as "LOCAL" for all
  // three.
  for (const char* argument : {"LOCAL", "local", "   LoCaL"}) {
    SCOPED_TRACE(argument);
    FakeMachine fresh;
    Door local(fresh.Machine());
    local.StartSession(Arg(argument));
    const DoorSession& s = local.Session();
    EXPECT_EQ(s.commandArgument, "LOCAL");
    EXPECT_TRUE(s.localMode);
    EXPECT_EQ(s.dropKind, DropKind::kDoorSys);
    EXPECT_EQ(s.callerName, "SysOp");
    EXPECT_EQ(local.Line().StatusRate(), "Local");
    EXPECT_EQ(s.bbsName, "Your Computer");
    EXPECT_EQ(s.start.minutesLeft, 999);
    // A LOCAL start fills the colour table although no drop file asked for graphics, unlike a
    // local game that comes from a drop file on COM0:.
    EXPECT_EQ(local.Paging().Colours()[25], kEsc + "[5;31;40m");
    EXPECT_EQ(local.Paging().Escape(), kEsc);
    // No file has named a port, and none may be opened.
    EXPECT_TRUE(fresh.opener.openTexts.empty());
    // One minute less than the 999 granted.
    EXPECT_EQ(*local.Time().Deadline(), *local.Time().SessionStart() + 998 * 60);
    // The start is held in seconds since midnight, and the fake clock stands at noon: 43200. The
    // deadline is then 43200 + 59880 = 103080, past the 86400 of one day, so it must not wrap at
    // midnight.
    EXPECT_EQ(*local.Time().SessionStart(), 12 * 3600);
    // The generator is seeded once per start, with the start time, so a fixed clock gives a fixed
    // seed.
    ASSERT_EQ(fresh.random.seeds.size(), 1u);
    EXPECT_EQ(fresh.random.seeds[0], 12 * 3600.0);
    EXPECT_EQ(fresh.screen.Foreground(), 13);
  }
}

TEST_F(StartupTest, DoorSysStartOpensTheLineWithRateAndFraming) {
  // rate, dataBits and locked go into the files; openText is what the opener must be asked for and
  // statusRate what the status line shows.
  struct Case {
    std::string rate, dataBits, locked;
    std::string openText, statusRate;
  };
  // A locked rate replaces the caller's in the open text, but the status keeps the caller's 2400.
  // A rate of 14400 is not taken and leaves both empty. Seven data bits bring even parity, eight
  // none. With no data bits the framing is left out altogether. "no" in small letters also means
  // that no rate is locked.
  const Case cases[] = {
      {"2400", "8", "NO", "COM1:2400,N,8,1,CS,DS,CD", "2400"},
      {"2400", "8", "19200", "COM1:19200,N,8,1,CS,DS,CD", "2400"},
      {"14400", "8", "NO", "COM1:,N,8,1,CS,DS,CD", ""},
      {"300", "7", "no", "COM1:300,E,7,1,CS,DS,CD", "300"},
      {"9600", "", "NO", "COM1:9600", "9600"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.openText);
    FakeMachine fresh;
    Door remote(fresh.Machine());
    StartFiles files = ScenarioStart();
    files.drop.rate = c.rate;
    files.drop.dataBits = c.dataBits;
    files.config.lockedRate = c.locked;
    files.config.bulletins = {"A.SCR", "A.BBS", ""};
    // The name is given in small letters, where other starts write ZQ-3.CFG.
    StartFrom(fresh, remote, files, Arg("zq-3.cfg"));
    const DoorSession& s = remote.Session();
    EXPECT_EQ(fresh.opener.openTexts, std::vector<std::string>{c.openText});
    EXPECT_EQ(remote.Line().StatusRate(), c.statusRate);
    EXPECT_FALSE(s.localMode);
    EXPECT_TRUE(remote.LineOpen());
    EXPECT_EQ(s.callerName, "Joe Caller");
    EXPECT_EQ(s.bbsName, "Test BBS");
    // The caller's 46 minutes become 45, as one minute is held back from what the drop file
    // grants.
    EXPECT_EQ(*remote.Time().Deadline(), *remote.Time().SessionStart() + 45 * 60);
  }
}

TEST_F(StartupTest, OnlyGrGivesTheColourTable) {
  // The comparison is exact: "gr" gives no colour, although LOCAL and the NO of the locked rate
  // are taken in either case.
  for (const char* mode : {"GR", "NG", "7E", "gr", ""}) {
    SCOPED_TRACE(mode);
    FakeMachine fresh;
    Door remote(fresh.Machine());
    StartFiles files = ScenarioStart();
    files.drop.graphics = mode;
    files.config.bulletins = kNoBulletins;
    StartFrom(fresh, remote, files);
    const bool colour = std::string(mode) == "GR";
    // Table and escape have to go together, because prefixed positions take their escape from
    // here.
    EXPECT_EQ(remote.Paging().Colours()[1], colour ? kColour1 : "");
    EXPECT_EQ(remote.Paging().Escape(), colour ? kEsc : "");
  }
}

TEST_F(StartupTest, Com0GivesALocalGameWithTheCallersName) {
  StartFiles files = ScenarioStart();
  // COM0: stands for no line at all: the game runs locally and opens nothing, yet keeps the name
  // from the drop file instead of "SysOp".
  files.drop.port = "COM0:";
  StartWith(files);
  EXPECT_TRUE(S().localMode);
  EXPECT_EQ(door.Line().PortName(), "COM0:");
  EXPECT_EQ(door.Line().StatusRate(), "Local");
  EXPECT_EQ(S().callerName, "Joe Caller");
  EXPECT_TRUE(machine.opener.openTexts.empty());
  EXPECT_FALSE(door.LineOpen());
  // Graphics mode "GR" notwithstanding, a local drop-file game has no colour sequences.
  EXPECT_EQ(door.Paging().Colours()[15], "");
}

TEST_F(StartupTest, CallInfoIsConvertedAndOpensCom2) {
  const CallInfo callInfo{.name = "Jane Doe",
                          .rate = "1",
                          .minutes = "30",
                          .port = "COM2",
                          .other = {{3, "extra"}},
                          .lineCount = 40};
  // The configured path has a backslash and mixed case, while the file lies in WC/CALLINFO.BBS, so
  // the start must translate the separator and match names without regard to case.
  machine.dir.Write(
      "ZQ-3.CFG",
      ConfigFile{.dropKind = "1", .dropPath = "wc\\CallInfo.bbs", .bulletins = kNoBulletins}
          .Text());
  // The directory has to exist before the drop file can be written into it.
  std::filesystem::create_directory(machine.dir.Path() / "WC");
  machine.dir.Write("WC/CALLINFO.BBS", callInfo.Text());
  door.StartSession(Arg("ZQ-3.CFG"));

  const StartInfo& start = S().start;
  // The file says "COM2"; the conversion adds the colon that the open text needs.
  EXPECT_EQ(start.portName, "COM2:");
  // The file holds a code, not a rate: "1" stands for 300, which also appears in the open text
  // below.
  EXPECT_EQ(start.connectRate, "300");
  EXPECT_EQ(start.dataBits, 8);
  EXPECT_EQ(start.node, 0);
  EXPECT_EQ(start.callerName, "Jane Doe");
  EXPECT_EQ(start.minutesLeft, 30);
  EXPECT_TRUE(start.colour);
  EXPECT_TRUE(start.ansi);
  // CALLINFO.BBS gives no screen length, so the value is 0.
  EXPECT_EQ(start.screenLength, 0);
  EXPECT_EQ(machine.opener.openTexts, std::vector<std::string>{"COM2:300,N,8,1,CS,DS,CD"});
  EXPECT_EQ(door.Paging().Colours()[10], kColour10);
}

TEST(ConvertCallInfo, TranslatesRateAndGraphics) {
  struct Case {
    std::string rateCode, graphics;
    std::string rate;
    bool colour;
  };
  // A rate the line does not take (code 5 read as 5, 38400) gives none.
  const Case cases[] = {
      {"0", "MONO", "2400", false}, {"1", "COLOR", "300", true}, {"2", "color", "1200", false},
      {"3", "Mono", "9600", false}, {"4", "", "19200", false},   {"5", "COLOR", "", true},
      {"38400", "", "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rateCode + " " + c.graphics);
    std::vector<std::string> lines(21);
    lines[2 - 1] = c.rateCode;
    lines[6 - 1] = c.graphics;
    lines[21 - 1] = "24";
    const StartInfo start = ConvertCallInfo(lines);
    EXPECT_EQ(start.connectRate, c.rate);
    // Capital "COLOR" alone turns colour on; "color", "Mono" and an empty line leave it off.
    EXPECT_EQ(start.colour, c.colour);
    // One line of the file decides both flags.
    EXPECT_EQ(start.ansi, c.colour);
    // Line 21 is no screen length in CALLINFO.BBS; line 29's empty port keeps its colon.
    EXPECT_EQ(start.screenLength, 0);
    EXPECT_EQ(start.portName, ":");
  }
}

TEST_F(StartupTest, Com2IsOpenedByItsName) {
  StartFiles files = ScenarioStart();
  // The caller is otherwise the one of COM1:, so the open text may differ in the port name alone.
  files.drop.port = "COM2:";
  StartWith(files);
  EXPECT_EQ(machine.opener.openTexts, std::vector<std::string>{"COM2:2400,N,8,1,CS,DS,CD"});
}

// The failures of a start reach the error trap; nothing is sent, as no line is open.
TEST_F(StartupTest, FailedStartsAreLoggedAndShownLocally) {
  // One failing start: what is put in the directory, then the log line without its time stamp and
  // the rows left on the local screen.
  struct Case {
    std::string name;
    std::string argument;
    std::string config;  // empty: no configuration file
    bool dropFile;
    std::string logLine;
    std::vector<std::string> rows;  // from row 1, blank below
  };
  const std::string& general = kTrapNotice;
  const std::string& closing = kClosingDoor;
  const std::string config = ConfigFile{.bulletins = kNoBulletins}.Text();
  // The location tells the steps apart: the argument and the configuration file fail at 10, the
  // drop file at 20. The first case has both files in place, so the blank argument alone causes
  // its error 64. The five-line file ends before the sixth line that a start needs and gives error
  // 62, for which no message row comes before the notice.
  const Case cases[] = {
      {"empty argument",
       "  ",
       config,
       true,
       "Korvanth ERROR 64 at line 10",
       // The message ends no line of its own: the trap's first text follows it.
       {"", "Invalid command line parameters.Bad file name specified", general,
        "Error  64 in line  10", "", closing}},
      {"no configuration file",
       "ZQ-3.CFG",
       "",
       true,
       "Korvanth ERROR 53 at line 10",
       {"File not found", general, "Error  53 in line  10", "", closing}},
      {"no drop file",
       "ZQ-3.CFG",
       config,
       false,
       "Korvanth ERROR 53 at line 20",
       {"File not found", general, "Error  53 in line  20", "", closing}},
      {"five-line configuration",
       "ZQ-3.CFG",
       "2\r\nTest BBS\r\nAnn\r\nSysop\r\nDOOR.SYS\r\n",
       true,
       "Korvanth ERROR 62 at line 10",
       {general, "Error  62 in line  10", "", closing}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeMachine fresh;
    Door failing(fresh.Machine());
    if (!c.config.empty()) fresh.dir.Write("ZQ-3.CFG", c.config);
    if (c.dropFile) fresh.dir.Write("DOOR.SYS", ScenarioDrop().Text());
    // A fixed time makes the stamp in the log predictable.
    fresh.clock.Set(21, 7, 45);

    EXPECT_EQ(RunGame(failing, Arg(c.argument), Next{CloseAtOnce}), kExitErrorTrap);

    EXPECT_EQ(fresh.dir.Read("DPERR.LOG"), c.logLine + " on 05-14-1992 at 21:07:45\r\n");
    // The rows are filled up to 23 with blanks, so stray text below the message fails the case
    // too.
    EXPECT_TRUE(ScreenShows(fresh.screen, 1, Stacked({c.rows, BlankRows(23 - c.rows.size())})));
    EXPECT_TRUE(fresh.opener.openTexts.empty());
    EXPECT_CALLER_BYTES(fresh.Line().sent, "");
  }
}

TEST_F(StartupTest, APortThatCannotBeOpenedEndsInTheErrorTrap) {
  // The files are complete, so the opener's failure is the one thing that can stop this start.
  WriteFiles(ScenarioStart());
  machine.opener.failure = RuntimeFailure{kCommPortError, kNoLocation};
  EXPECT_EQ(RunGame(door, Arg("ZQ-3.CFG"), Next{CloseAtOnce}), kExitErrorTrap);
  EXPECT_TRUE(ScreenShows(
      machine.screen, 1,
      Stacked({{"Comm Port I/O Error", kTrapNotice, "Error  57 in line  30", "", kClosingDoor},
               BlankRows(18)})));
  EXPECT_CALLER_BYTES(Sent(), "");
}

TEST_F(StartupTest, ALongDropFileStillGivesItsLines) {
  std::map<int, std::string> lines = {{1, "COM1:"}, {10, "Joe Caller"}, {21, "24"}};
  for (int n = 22; n <= 200; ++n) lines[n] = "L" + std::to_string(n);
  StartFiles files = ScenarioStart();
  files.drop = {.rate = "", .dataBits = "", .name = "Joe Caller", .minutes = "", .graphics = ""};
  WriteFiles(files);
  // Replaces the DOOR.SYS just written; the configuration file from that step stays in use.
  machine.dir.Write("DOOR.SYS", NumberedLines(lines, 200));
  door.StartSession(Arg("ZQ-3.CFG"));
  EXPECT_EQ(S().start.callerName, "Joe Caller");
  EXPECT_EQ(S().start.screenLength, 24);
  EXPECT_EQ(machine.opener.openTexts, std::vector<std::string>{"COM1:"});
}

// A remote session on a machine of its own, started with this DOOR.SYS and closed again:
// what it read.
// `secondsGranted`, when given, receives the seconds from the session's start to its deadline.
DoorSession SessionStartedWith(const std::string& doorSys, long* secondsGranted = nullptr) {
  FakeMachine fresh;
  Door remote(fresh.Machine());
  fresh.dir.Write("ZQ-3.CFG", ConfigFile{.bulletins = {}}.Text());
  fresh.dir.Write("DOOR.SYS", doorSys);
  // Closing the door ends the visit, which ExitStatusOf turns into a status. The door object
  // outlives it, so its times and session can still be read below.
  EXPECT_EQ(ExitStatusOf([&] {
              remote.StartSession(Arg("ZQ-3.CFG"));
              remote.CloseDoor();
            }),
            kExitNormal);
  if (secondsGranted) *secondsGranted = *remote.Time().Deadline() - *remote.Time().SessionStart();
  // Returned by value, since the door and its machine end with this function.
  return remote.Session();
}

// Line ends of every kind end a line; garbage, NUL bytes and endless lines are held only
// up to a bound.
TEST_F(StartupTest, DropFileLineEndsAndGarbage) {
  struct Case {
    std::string name;
    std::string bytes;
    std::string line10;
  };
  std::string nul = "COM1:\n2400\n8\n";
  nul += std::string("\0\x01\xff\x1a", 4) + "\n\n\n\n\n\n" + std::string("Jo\0e", 4) + "\n";
  const Case cases[] = {
      {"LF only", "COM1:\n2400\n8\n\n\n\n\n\n\nJoe LF\n", "Joe LF"},
      {"CR only", "COM1:\r2400\r8\r\r\r\r\r\r\rJoe CR\r", "Joe CR"},
      {"mixed", "COM1:\r\n2400\n8\r\r\n\n\r\n\r\n\r\n\rJoe Mixed", "Joe Mixed"},
      {"NUL and garbage", nul, std::string("Jo\0e", 4)},
      {"a long line 5", "COM1:\n2400\n8\n\n" + std::string(10000, 'x') + "\n\n\n\n\nJoe Long\n",
       "Joe Long"},
      {"one endless line", std::string(1 << 20, 'y'), ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const DoorSession s = SessionStartedWith(c.bytes);
    EXPECT_EQ(s.start.callerName, c.line10);
    // The endless line arrives as the port name, so the bound is checked on that as well as on the
    // caller's name.
    for (const std::string* line : {&s.start.portName, &s.start.callerName}) {
      EXPECT_LE(line->size(), 4096u);
    }
  }
}

TEST_F(StartupTest, EveryLineAfterALongOneIsRead) {
  // A DOOR.SYS whose lines come after one long line, or a long run of them.
  const auto doorSys = [](const std::string& line10, const std::string& filler) {
    std::string text = "COM1:\r\n2400\r\n8\r\n" + filler;
    for (int n = 4; n <= 9; ++n) text += "\r\n";
    text += line10 + "\r\n";
    for (int n = 11; n <= 18; ++n) text += "\r\n";
    return text + "47\r\nGR\r\n24\r\n";
  };
  const struct {
    const char* name;
    std::string bytes;
    std::string line10;
  } cases[] = {
      {"a 100,000-byte name", doorSys(std::string(100000, 'N'), ""), std::string(4096, 'N')},
      {"a name of exactly 4096 bytes", doorSys(std::string(4096, 'n'), ""), std::string(4096, 'n')},
      {"70,000 bytes of junk in line 3's place", doorSys("Joe Long", std::string(70000, 'j')),
       "Joe Long"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    long secondsGranted = 0;
    const DoorSession s = SessionStartedWith(c.bytes, &secondsGranted);
    EXPECT_EQ(s.start.callerName, c.line10);
    EXPECT_EQ(s.callerName, c.line10);
    // The lines after it: the minutes (one less than granted), colour and screen length.
    EXPECT_EQ(s.start.minutesLeft, 47);
    // 47 minutes less the one held back: 2760 seconds.
    EXPECT_EQ(secondsGranted, 46 * 60);
    EXPECT_TRUE(s.start.colour);
    EXPECT_EQ(s.start.screenLength, 24);
  }
}

TEST_F(StartupTest, AConfigurationFileWithALongLineStillGivesItsSixLines) {
  FakeMachine fresh;
  Door remote(fresh.Machine());
  ShortStart().WriteInto(fresh.dir);
  // Replaces the configuration file written just before, while its DOOR.SYS stays in place.
  fresh.dir.Write(
      "ZQ-3.CFG",
      ConfigFile{.bbsName = std::string(100000, 'B'), .lockedRate = "9600", .bulletins = {}}
          .Text());
  EXPECT_EQ(ExitStatusOf([&] {
              remote.StartSession(Arg("ZQ-3.CFG"));
              remote.CloseDoor();
            }),
            kExitNormal);
  EXPECT_EQ(remote.Session().bbsName, std::string(4096, 'B'));
  // The path and the locked rate come after the long name, so they are right only if the rest of
  // that line was skipped and not taken for further lines.
  EXPECT_EQ(remote.Session().dropFilePath, "DOOR.SYS");
  EXPECT_EQ(remote.Session().lockedRate, "9600");
}

}  // namespace
}  // namespace zq::test
