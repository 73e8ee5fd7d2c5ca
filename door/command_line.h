// The game's command line: the classic argument (LOCAL or the configuration file) and
// the options that BBS programs of today pass before it.
#pragma once

#include <string>
#include <vector>

#include "door/door.h"

namespace zq {

// --linger when the command line does not give it: long enough to read a line or two.
inline constexpr double kDefaultLingerSeconds = 2;
// The longest linger the command line takes: the node is the BBS's, not the game's.
inline constexpr double kMostLingerSeconds = 60;

struct CommandLine {
  StartOptions options;
  bool help = false;
  bool version = false;
  // --check: the files a first caller would meet are checked, and no game is played.
  bool check = false;
  // --log FILE: the sysop's visit log, one line appended for each visit; empty for none.
  std::string visitLog{};
  // --watch[=NODE]: list the games running in the game directory (the classic argument,
  // or the working directory) and attach to one, that of NODE (a node or a process id)
  // when given.
  bool watch = false;
  std::string watchWhich{};
  // --no-watch: the game offers no watch socket.
  bool noWatch = false;
  // Why the command line cannot be used; empty when it can.
  std::string error{};
};

// `arguments` without the program's name. Options come first; everything from the first
// word that is not an option on is the classic argument, joined with blanks.
CommandLine ParseCommandLine(const std::vector<std::string>& arguments);

// A LOCAL start: the argument, leading blanks removed, is LOCAL in any case.
bool IsLocalStart(const StartOptions& options);

// What --help prints.
std::string UsageText();
// What --version prints.
std::string VersionText();

}  // namespace zq
