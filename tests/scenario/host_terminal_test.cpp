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
#include "tests/support/host_drop_files.h"
#include "tests/support/start_files.h"

namespace zq::test {
namespace {

// Each case plays one start of the door from beginning to end against a fresh fake machine: the
// drop file is written, the host's environment and start options are set, and StartSession runs.
// Three results are then checked together: which lines were tried and in what order, which
// terminal kind was settled on, and whether the client was asked for its terminal type. The second
// test takes the host recognition by itself, without a session.
TEST(HostTerminal, AutoTakesWhatEachHostTells) {
  const HostEnvironment none{};
  const HostEnvironment synchronet{.synchronetNode = "/sbbs/node1/"};
  const HostEnvironment wwiv{.wwivInstance = "1"};
  struct Case {
    const char* name;
    std::string dropName;
    std::string drop;
    HostEnvironment environment;
    // Left false, the line has to come from the drop file's handle or from connect.
    bool stdio = false;
    std::string connect;  // --connect's host
    // Descriptors the fake opener treats as open. The cases with handle 5 list it; the one with
    // handle -1 lists none, so that attempt fails and standard I/O follows.
    std::vector<int> openDescriptors;
    // A client that would answer the question, where the door is its telnet peer.
    std::optional<std::string> clientAnswer;
    // Every attempt in order, failed ones included, so the last entry is the line the session ends
    // up on.
    std::vector<std::string> opens;
    TerminalKind kind;
  } const cases[] = {
      {.name = "ENiGMA, standard I/O, DOOR.SYS",
       .dropName = "DOOR.SYS",
       .drop = EnigmaDoorSys().Text(),
       .environment = none,
       .stdio = true,
       .opens = {"stdio"},
       .kind = TerminalKind::kAnsi},
      {.name = "ENiGMA, standard I/O, DOOR32.SYS with the handle -1",
       .dropName = "door32.sys",
       .drop = EnigmaDoor32Sys().Text(),
       .environment = none,
       .stdio = true,
       .opens = {"fd -1 telnet", "stdio"},
       .kind = TerminalKind::kAnsi},
      {.name = "ENiGMA, its socket mode through --connect",
       .dropName = "door32.sys",
       .drop = EnigmaDoor32Sys().Text(),
       .environment = none,
       .connect = "localhost",
       .opens = {"connect localhost 2323"},
       .kind = TerminalKind::kAnsi},
      {.name = "Synchronet, standard I/O, a caller with ANSI",
       .dropName = "DOOR.SYS",
       .drop = SynchronetDoorSys("GR").Text(),
       .environment = synchronet,
       .stdio = true,
       .opens = {"stdio"},
       .kind = TerminalKind::kAnsi},
      {.name = "Synchronet, standard I/O, a caller without ANSI",
       .dropName = "DOOR.SYS",
       .drop = SynchronetDoorSys("NG").Text(),
       .environment = synchronet,
       .stdio = true,
       .opens = {"stdio"},
       .kind = TerminalKind::kBbs},
      // Its socket carries plain bytes though DOOR32.SYS says telnet: no question, no
      // telnet handling, and it clears the caller's screen itself.
      {.name = "Synchronet, socket, DOOR32.SYS",
       .dropName = "DOOR32.SYS",
       .drop = Door32Sys{.handle = "5", .software = kSynchronetSoftware}.Text(),
       .environment = synchronet,
       .openDescriptors = {5},
       .clientAnswer = std::string("XTERM"),
       .opens = {"fd 5"},
       .kind = TerminalKind::kBbs},
      {.name = "Synchronet, socket, known by DOOR32.SYS alone",
       .dropName = "DOOR32.SYS",
       .drop = Door32Sys{.handle = "5", .software = kSynchronetSoftware}.Text(),
       .environment = none,
       .openDescriptors = {5},
       .clientAnswer = std::string("XTERM"),
       .opens = {"fd 5"},
       .kind = TerminalKind::kBbs},
      {.name = "WWIV, a STDIO chain",
       .dropName = "DOOR.SYS",
       .drop = WwivDoorSys().Text(),
       .environment = wwiv,
       .stdio = true,
       .opens = {"stdio"},
       .kind = TerminalKind::kBbs},
      {.name = "WWIV, DOOR32.SYS on standard I/O",
       .dropName = "door32.sys",
       .drop = Door32Sys{.lineType = "0", .handle = "0", .software = "WWIV 5.9.0"}.Text(),
       .environment = none,
       .stdio = true,
       .opens = {"stdio"},
       .kind = TerminalKind::kBbs},
      // Where the door is the client's telnet peer, the client's own answer.
      {.name = "another host's telnet socket",
       .dropName = "DOOR32.SYS",
       .drop = Door32Sys{.handle = "5"}.Text(),
       .environment = none,
       .openDescriptors = {5},
       .clientAnswer = std::string("XTERM-256COLOR"),
       .opens = {"fd 5 telnet"},
       .kind = TerminalKind::kUtf8},
      {.name = "another host, standard I/O, a caller without ANSI",
       .dropName = "DOOR.SYS",
       .drop = DoorSys{.graphics = "NG"}.Text(),
       .environment = none,
       .stdio = true,
       .opens = {"stdio"},
       .kind = TerminalKind::kBbs},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeMachine machine;
    Door door(machine.Machine());
    machine.opener.openDescriptors = c.openDescriptors;
    // Only a telnet line can carry the question; the fake asks whenever it is let.
    const bool telnetPeer = !c.opens.empty() && c.opens.back().ends_with(" telnet");
    // With "fd 5 telnet" last and an answer given, this is true. Synchronet's "fd 5" makes it
    // false even though that case has an answer too.
    machine.Line().canAskTerminalType = telnetPeer && c.clientAnswer.has_value();
    // Set even where the question must not be asked: the Synchronet socket cases hold XTERM ready
    // and still expect kBbs.
    if (c.clientAnswer) {
      machine.Line().terminalType = {TerminalTypeAnswer::State::kNamed, *c.clientAnswer};
    }
    machine.dir.Write("ZQ-3.CFG", ConfigFile{}.Text());
    // The drop file lies in a node directory below the one with the configuration, so the
    // directory must exist before the write and the door is given the drop file's full path.
    std::filesystem::create_directory(machine.dir.Path() / "node1");
    machine.dir.Write("node1/" + c.dropName, c.drop);
    StartOptions options{"ZQ-3.CFG", c.stdio, (machine.dir.Path() / "node1" / c.dropName).string()};
    // Empty stands for auto; a fixed kind here would bypass what the cases test.
    options.terminal = std::nullopt;
    options.hostEnvironment = c.environment;
    options.connectHost = c.connect;
    // The port goes only with a host: "localhost" gives the expected "connect localhost 2323", and
    // without a host both stay empty.
    options.connectPort = c.connect.empty() ? "" : "2323";
    door.StartSession(options);
    // The whole list is compared, so an extra attempt or a changed order fails as well as a wrong
    // line.
    EXPECT_EQ(machine.opener.openTexts, c.opens);
    EXPECT_EQ(door.Line().Kind(), c.kind);
    // Checked in both directions: a question left out on a telnet line fails, and so does one put
    // to a line that carries plain bytes.
    EXPECT_EQ(machine.Line().terminalTypeAsked, telnetPeer && c.clientAnswer.has_value());
  }
}

// No row sets more than one mark, an environment value or a software name, so each host is shown
// to be known by either one alone.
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
    // Rows without a software name leave this trace empty; their place in the table and the
    // expected host tell them apart.
    SCOPED_TRACE(c.software);
    EXPECT_EQ(HostOfDoor(c.environment, c.software), c.host);
  }
}

}  // namespace
}  // namespace zq::test
