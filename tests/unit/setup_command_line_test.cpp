#include "setup/setup_command_line.h"

#include <gtest/gtest.h>

namespace zq {
namespace {

TEST(SetupCommandLine, OnlyHelpAndVersion) {
  struct Case {
    std::vector<std::string> arguments;
    bool help;
    bool version;
    std::string error;
  } const cases[] = {
      {{}, false, false, ""},
      {{"--help"}, true, false, ""},
      {{"-h"}, true, false, ""},
      {{"--version"}, false, true, ""},
      {{"-V"}, false, true, ""},
      {{"--force"}, false, false, "unknown option --force"},
      {{"-q"}, false, false, "unknown option -q"},
      {{"ZQ-3.CFG"}, false, false, "no argument is taken, but \"ZQ-3.CFG\" was given"},
  };
  for (const Case& c : cases) {
    const SetupCommandLine line = ParseSetupCommandLine(c.arguments);
    const std::string shown = ::testing::PrintToString(c.arguments);
    EXPECT_EQ(line.help, c.help) << shown;
    EXPECT_EQ(line.version, c.version) << shown;
    EXPECT_EQ(line.error, c.error) << shown;
  }
  EXPECT_EQ(SetupVersionText(), "zqsetup (Korvanth) " ZQ_VERSION "\n");
}

}  // namespace
}  // namespace zq
