#include "door/host_terminal.h"

#include "text/text_helpers.h"

namespace zq {

namespace {

bool StartsWith(std::string_view text, std::string_view start) {
  return text.substr(0, start.size()) == start;
}

}  // namespace

HostProgram HostOfDoor(const HostEnvironment& environment, std::string_view door32Software) {
  const std::string software = Capitals(door32Software);
  if (!environment.synchronetNode.empty() || StartsWith(software, "SYNCHRONET")) {
    return HostProgram::kSynchronet;
  }
  if (!environment.wwivInstance.empty() || StartsWith(software, "WWIV")) return HostProgram::kWwiv;
  return HostProgram::kOther;
}

bool HostHandlesTelnet(HostProgram host) {
  return host == HostProgram::kSynchronet;
}

TerminalKind HostTerminalKind(HostProgram host, bool ansi, bool standardIo) {
  // Every host writes GR for a caller with ANSI; NG and 7E are callers without it, whose
  // terminals take the form feed for the clear.
  if (!ansi) return TerminalKind::kBbs;
  switch (host) {
    case HostProgram::kSynchronet:
      // Its standard I/O doors have the character set translated and the form feed passed
      // on; on its socket doors it clears the caller's screen itself.
      return standardIo ? TerminalKind::kAnsi : TerminalKind::kBbs;
    case HostProgram::kWwiv:
      // It passes every byte on as it is, to callers it expects on ANSI-BBS terminals.
      return TerminalKind::kBbs;
    case HostProgram::kOther:
      break;
  }
  // A host that does not make itself known (ENiGMA, Mystic): code page 437 with escape
  // sequences for the clears shows right on ANSI-BBS terminals and on hosts that convert
  // code page 437 for UTF-8 ones.
  return TerminalKind::kAnsi;
}

}  // namespace zq
