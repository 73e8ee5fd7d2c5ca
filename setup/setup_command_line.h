// The set-up program's command line: it takes no argument, only --help and --version.
#pragma once

#include <string>
#include <vector>

namespace zq {

struct SetupCommandLine {
  bool help = false;
  bool version = false;
  // Why the command line cannot be used; empty when it can.
  std::string error{};
};

// `arguments` without the program's name.
SetupCommandLine ParseSetupCommandLine(const std::vector<std::string>& arguments);

// What --help prints.
std::string SetupUsageText();
// What --version prints.
std::string SetupVersionText();

}  // namespace zq
