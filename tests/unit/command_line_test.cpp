#include "door/command_line.h"

#include <gtest/gtest.h>

namespace zq {
namespace {

TEST(CommandLine, OptionsBeforeTheClassicArgument) {
  struct Case {
    std::vector<std::string> arguments;
    std::string argument;
    bool stdio;
    std::string dropFile;
    bool help;
    bool version;
    std::string error;
  } const cases[] = {
      {{"ZQ-3.CFG"}, "ZQ-3.CFG", false, "", false, false, ""},
      {{"LOCAL"}, "LOCAL", false, "", false, false, ""},
      {{}, "", false, "", false, false, ""},
      {{"ZQ-3.CFG", "extra"}, "ZQ-3.CFG extra", false, "", false, false, ""},
      {{"--stdio", "ZQ-3.CFG"}, "ZQ-3.CFG", true, "", false, false, ""},
      {{"--dropfile", "/bbs/node1/door32.sys", "--stdio", "zq-3.cfg"},
       "zq-3.cfg",
       true,
       "/bbs/node1/door32.sys",
       false,
       false,
       ""},
      // After the argument nothing is an option any more.
      {{"ZQ-3.CFG", "--stdio"}, "ZQ-3.CFG --stdio", false, "", false, false, ""},
      {{"--help"}, "", false, "", true, false, ""},
      {{"--version"}, "", false, "", false, true, ""},
      {{"--dropfile"}, "", false, "", false, false, "--dropfile needs the path of a drop file"},
      {{"--dropfile", "", "ZQ-3.CFG"},
       "",
       false,
       "",
       false,
       false,
       "--dropfile needs the path of a drop file"},
      {{"--socket", "ZQ-3.CFG"}, "", false, "", false, false, "unknown option --socket"},
      {{"-x", "ZQ-3.CFG"}, "", false, "", false, false, "unknown option -x"},
      // The start of more than one option's name.
      {{"--t=utf8", "ZQ-3.CFG"},
       "",
       false,
       "",
       false,
       false,
       "option --t is ambiguous: it may be --terminal or --telnet"},
      {{"--l", "2", "ZQ-3.CFG"},
       "",
       false,
       "",
       false,
       false,
       "option --l is ambiguous: it may be --linger or --log"},
      // The start of one name is that option.
      {{"--std", "ZQ-3.CFG"}, "ZQ-3.CFG", true, "", false, false, ""},
      {{"-h"}, "", false, "", true, false, ""},
      {{"-V"}, "", false, "", false, true, ""},
      {{"--dropfile=/bbs/node2/DOOR.SYS", "ZQ-3.CFG"},
       "ZQ-3.CFG",
       false,
       "/bbs/node2/DOOR.SYS",
       false,
       false,
       ""},
      {{"--dropfile=", "ZQ-3.CFG"},
       "",
       false,
       "",
       false,
       false,
       "--dropfile needs the path of a drop file"},
      // "--" ends the options: a configuration file may have any name.
      {{"--stdio", "--", "--help"}, "--help", true, "", false, false, ""},
      {{"--", "local"}, "local", false, "", false, false, ""},
  };
  for (const auto& c : cases) {
    const CommandLine line = ParseCommandLine(c.arguments);
    const std::string shown = ::testing::PrintToString(c.arguments);
    EXPECT_EQ(line.options.argument, c.argument) << shown;
    EXPECT_EQ(line.options.stdio, c.stdio) << shown;
    EXPECT_EQ(line.options.dropFile, c.dropFile) << shown;
    EXPECT_EQ(line.help, c.help) << shown;
    EXPECT_EQ(line.version, c.version) << shown;
    EXPECT_EQ(line.error, c.error) << shown;
  }
}

TEST(CommandLine, TheVisitLog) {
  EXPECT_EQ(ParseCommandLine({"--log", "/var/log/zq3.log", "ZQ-3.CFG"}).visitLog,
            "/var/log/zq3.log");
  EXPECT_EQ(ParseCommandLine({"--log=visits.log", "ZQ-3.CFG"}).visitLog, "visits.log");
  EXPECT_EQ(ParseCommandLine({"ZQ-3.CFG"}).visitLog, "");
  EXPECT_EQ(ParseCommandLine({"--log"}).error, "--log needs the path of the visit log");
  EXPECT_EQ(ParseCommandLine({"--log=", "ZQ-3.CFG"}).error,
            "--log needs the path of the visit log");
}

TEST(CommandLine, TheCheck) {
  const CommandLine named = ParseCommandLine({"--check", "--log", "v.log", "ZQ-3.CFG"});
  EXPECT_TRUE(named.check);
  EXPECT_EQ(named.options.argument, "ZQ-3.CFG");
  EXPECT_EQ(named.visitLog, "v.log");
  const CommandLine alone = ParseCommandLine({"--check"});
  EXPECT_TRUE(alone.check);
  EXPECT_EQ(alone.options.argument, "");
  EXPECT_FALSE(ParseCommandLine({"ZQ-3.CFG"}).check);
}

TEST(CommandLine, ASecondParseStartsAfresh) {
  EXPECT_EQ(ParseCommandLine({"--stdio", "A.CFG"}).options.argument, "A.CFG");
  const CommandLine again = ParseCommandLine({"B.CFG"});
  EXPECT_EQ(again.options.argument, "B.CFG");
  EXPECT_FALSE(again.options.stdio);
}

TEST(CommandLine, VersionAndLocalStarts) {
  // The number is the project's own; the package check holds it to the .deb's version.
  EXPECT_EQ(VersionText(), "ZQ-3 (Korvanth) " ZQ_VERSION "\n");
  EXPECT_TRUE(IsLocalStart({"  local"}));
  EXPECT_TRUE(IsLocalStart({"LOCAL"}));
  EXPECT_FALSE(IsLocalStart({"LOCAL.CFG"}));
  EXPECT_FALSE(IsLocalStart({""}));
}

}  // namespace
}  // namespace zq

