// zqsetup: writes the game's configuration file and the BBS's batch file.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include <cstdio>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "os/posix_files.h"
#include "os/script_keys.h"
#include "os/standard_descriptors.h"
#include "os/system_clock.h"
#include "os/terminal_console.h"
#include "platform/failures.h"
#include "setup/setup_command_line.h"
#include "setup/setup_dialogue.h"

namespace {

// The door wrapper installed beside this program (the package's /usr/games/zq3-door, or
// PREFIX/bin/zq3-door), else the package's.
std::string DoorWrapper() {
  std::string self(4096, '\0');
  const ssize_t length = ::readlink("/proc/self/exe", self.data(), self.size());
  if (length > 0 && static_cast<std::size_t>(length) < self.size()) {
    self.resize(static_cast<std::size_t>(length));
    const std::string beside = self.substr(0, self.rfind('/') + 1) + "zq3-door";
    if (::access(beside.c_str(), X_OK) == 0) return beside;
  }
  return "/usr/games/zq3-door";
}

int MakeExecutable(const std::string& name) {
  if (::chmod(name.c_str(), 0755) == 0) return 0;
  return errno == ENOENT ? zq::kFileNotFound : zq::kPermissionDenied;
}

}  // namespace

int main(int argc, char** argv) {
  zq::OpenClosedStandardDescriptors();
  const zq::SetupCommandLine commandLine =
      zq::ParseSetupCommandLine(std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc));
  if (!commandLine.error.empty()) {
    std::fprintf(stderr, "zqsetup: %s\n\n%s", commandLine.error.c_str(),
                 zq::SetupUsageText().c_str());
    return 2;
  }
  if (commandLine.help || commandLine.version) {
    std::fputs((commandLine.help ? zq::SetupUsageText() : zq::SetupVersionText()).c_str(), stdout);
    return 0;
  }
  // Answers typed at this terminal need its screen to show the questions; answers from a
  // file or a pipe do not.
  if (::isatty(STDIN_FILENO) == 1) {
    const std::string refusal = zq::ScreenRefusal();
    if (!refusal.empty()) {
      std::fprintf(stderr,
                   "zqsetup: the set-up needs this terminal to show its questions, and %s.\n",
                   refusal.c_str());
      return 2;
    }
  }
  const bool screenShown = ::isatty(STDOUT_FILENO) == 1;
  // The screens are drawn at fixed rows and columns of 80 x 25.
  if (screenShown) {
    const std::string refusal = zq::SizeRefusal();
    if (!refusal.empty()) {
      std::fprintf(stderr, "zqsetup: %s.\n", refusal.c_str());
      return 2;
    }
  }
  zq::SetupOutcome outcome;
  std::vector<std::string> warnings;
  try {
    zq::TextScreen screen;
    // Keys come from the terminal only when the sysop sits at one; otherwise standard input
    // carries the answers as typed, so that a set-up can be scripted, and the screen is
    // still drawn wherever standard output is a terminal.
    std::unique_ptr<zq::Console> console;
    if (screenShown && ::isatty(STDIN_FILENO) == 1) console = zq::MakeConsole();
    // A terminal that could not be set up yields no keys either.
    if (console == nullptr || !console->YieldsKeys()) {
      if (console == nullptr) console = zq::MakeDrawingConsole();
      console = std::make_unique<zq::ScriptKeys>(STDIN_FILENO, std::move(console));
    }
    zq::SystemClock clock;
    zq::PosixFiles files(".");
    std::function<void()> bell;
    if (screenShown) {
      bell = [] {
        if (::write(STDOUT_FILENO, "\a", 1) < 0) {
          // A bell that cannot be rung is no reason to stop the set-up.
        }
      };
    }
    zq::SetupMachine machine{screen, *console, clock, files, bell, MakeExecutable, DoorWrapper()};
    outcome = zq::SetupDialogue(machine);
    warnings = files.Warnings();
    // The console is destroyed here, putting the terminal back before the report below.
  } catch (const std::exception& failure) {
    outcome = {1, std::string("stopped: ") + failure.what()};
  }
  if (!outcome.report.empty()) std::fprintf(stderr, "zqsetup: %s\n", outcome.report.c_str());
  for (const std::string& warning : warnings)
    std::fprintf(stderr, "zqsetup: %s\n", warning.c_str());
  return outcome.exitStatus;
}
