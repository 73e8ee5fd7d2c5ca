// What the BBS program that started the door tells it about the caller's terminal, for
// --terminal=auto where the door is not the caller's telnet peer.
#pragma once

#include <string>
#include <string_view>

#include "platform/terminal_line.h"

namespace zq {

// The environment variables by which a BBS program makes itself known to its doors: the
// program copies their values into StartOptions::hostEnvironment.
inline constexpr const char* kSynchronetNodeVariable = "SBBSNODE";
inline constexpr const char* kWwivInstanceVariable = "WWIV_INSTANCE";

struct HostEnvironment {
  std::string synchronetNode;  // the node directory Synchronet gives its doors
  std::string wwivInstance;    // the node number WWIV gives its doors
};

enum class HostProgram { kOther, kSynchronet, kWwiv };

// The host, by its environment variables or by the BBS software named in DOOR32.SYS
// line 4 (empty for the other drop files).
HostProgram HostOfDoor(const HostEnvironment& environment, std::string_view door32Software);

// Whether the host speaks telnet to the caller itself and hands the door plain bytes, even
// on a socket its DOOR32.SYS calls a telnet line.
bool HostHandlesTelnet(HostProgram host);

// The kind for a caller whose terminal the door cannot ask: a caller without ANSI (DOOR.SYS
// line 20 NG or 7E, StartInfo::ansi false) gets the game's bytes as always; otherwise the
// kind under which that host shows the game's pages right, by how the line reaches the door.
TerminalKind HostTerminalKind(HostProgram host, bool ansi, bool standardIo);

}  // namespace zq
