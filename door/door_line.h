// The caller's line as the door holds it: the line once it is open, what opening it
// settled (the port, the rate the status line shows, the terminal kind, whether it is
// standard input and output), and its operations under the names the door means. Every
// failure of the line leaves with the location of the door's operation that met it.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "door/start_info.h"
#include "door/start_options.h"
#include "platform/caller_line.h"
#include "platform/terminal_line.h"

namespace zq {

class DoorLine {
 public:
  // Opens the line as the command line and the drop file say, in this order: a
  // connection to the BBS's port (--connect), the descriptor DOOR32.SYS names, standard
  // input and output (--stdio), the port by its open text with `lockedRate` (the
  // configuration file's; NO for the caller's rate). A failure leaves at
  // kAtConnectCallerLine or kAtOpenCallerLine.
  void Open(LineOpener& opener, const StartOptions& options, const StartInfo& start,
            std::string_view lockedRate);
  // A caller at the sysop's keyboard: no line, "Local" on the status line.
  void NoteLocal(std::string portName);
  // From now on the game's bytes go through the terminal kind's layer; `typed` is what
  // the caller typed while the kind was asked, read first.
  void UseTerminal(TerminalKind kind, std::string typed);

  bool IsOpen() const { return line_ != nullptr; }
  // Nothing without a line.
  void Send(std::string_view bytes);
  void Flush();
  // The line is open.
  std::optional<std::uint8_t> ReadByte();
  bool CarrierDetected() { return line_->CarrierDetected(); }
  bool ClearToSend() { return line_->ClearToSend(); }
  bool AskTerminalType();
  TerminalTypeAnswer TerminalType() const { return line_->TerminalType(); }
  // -1, false and nothing without a line.
  int WaitDescriptor() const { return line_ ? line_->WaitDescriptor() : -1; }
  bool NeedsPolling() const { return line_ && line_->NeedsPolling(); }
  bool WakesWhenToldToEnd() const { return line_ && line_->WakesWhenToldToEnd(); }
  void Waited(bool woke) {
    if (line_) line_->Waited(woke);
  }
  // Takes the line out to hand it back to the BBS; from then on there is none.
  std::unique_ptr<CallerLine> Take() { return std::move(line_); }

  // The port the drop file names ("COM0:" for a local caller), or empty.
  const std::string& PortName() const { return portName_; }
  // The caller's rate as the status line shows it: "Local", a rate, or empty.
  const std::string& StatusRate() const { return statusRate_; }
  TerminalKind Kind() const { return terminalKind_; }
  // The line is standard input and output: a pseudo-terminal or pipes, whose reader's
  // progress the door cannot see.
  bool IsStandardIo() const { return standardIo_; }
  // Whether sends wait for clear-to-send; the error trap's messages do not.
  bool WaitsForClearToSend() const { return clearToSendWait_; }
  void StopWaitingForClearToSend() { clearToSendWait_ = false; }

 private:
  std::unique_ptr<CallerLine> line_;
  std::string portName_;
  std::string statusRate_;
  TerminalKind terminalKind_ = TerminalKind::kBbs;
  bool standardIo_ = false;
  bool clearToSendWait_ = true;
};

}  // namespace zq
