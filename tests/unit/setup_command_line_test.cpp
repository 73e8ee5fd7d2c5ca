/*
 * Runs the setup program's argument parser over a table of argument lists and compares both flags
 * and the error text with what the row expects; a field the row leaves out stands for false or no
 * error. The version text is checked once, after the table.
 */
#include "setup/setup_command_line.h"

#include <gtest/gtest.h>

namespace zq {
namespace {

TEST(SetupCommandLine, OnlyHelpAndVersion) {
  struct Case {
    std::vector<std::string> arguments;
    bool help = false;
    bool version = false;
    std::string error;
  } const cases[] = {
      {.arguments = {}},
      {.arguments = {"--help"}, .help = true},
      {.arguments = {"-h"}, .help = true},
      {.arguments = {"--version"}, .version = true},
      {.arguments = {"-V"}, .version = true},
      {.arguments = {"--force"}, .error = "unknown option --force"},
      {.arguments = {"-q"}, .error = "unknown option -q"},
      {.arguments = {"ZQ-3.CFG"}, .error = "no argument is taken, but \"ZQ-3.CFG\" was given"},
  };
  for (const Case& c : cases) {
    const SetupCommandLine line = ParseSetupCommandLine(c.arguments);
    // Rows have no names, so the printed arguments identify a failing one.
    const std::string shown = ::testing::PrintToString(c.arguments);
    EXPECT_EQ(line.help, c.help) << shown;
    EXPECT_EQ(line.version, c.version) << shown;
    EXPECT_EQ(line.error, c.error) << shown;
  }
  EXPECT_EQ(SetupVersionText(), "zqsetup (Korvanth) " ZQ_VERSION "\n");
}

}  // namespace
}  // namespace zq
