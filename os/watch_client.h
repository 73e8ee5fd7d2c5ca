// `ZQ-3 --watch`: the sysop's side of the watch sockets of the games running in a game
// directory (os/watch_console.h). It lists the games, asking each socket for its
// node, caller and start time and removing those whose game is gone, and attaches to one:
// the game's 80 x 25 screen drawn in this terminal (os/terminal_console.h), live, and this
// terminal's keys sent to the game as the sysop's, F7, F8 and F10 among them. Ctrl-]
// detaches and leaves the game running.
#pragma once

#include <string>

#include "os/signal_watch.h"

namespace zq {

// The key that detaches a watcher, Ctrl-], which the game never needs.
inline constexpr unsigned char kDetachKey = 29;

struct WatchRequest {
  // The game directory, or a file in it (the configuration file); empty for the working
  // directory.
  std::string directory;
  // The node number or the process id of the game to attach to; empty to list the games
  // and, on a terminal, ask which to watch.
  std::string which;
};

// Runs the request on this terminal; the program's exit status. What went wrong is said
// on stderr.
int RunWatch(const WatchRequest& request, SignalWatch* signals);

}  // namespace zq
