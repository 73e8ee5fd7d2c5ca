/*
 * Walks PATH entry by entry for an executable file and reads the CI variable; ZQ_REQUIRE_PROGRAM
 * combines the two answers to run, skip or fail a test.
 */
#include "tests/support/required_program.h"

#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <string_view>
#include <system_error>

namespace zq::test {

bool HaveProgram(const std::string& name) {
  const char* path = std::getenv("PATH");
  // An unset PATH is searched like an empty one: a single empty entry.
  std::string_view rest = path != nullptr ? path : "";
  while (true) {
    const std::size_t colon = rest.find(':');
    // An empty entry is the current directory, as the shell takes it.
    const std::string_view entry = rest.substr(0, colon);
    const std::filesystem::path candidate =
        std::filesystem::path(entry.empty() ? "." : std::string(entry)) / name;
    // X_OK also holds for a searchable directory, hence the second check, whose error_code form
    // reports failure without throwing.
    std::error_code error;
    if (::access(candidate.c_str(), X_OK) == 0 &&
        !std::filesystem::is_directory(candidate, error)) {
      return true;
    }
    if (colon == std::string_view::npos) return false;
    rest.remove_prefix(colon + 1);
  }
}

bool InCi() {
  const char* ci = std::getenv("CI");
  if (ci == nullptr) return false;
  std::string lower = ci;
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return lower == "true" || lower == "1";
}

}  // namespace zq::test
