// --terminal=auto under the BBS programs of today, each started as it starts a door: its
// drop file as it writes it, its environment, and how the caller's line reaches the door.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "door/door.h"
#include "door/host_terminal.h"
#include "tests/support/fakes.h"
#include "tests/support/start_files.h"

namespace zq::test {
namespace {

// The DOOR.SYS lines ENiGMA writes for every caller, whatever the terminal (CR LF, 52 lines).
DoorSys EnigmaDoorSys() {
  return {.port = "COM1:",
          .rate = "57600",
          .name = "Erika Tester",
          .minutes = "256",
          .graphics = "GR",
          .screenLength = "25",
          .other = {{4, "1"}, {5, "57600"}, {18, "15360"}, {52, "0"}},
          .lineCount = 52};
}

// ENiGMA's DOOR32.SYS, as seen: handle -1 (the door is started on standard I/O or given
// --connect), the board's name in line 4.
Door32Sys EnigmaDoor32Sys() {
  return {.handle = "-1",
          .rate = "115200",
          .software = "Loopback BBS",
          .minutes = "546",
          .node = "1",
          .end = "\r\n"};
}

// Synchronet's extended DOOR.SYS for a native door: LF line ends; line 20 GR for a caller
// with ANSI, NG without.
DoorSys SynchronetDoorSys(const std::string& graphics) {
  return {.port = "COM1:",
          .rate = "38400",
          .name = "Erika Tester",
          .minutes = "59",
          .graphics = graphics,
          .screenLength = "24",
          .other = {{4, "1"}, {52, "0"}},
          .lineCount = 52,
          .end = "\n"};
}

// WWIV's DOOR.SYS: the port without its colon.
DoorSys WwivDoorSys() {
  return {.port = "COM1", .rate = "38400", .name = "ALICE", .minutes = "58", .graphics = "GR"};
}

TEST(HostTerminal, AutoTakesWhatEachHostTells) {
  const HostEnvironment none{};
  const HostEnvironment synchronet{.synchronetNode = "/sbbs/node1/"};
  const HostEnvironment wwiv{.wwivInstance = "1"};
  const std::string synchronetSoftware = "Synchronet BBS for Linux Version 3.22a";
  struct Case {
    const char* name;
    std::string dropName;
    std::string drop;
    HostEnvironment environment;
    bool stdio;
    std::string connect;  // --connect's host
    std::vector<int> openDescriptors;
    // A client that would answer the question, where the door is its telnet peer.
    std::optional<std::string> clientAnswer;
    std::vector<std::string> opens;
    TerminalKind kind;
  } const cases[] = {
      {"ENiGMA, standard I/O, DOOR.SYS",
       "DOOR.SYS",
       EnigmaDoorSys().Text(),
       none,
       true,
       "",
       {},
       std::nullopt,
       {"stdio"},
       TerminalKind::kAnsi},
      {"ENiGMA, standard I/O, DOOR32.SYS with the handle -1",
       "door32.sys",
       EnigmaDoor32Sys().Text(),
       none,
       true,
       "",
       {},
       std::nullopt,
       {"fd -1 telnet", "stdio"},
       TerminalKind::kAnsi},
      {"ENiGMA, its socket mode through --connect",
       "door32.sys",
       EnigmaDoor32Sys().Text(),
       none,
       false,
       "localhost",
       {},
       std::nullopt,
       {"connect localhost 2323"},
       TerminalKind::kAnsi},
      {"Synchronet, standard I/O, a caller with ANSI",
       "DOOR.SYS",
       SynchronetDoorSys("GR").Text(),
       synchronet,
       true,
       "",
       {},
       std::nullopt,
       {"stdio"},
       TerminalKind::kAnsi},
      {"Synchronet, standard I/O, a caller without ANSI",
       "DOOR.SYS",
       SynchronetDoorSys("NG").Text(),
       synchronet,
       true,
       "",
       {},
       std::nullopt,
       {"stdio"},
       TerminalKind::kBbs},
      // Its socket carries plain bytes though DOOR32.SYS says telnet: no question, no
      // telnet handling, and it clears the caller's screen itself.
      {"Synchronet, socket, DOOR32.SYS",
       "DOOR32.SYS",
       Door32Sys{.handle = "5", .software = synchronetSoftware}.Text(),
       synchronet,
       false,
       "",
       {5},
       std::string("XTERM"),
       {"fd 5"},
       TerminalKind::kBbs},
      {"Synchronet, socket, known by DOOR32.SYS alone",
       "DOOR32.SYS",
       Door32Sys{.handle = "5", .software = synchronetSoftware}.Text(),
       none,
       false,
       "",
       {5},
       std::string("XTERM"),
       {"fd 5"},
       TerminalKind::kBbs},
      {"WWIV, a STDIO chain",
       "DOOR.SYS",
       WwivDoorSys().Text(),
       wwiv,
       true,
       "",
       {},
       std::nullopt,
       {"stdio"},
       TerminalKind::kBbs},
      {"WWIV, DOOR32.SYS on standard I/O",
       "door32.sys",
       Door32Sys{.lineType = "0", .handle = "0", .software = "WWIV 5.9.0"}.Text(),
       none,
       true,
       "",
       {},
       std::nullopt,
       {"stdio"},
       TerminalKind::kBbs},
      // Where the door is the client's telnet peer, the client's own answer.
      {"another host's telnet socket",
       "DOOR32.SYS",
       Door32Sys{.handle = "5"}.Text(),
       none,
       false,
       "",
       {5},
       std::string("XTERM-256COLOR"),
       {"fd 5 telnet"},
       TerminalKind::kUtf8},
      {"another host, standard I/O, a caller without ANSI",
       "DOOR.SYS",
       DoorSys{.graphics = "NG"}.Text(),
       none,
       true,
       "",
       {},
       std::nullopt,
       {"stdio"},
       TerminalKind::kBbs},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeMachine machine;
    Door door(machine.Machine());
    machine.opener.openDescriptors = c.openDescriptors;
    // Only a telnet line can carry the question; the fake asks whenever it is let.
    const bool telnetPeer = !c.opens.empty() && c.opens.back().ends_with(" telnet");
    machine.Line().canAskTerminalType = telnetPeer && c.clientAnswer.has_value();
    if (c.clientAnswer) {
      machine.Line().terminalType = {TerminalTypeAnswer::State::kNamed, *c.clientAnswer};
    }
    machine.dir.Write("ZQ-3.CFG", ConfigFile{}.Text());
    std::filesystem::create_directory(machine.dir.Path() / "node1");
    machine.dir.Write("node1/" + c.dropName, c.drop);
    StartOptions options{"ZQ-3.CFG", c.stdio, (machine.dir.Path() / "node1" / c.dropName).string()};
    options.terminal = std::nullopt;
    options.hostEnvironment = c.environment;
    options.connectHost = c.connect;
    options.connectPort = c.connect.empty() ? "" : "2323";
    door.StartSession(options);
    EXPECT_EQ(machine.opener.openTexts, c.opens);
    EXPECT_EQ(door.Line().Kind(), c.kind);
    EXPECT_EQ(machine.Line().terminalTypeAsked, telnetPeer && c.clientAnswer.has_value());
  }
}

TEST(HostTerminal, HostsAreKnownByTheirMarks) {
  struct Case {
    HostEnvironment environment;
    const char* software;
    HostProgram host;
  } const cases[] = {
      {{}, "", HostProgram::kOther},
      {{}, "Loopback BBS", HostProgram::kOther},
      {{.synchronetNode = "/sbbs/node2/"}, "", HostProgram::kSynchronet},
      {{}, "synchronet BBS for Linux Version 3.22a", HostProgram::kSynchronet},
      {{.wwivInstance = "3"}, "", HostProgram::kWwiv},
      {{}, "WWIV 5.9.0", HostProgram::kWwiv},
      // A name that only contains a host's is not that host.
      {{}, "My Synchronet BBS", HostProgram::kOther},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.software);
    EXPECT_EQ(HostOfDoor(c.environment, c.software), c.host);
  }
}

}  // namespace
}  // namespace zq::test