namespace zq {
namespace {

TEST(CommandLine, TheCallersTerminalAndLine) {
  struct Case {
    std::vector<std::string> arguments;
    std::optional<TerminalKind> terminal;
    TelnetMode telnet;
    std::string host, port;
    bool anyAddress;
    double linger;
    std::string error;
  } const cases[] = {
      // Today's start: an ANSI-BBS terminal, telnet as the drop file says, a 2 s linger.
      {{"ZQ-3.CFG"}, TerminalKind::kBbs, TelnetMode::kAuto, "", "", false, 2, ""},
      {{"--terminal=utf8", "ZQ-3.CFG"},
       TerminalKind::kUtf8,
       TelnetMode::kAuto,
       "",
       "",
       false,
       2,
       ""},
      {{"--terminal", "ANSI", "ZQ-3.CFG"},
       TerminalKind::kAnsi,
       TelnetMode::kAuto,
       "",
       "",
       false,
       2,
       ""},
      {{"--terminal=auto", "ZQ-3.CFG"}, std::nullopt, TelnetMode::kAuto, "", "", false, 2, ""},
      {{"--terminal=vt100", "ZQ-3.CFG"},
       TerminalKind::kBbs,
       TelnetMode::kAuto,
       "",
       "",
       false,
       2,
       "--terminal needs bbs, ansi, utf8 or auto"},
      {{"--terminal"},
       TerminalKind::kBbs,
       TelnetMode::kAuto,
       "",
       "",
       false,
       2,
       "--terminal needs bbs, ansi, utf8 or auto"},
      // --telnet alone is on; its value only after "=".
      {{"--telnet", "ZQ-3.CFG"}, TerminalKind::kBbs, TelnetMode::kOn, "", "", false, 2, ""},
      {{"--telnet=off", "ZQ-3.CFG"}, TerminalKind::kBbs, TelnetMode::kOff, "", "", false, 2, ""},
      {{"--telnet=auto", "ZQ-3.CFG"}, TerminalKind::kBbs, TelnetMode::kAuto, "", "", false, 2, ""},
      {{"--telnet=yes", "ZQ-3.CFG"},
       TerminalKind::kBbs,
       TelnetMode::kAuto,
       "",
       "",
       false,
       2,
       "--telnet takes on, off or auto"},
      {{"--connect=127.0.0.1:2323", "ZQ-3.CFG"},
       TerminalKind::kBbs,
       TelnetMode::kAuto,
       "127.0.0.1",
       "2323",
       false,
       2,
       ""},
      {{"--connect", "localhost:9", "--connect-any", "ZQ-3.CFG"},
       TerminalKind::kBbs,
       TelnetMode::kAuto,
       "localhost",
       "9",
       true,
       2,
       ""},
      {{"--connect=[::1]:65535", "ZQ-3.CFG"},
       TerminalKind::kBbs,
       TelnetMode::kAuto,
       "::1",
       "65535",
       false,
       2,
       ""},
      {{"--connect=::1:23", "ZQ-3.CFG"},
       TerminalKind::kBbs,
       TelnetMode::kAuto,
       "",
       "",
       false,
       2,
       "--connect needs HOST:PORT, with a port from 1 to 65535"},
      {{"--connect=host:0", "ZQ-3.CFG"},
       TerminalKind::kBbs,
       TelnetMode::kAuto,
       "",
       "",
       false,
       2,
       "--connect needs HOST:PORT, with a port from 1 to 65535"},
      {{"--connect=host:70000", "ZQ-3.CFG"},
       TerminalKind::kBbs,
       TelnetMode::kAuto,
       "",
       "",
       false,
       2,
       "--connect needs HOST:PORT, with a port from 1 to 65535"},
      {{"--connect=:23", "ZQ-3.CFG"},
       TerminalKind::kBbs,
       TelnetMode::kAuto,
       "",
       "",
       false,
       2,
       "--connect needs HOST:PORT, with a port from 1 to 65535"},
      {{"--connect=host", "ZQ-3.CFG"},
       TerminalKind::kBbs,
       TelnetMode::kAuto,
       "",
       "",
       false,
       2,
       "--connect needs HOST:PORT, with a port from 1 to 65535"},
      {{"--connect-any", "ZQ-3.CFG"},
       TerminalKind::kBbs,
       TelnetMode::kAuto,
       "",
       "",
       true,
       2,
       "--connect-any goes with --connect"},
      {{"--stdio", "--connect=127.0.0.1:23", "ZQ-3.CFG"},
       TerminalKind::kBbs,
       TelnetMode::kAuto,
       "127.0.0.1",
       "23",
       false,
       2,
       "--connect and --stdio name two different lines; give one of them"},
      {{"--linger=0", "ZQ-3.CFG"}, TerminalKind::kBbs, TelnetMode::kAuto, "", "", false, 0, ""},
      {{"--linger", "4.5", "ZQ-3.CFG"},
       TerminalKind::kBbs,
       TelnetMode::kAuto,
       "",
       "",
       false,
       4.5,
       ""},
      {{"--linger=-1", "ZQ-3.CFG"},
       TerminalKind::kBbs,
       TelnetMode::kAuto,
       "",
       "",
       false,
       2,
       "--linger needs a number of seconds from 0 to 60"},
      {{"--linger=61", "ZQ-3.CFG"},
       TerminalKind::kBbs,
       TelnetMode::kAuto,
       "",
       "",
       false,
       2,
       "--linger needs a number of seconds from 0 to 60"},
      {{"--linger=2s", "ZQ-3.CFG"},
       TerminalKind::kBbs,
       TelnetMode::kAuto,
       "",
       "",
       false,
       2,
       "--linger needs a number of seconds from 0 to 60"},
      {{"--linger=nan", "ZQ-3.CFG"},
       TerminalKind::kBbs,
       TelnetMode::kAuto,
       "",
       "",
       false,
       2,
       "--linger needs a number of seconds from 0 to 60"},
  };
  for (const auto& c : cases) {
    const CommandLine line = ParseCommandLine(c.arguments);
    const std::string shown = ::testing::PrintToString(c.arguments);
    EXPECT_EQ(line.error, c.error) << shown;
    if (!c.error.empty()) continue;
    EXPECT_EQ(line.options.terminal, c.terminal) << shown;
    EXPECT_EQ(line.options.telnet, c.telnet) << shown;
    EXPECT_EQ(line.options.connectHost, c.host) << shown;
    EXPECT_EQ(line.options.connectPort, c.port) << shown;
    EXPECT_EQ(line.options.connectAnyAddress, c.anyAddress) << shown;
    EXPECT_EQ(line.options.lingerSeconds, c.linger) << shown;
    EXPECT_EQ(line.options.argument, "ZQ-3.CFG") << shown;
  }
}

}  // namespace
}  // namespace zq
