/*
 * Feeds word lists to ParseCommandLine and checks the CommandLine it returns: the start options,
 * the help, version and check flags, the visit log path and the error text. A bad command line
 * comes back as text in the error field, so the tests compare wording exactly. Two tests run
 * tables of cases, one for the general options and one for the caller's terminal and connection;
 * the short tests between them take the visit log, the check, repeated parsing, the version text
 * and the recognition of a local start.
 */
#include "door/command_line.h"

#include <gtest/gtest.h>

namespace zq {
namespace {

// Options are read up to the first word that is not one; from there on the words are the argument.
// A long name may be shortened while it fits one option only: --std is accepted as --stdio, but
// --t fits both --terminal and --telnet and is refused.
TEST(CommandLine, OptionsBeforeTheClassicArgument) {
  // A row names what differs from a start without options.
  struct Case {
    // The words carry no program name: element 0 is already an option or the argument. Designated
    // initializers must follow the order of these fields, so a new field's place decides where
    // rows may name it.
    std::vector<std::string> arguments;
    // Words from the first non-option on, joined by one space: "ZQ-3.CFG" and "extra" give
    // "ZQ-3.CFG extra".
    std::string argument;
    bool stdio = false;
    std::string dropFile;
    bool help = false;
    bool version = false;
    // Empty means the words were accepted. Rows with an error leave the argument empty even where
    // ZQ-3.CFG follows the bad option, so parsing must not carry a later argument into the result.
    std::string error;
  } const cases[] = {
      {.arguments = {"ZQ-3.CFG"}, .argument = "ZQ-3.CFG"},
      {.arguments = {"LOCAL"}, .argument = "LOCAL"},
      {.arguments = {}},
      {.arguments = {"ZQ-3.CFG", "extra"}, .argument = "ZQ-3.CFG extra"},
      {.arguments = {"--stdio", "ZQ-3.CFG"}, .argument = "ZQ-3.CFG", .stdio = true},
      {.arguments = {"--dropfile", "/bbs/node1/door32.sys", "--stdio", "zq-3.cfg"},
       .argument = "zq-3.cfg",
       .stdio = true,
       .dropFile = "/bbs/node1/door32.sys"},
      // After the argument nothing is an option any more.
      {.arguments = {"ZQ-3.CFG", "--stdio"}, .argument = "ZQ-3.CFG --stdio"},
      {.arguments = {"--help"}, .help = true},
      {.arguments = {"--version"}, .version = true},
      {.arguments = {"--dropfile"}, .error = "--dropfile needs the path of a drop file"},
      {.arguments = {"--dropfile", "", "ZQ-3.CFG"},
       .error = "--dropfile needs the path of a drop file"},
      {.arguments = {"--socket", "ZQ-3.CFG"}, .error = "unknown option --socket"},
      {.arguments = {"-x", "ZQ-3.CFG"}, .error = "unknown option -x"},
      // The start of more than one option's name.
      {.arguments = {"--t=utf8", "ZQ-3.CFG"},
       .error = "option --t is ambiguous: it may be --terminal or --telnet"},
      {.arguments = {"--l", "2", "ZQ-3.CFG"},
       .error = "option --l is ambiguous: it may be --linger or --log"},
      // The start of one name is that option.
      {.arguments = {"--std", "ZQ-3.CFG"}, .argument = "ZQ-3.CFG", .stdio = true},
      {.arguments = {"-h"}, .help = true},
      {.arguments = {"-V"}, .version = true},
      {.arguments = {"--dropfile=/bbs/node2/DOOR.SYS", "ZQ-3.CFG"},
       .argument = "ZQ-3.CFG",
       .dropFile = "/bbs/node2/DOOR.SYS"},
      {.arguments = {"--dropfile=", "ZQ-3.CFG"},
       .error = "--dropfile needs the path of a drop file"},
      // "--" ends the options: a configuration file may have any name.
      {.arguments = {"--stdio", "--", "--help"}, .argument = "--help", .stdio = true},
      {.arguments = {"--", "local"}, .argument = "local"},
  };
  for (const auto& c : cases) {
    const CommandLine line = ParseCommandLine(c.arguments);
    // The checks do not stop the loop at a mismatch, so each message carries the row's words to
    // tell which case failed.
    const std::string shown = ::testing::PrintToString(c.arguments);
    // Shows too that an option took the right number of words: in the door32.sys row --dropfile
    // takes the path, --stdio takes nothing, and zq-3.cfg is left over.
    EXPECT_EQ(line.options.argument, c.argument) << shown;
    EXPECT_EQ(line.options.stdio, c.stdio) << shown;
    EXPECT_EQ(line.options.dropFile, c.dropFile) << shown;
    EXPECT_EQ(line.help, c.help) << shown;
    EXPECT_EQ(line.version, c.version) << shown;
    EXPECT_EQ(line.error, c.error) << shown;
  }
}

// The path may follow as its own word or after "=". A missing word and an empty value after "="
// give the same error.
TEST(CommandLine, TheVisitLog) {
  EXPECT_EQ(ParseCommandLine({"--log", "/var/log/zq3.log", "ZQ-3.CFG"}).visitLog,
            "/var/log/zq3.log");
  EXPECT_EQ(ParseCommandLine({"--log=visits.log", "ZQ-3.CFG"}).visitLog, "visits.log");
  // Without the option the path is empty, which is why an empty path cannot be accepted as a
  // value.
  EXPECT_EQ(ParseCommandLine({"ZQ-3.CFG"}).visitLog, "");
  EXPECT_EQ(ParseCommandLine({"--log"}).error, "--log needs the path of the visit log");
  EXPECT_EQ(ParseCommandLine({"--log=", "ZQ-3.CFG"}).error,
            "--log needs the path of the visit log");
}

TEST(CommandLine, TheCheck) {
  // --check takes no value: the next word, --log, is still read as an option with v.log as its
  // path.
  const CommandLine named = ParseCommandLine({"--check", "--log", "v.log", "ZQ-3.CFG"});
  EXPECT_TRUE(named.check);
  EXPECT_EQ(named.options.argument, "ZQ-3.CFG");
  EXPECT_EQ(named.visitLog, "v.log");
  // The check may stand without a configuration file; the argument then stays empty.
  const CommandLine alone = ParseCommandLine({"--check"});
  EXPECT_TRUE(alone.check);
  EXPECT_EQ(alone.options.argument, "");
  EXPECT_FALSE(ParseCommandLine({"ZQ-3.CFG"}).check);
}

// Parsing must keep nothing between calls. A position left over from the first call would lose
// B.CFG in the second, and a leftover flag would turn stdio on.
TEST(CommandLine, ASecondParseStartsAfresh) {
  EXPECT_EQ(ParseCommandLine({"--stdio", "A.CFG"}).options.argument, "A.CFG");
  const CommandLine again = ParseCommandLine({"B.CFG"});
  EXPECT_EQ(again.options.argument, "B.CFG");
  EXPECT_FALSE(again.options.stdio);
}

TEST(CommandLine, VersionAndLocalStarts) {
  // The number is the project's own; the package check holds it to the .deb's version.
  EXPECT_EQ(VersionText(), "ZQ-3 (Korvanth) " ZQ_VERSION "\n");
  // Leading blanks and letter case do not matter, but the whole word must match: LOCAL.CFG is a
  // file name although it begins with LOCAL.
  EXPECT_TRUE(IsLocalStart({"  local"}));
  EXPECT_TRUE(IsLocalStart({"LOCAL"}));
  EXPECT_FALSE(IsLocalStart({"LOCAL.CFG"}));
  EXPECT_FALSE(IsLocalStart({""}));
}

}  // namespace
}  // namespace zq

