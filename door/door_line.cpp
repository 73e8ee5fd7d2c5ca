#include "door/door_line.h"

#include "door/error_locations.h"
#include "door/host_terminal.h"
#include "text/text_helpers.h"

namespace zq {

void DoorLine::Open(LineOpener& opener, const StartOptions& options, const StartInfo& start,
                    std::string_view lockedRate) {
  portName_ = start.portName;
  std::string rate = Capitals(lockedRate);
  if (rate == "NO") rate = start.connectRate;

  std::string framing;
  if (start.dataBits == 7) framing = ",E,7,1,CS,DS,CD";
  if (start.dataBits == 8) framing = ",N,8,1,CS,DS,CD";

  statusRate_ = start.connectRate;

  // A socket carries telnet as the drop file says, unless the command line says otherwise
  // or the host speaks telnet to the caller itself; a connection the door makes itself
  // carries it only when told.
  const HostProgram host = HostOfDoor(options.hostEnvironment, start.bbsSoftware);
  const bool telnet = options.telnet == TelnetMode::kOn ||
                      (options.telnet == TelnetMode::kAuto && start.telnetLine &&
                       options.connectHost.empty() && !HostHandlesTelnet(host));
  // With --stdio, a handle that names standard input or output is standard I/O itself.
  const bool standardHandle = options.stdio && start.lineDescriptor && *start.lineDescriptor >= 0 &&
                              *start.lineDescriptor <= 2;
  std::unique_ptr<CallerLine> line;
  if (!options.connectHost.empty()) {
    line = AtLocation(kAtConnectCallerLine, [&] {
      return opener.Connect(options.connectHost, options.connectPort, options.connectAnyAddress,
                            telnet);
    });
  } else if (start.lineDescriptor && !standardHandle) {
    line = AtLocation(kAtOpenCallerLine,
                      [&] { return opener.OpenDescriptor(*start.lineDescriptor, telnet); });
    // A handle that names no open descriptor (some BBS programs write -1): standard input
    // and output stand in when the BBS put the caller there too.
    if (!line && !options.stdio) throw RuntimeFailure{kCommPortError, kAtOpenCallerLine};
  }
  if (!line && options.stdio) {
    line = AtLocation(kAtOpenCallerLine, [&] { return opener.OpenStandardIo(); });
    standardIo_ = true;
  }
  if (!line) {
    line = AtLocation(kAtOpenCallerLine, [&] { return opener.Open(portName_, rate, framing); });
  }
  line_ = std::move(line);
}

void DoorLine::NoteLocal(std::string portName) {
  portName_ = std::move(portName);
  statusRate_ = "Local";
}

void DoorLine::UseTerminal(TerminalKind kind, std::string typed) {
  terminalKind_ = kind;
  line_ = std::make_unique<TerminalLine>(std::move(line_), kind, std::move(typed));
}

void DoorLine::Send(std::string_view bytes) {
  if (!line_ || bytes.empty()) return;
  AtLocation(kAtSendToCaller, [&] { line_->Send(bytes); });
}

void DoorLine::Flush() {
  if (line_) AtLocation(kAtSendToCaller, [&] { line_->Flush(); });
}

std::optional<std::uint8_t> DoorLine::ReadByte() {
  // A read fails only in answering the client's telnet negotiation, which is a send.
  return AtLocation(kAtSendToCaller, [&] { return line_->ReadByte(); });
}

bool DoorLine::AskTerminalType() {
  // The question goes to the caller as any output does.
  return AtLocation(kAtSendToCaller, [&] { return line_->AskTerminalType(); });
}

}  // namespace zq
