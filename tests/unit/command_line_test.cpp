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

TEST(CommandLine, ASecondParseStartsAfresh) {
  EXPECT_EQ(ParseCommandLine({"--stdio", "A.CFG"}).options.argument, "A.CFG");
  const CommandLine again = ParseCommandLine({"B.CFG"});
  EXPECT_EQ(again.options.argument, "B.CFG");
  EXPECT_FALSE(again.options.stdio);
}

TEST(CommandLine, VersionAndLocalStarts) {
  EXPECT_EQ(VersionText(), "Korvanth Version 2.0\n");
  EXPECT_TRUE(IsLocalStart({"  local"}));
  EXPECT_TRUE(IsLocalStart({"LOCAL"}));
  EXPECT_FALSE(IsLocalStart({"LOCAL.CFG"}));
  EXPECT_FALSE(IsLocalStart({""}));
}

}  // namespace
}  // namespace zq