namespace zq {
namespace {

// Covers the options that choose the caller's terminal, telnet, an outgoing connection and the
// linger, with the pairs that depend on or exclude each other: --connect-any needs --connect, and
// --connect cannot go with --stdio.
TEST(CommandLine, TheCallersTerminalAndLine) {
  // A row names what differs from today's start, its first row.
  struct Case {
    std::vector<std::string> arguments;
    // No value stands for --terminal=auto, which differs from leaving the option out: that gives
    // kBbs.
    std::optional<TerminalKind> terminal = TerminalKind::kBbs;
    TelnetMode telnet = TelnetMode::kAuto;
    // The port stays text. Brackets around an IPv6 address are dropped, so [::1]:65535 gives "::1"
    // and "65535"; without them ::1:23 is refused, as its colons do not show where the host ends.
    std::string host, port;
    bool anyAddress = false;
    // Seconds, fractions allowed: 4.5 passes, while -1, 61, nan and a number with a unit, as in
    // 2s, are refused.
    double linger = 2;
    std::string error;
  } const cases[] = {
      // Today's start: an ANSI-BBS terminal, telnet as the drop file says, a 2 s linger.
      {.arguments = {"ZQ-3.CFG"}},
      {.arguments = {"--terminal=utf8", "ZQ-3.CFG"}, .terminal = TerminalKind::kUtf8},
      {.arguments = {"--terminal", "ANSI", "ZQ-3.CFG"}, .terminal = TerminalKind::kAnsi},
      {.arguments = {"--terminal=auto", "ZQ-3.CFG"}, .terminal = std::nullopt},
      {.arguments = {"--terminal=vt100", "ZQ-3.CFG"},
       .error = "--terminal needs bbs, ansi, utf8 or auto"},
      {.arguments = {"--terminal"}, .error = "--terminal needs bbs, ansi, utf8 or auto"},
      // --telnet alone is on; its value only after "=".
      {.arguments = {"--telnet", "ZQ-3.CFG"}, .telnet = TelnetMode::kOn},
      {.arguments = {"--telnet=off", "ZQ-3.CFG"}, .telnet = TelnetMode::kOff},
      {.arguments = {"--telnet=auto", "ZQ-3.CFG"}},
      {.arguments = {"--telnet=yes", "ZQ-3.CFG"}, .error = "--telnet takes on, off or auto"},
      {.arguments = {"--connect=127.0.0.1:2323", "ZQ-3.CFG"}, .host = "127.0.0.1", .port = "2323"},
      {.arguments = {"--connect", "localhost:9", "--connect-any", "ZQ-3.CFG"},
       .host = "localhost",
       .port = "9",
       .anyAddress = true},
      {.arguments = {"--connect=[::1]:65535", "ZQ-3.CFG"}, .host = "::1", .port = "65535"},
      {.arguments = {"--connect=::1:23", "ZQ-3.CFG"},
       .error = "--connect needs HOST:PORT, with a port from 1 to 65535"},
      {.arguments = {"--connect=host:0", "ZQ-3.CFG"},
       .error = "--connect needs HOST:PORT, with a port from 1 to 65535"},
      {.arguments = {"--connect=host:70000", "ZQ-3.CFG"},
       .error = "--connect needs HOST:PORT, with a port from 1 to 65535"},
      {.arguments = {"--connect=:23", "ZQ-3.CFG"},
       .error = "--connect needs HOST:PORT, with a port from 1 to 65535"},
      {.arguments = {"--connect=host", "ZQ-3.CFG"},
       .error = "--connect needs HOST:PORT, with a port from 1 to 65535"},
      {.arguments = {"--connect-any", "ZQ-3.CFG"},
       .anyAddress = true,
       .error = "--connect-any goes with --connect"},
      {.arguments = {"--stdio", "--connect=127.0.0.1:23", "ZQ-3.CFG"},
       .host = "127.0.0.1",
       .port = "23",
       .error = "--connect and --stdio name two different lines; give one of them"},
      {.arguments = {"--linger=0", "ZQ-3.CFG"}, .linger = 0},
      {.arguments = {"--linger", "4.5", "ZQ-3.CFG"}, .linger = 4.5},
      {.arguments = {"--linger=-1", "ZQ-3.CFG"},
       .error = "--linger needs a number of seconds from 0 to 60"},
      {.arguments = {"--linger=61", "ZQ-3.CFG"},
       .error = "--linger needs a number of seconds from 0 to 60"},
      {.arguments = {"--linger=2s", "ZQ-3.CFG"},
       .error = "--linger needs a number of seconds from 0 to 60"},
      {.arguments = {"--linger=nan", "ZQ-3.CFG"},
       .error = "--linger needs a number of seconds from 0 to 60"},
  };
  for (const auto& c : cases) {
    const CommandLine line = ParseCommandLine(c.arguments);
    const std::string shown = ::testing::PrintToString(c.arguments);
    EXPECT_EQ(line.error, c.error) << shown;
    // A refused line is judged by its message alone; what the parser had stored before it found
    // the error is left open.
    if (!c.error.empty()) continue;
    EXPECT_EQ(line.options.terminal, c.terminal) << shown;
    EXPECT_EQ(line.options.telnet, c.telnet) << shown;
    EXPECT_EQ(line.options.connectHost, c.host) << shown;
    EXPECT_EQ(line.options.connectPort, c.port) << shown;
    EXPECT_EQ(line.options.connectAnyAddress, c.anyAddress) << shown;
    EXPECT_EQ(line.options.lingerSeconds, c.linger) << shown;
    // Every accepted row ends in ZQ-3.CFG, so this catches an option that takes one word too many
    // or too few: --telnet must leave the next word alone, while --linger must take 4.5.
    EXPECT_EQ(line.options.argument, "ZQ-3.CFG") << shown;
  }
}

}  // namespace
}  // namespace zq
