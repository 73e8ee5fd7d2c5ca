// ZQ-3: the game, started by the BBS with its configuration file, or as `ZQ-3 LOCAL`.
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "door/command_line.h"
#include "game/game.h"
#include "platform/os/posix_files.h"
#include "platform/os/system_clock.h"
#include "platform/os/terminal_console.h"
#include "platform/os/tty_line.h"
#include "scores/screens.h"

int main(int argc, char** argv) {
  const zq::CommandLine commandLine =
      zq::ParseCommandLine(std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc));
  if (!commandLine.error.empty()) {
    std::fprintf(stderr, "ZQ-3: %s\n\n%s", commandLine.error.c_str(), zq::UsageText().c_str());
    return 2;
  }
  if (commandLine.help || commandLine.version) {
    std::fputs((commandLine.help ? zq::UsageText() : zq::VersionText()).c_str(), stdout);
    return 0;
  }
  const zq::StartOptions& options = commandLine.options;
  zq::TextScreen screen;
  // With the caller on standard input and output the sysop's screen stays in memory: the
  // BBS shows the sysop what the caller sees. A LOCAL game is played on that terminal.
  std::unique_ptr<zq::Console> console;
  if (options.stdio && !zq::IsLocalStart(options)) {
    console = std::make_unique<zq::HeadlessConsole>();
  } else {
    console = zq::MakeConsole();
  }
  zq::SystemClock clock;
  zq::StdRandom random;
  zq::PosixFiles files(".");
  // SIGHUP and SIGTERM end a game with a caller as a lost carrier does.
  zq::TtyLineOpener opener(true);
  zq::NullPortTable portTable;
  zq::Door door({screen, *console, clock, random, files, opener, portTable});
  return zq::RunGame(door, options, zq::Next{zq::TitleScreen});
}
