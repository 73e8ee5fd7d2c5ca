// The command line as the door starts with it: the classic argument and the options
// that BBS programs of today pass before it.
#pragma once

#include <optional>
#include <string>

#include "door/host_terminal.h"
#include "platform/terminal_line.h"

namespace zq {

// --telnet: telnet handling on a socket line.
enum class TelnetMode { kAuto, kOn, kOff };

// The command line: the classic argument and the options before it.
struct StartOptions {
  std::string argument;
  // --stdio: the caller is on standard input and output.
  bool stdio = false;
  // --dropfile PATH: the drop file read in place of the one the configuration file names;
  // its kind follows its name (CALLINFO.BBS, DOOR.SYS or DOOR32.SYS, in any case).
  std::string dropFile{};
  // --terminal KIND: what the caller's terminal makes of the game's bytes; nothing for
  // auto (the client's own answer where the door is the client's telnet peer, else what
  // the BBS program tells; door/host_terminal.h).
  std::optional<TerminalKind> terminal = TerminalKind::kBbs;
  // What the BBS program put in the door's environment to make itself known.
  HostEnvironment hostEnvironment{};
  // --telnet: telnet handling on a socket line as the drop file says (and off for
  // --connect), always, or never.
  TelnetMode telnet = TelnetMode::kAuto;
  // --connect HOST:PORT: the caller's line is a TCP connection to that port; only on a
  // loopback address unless --connect-any.
  std::string connectHost{};
  std::string connectPort{};
  bool connectAnyAddress = false;
  // --linger SECONDS: how long the line stays up after an end the caller did not answer.
  // The command line's default is kDefaultLingerSeconds; a door started without one (the
  // tests, the fuzz targets) does not linger unless told to.
  double lingerSeconds = 0;
};

}  // namespace zq
