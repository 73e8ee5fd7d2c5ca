// ZQ-3: the game, started by the BBS with its configuration file, or as `ZQ-3 LOCAL`.
#include <string>

#include "game/game.h"
#include "platform/os/posix_files.h"
#include "platform/os/system_clock.h"
#include "platform/os/terminal_console.h"
#include "platform/os/tty_line.h"

namespace {

zq::Next CloseAtOnce(zq::Game& game) { game.door.CloseDoor(); }

}  // namespace

int main(int argc, char** argv) {
  zq::StartOptions options;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) options.argument += ' ';
    options.argument += argv[i];
  }
  zq::TextScreen screen;
  auto console = zq::MakeConsole();
  zq::SystemClock clock;
  zq::StdRandom random;
  zq::PosixFiles files(".");
  zq::TtyLineOpener opener;
  zq::NullPortTable portTable;
  zq::Door door({screen, *console, clock, random, files, opener, portTable});
  return zq::RunGame(door, options, zq::Next{CloseAtOnce});
}
