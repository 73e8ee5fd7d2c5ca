// zqsetup: writes the game's configuration file and the BBS's batch file.
#include <unistd.h>

#include <cstdio>
#include <exception>
#include <functional>
#include <memory>

#include "platform/os/posix_files.h"
#include "platform/os/stream_console.h"
#include "platform/os/system_clock.h"
#include "platform/os/terminal_console.h"
#include "setup/setup_dialogue.h"

int main() {
  // Keys come from the terminal only when the sysop sits at one; otherwise standard input
  // carries the answers as typed, so that a set-up can be scripted.
  const bool screenShown = ::isatty(STDOUT_FILENO) == 1;
  zq::SetupOutcome outcome;
  try {
    zq::TextScreen screen;
    std::unique_ptr<zq::Console> console = zq::MakeConsole();
    // A terminal that could not be set up yields no keys either.
    const bool keysFromTerminal = screenShown && ::isatty(STDIN_FILENO) == 1 &&
                                  dynamic_cast<zq::HeadlessConsole*>(console.get()) == nullptr;
    if (!keysFromTerminal) {
      console = std::make_unique<zq::StreamConsole>(STDIN_FILENO, std::move(console));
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
    zq::SetupMachine machine{screen, *console, clock, files, bell};
    outcome = zq::SetupDialogue(machine);
    // The console is destroyed here, putting the terminal back before the report below.
  } catch (const std::exception& failure) {
    outcome = {1, std::string("stopped: ") + failure.what()};
  }
  if (!outcome.report.empty()) std::fprintf(stderr, "zqsetup: %s\n", outcome.report.c_str());
  return outcome.exitStatus;
}
