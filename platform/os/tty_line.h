// The caller's line on this machine. "COM1:" and "COM2:" are /dev/ttyS0 and /dev/ttyS1 (the
// colon may be missing, as some BBS programs write them); a name beginning with "/" is that
// character device: a USB serial adapter, or a pseudo-terminal that a BBS or a test hands
// the door. The device is put in raw mode at the open text's rate and framing, with CLOCAL,
// no hardware flow control (the door watches clear-to-send and carrier itself) and HUPCL
// cleared, so that closing it leaves DTR raised.
#pragma once

#include <termios.h>

#include <optional>

#include "platform/caller_line.h"
#include "platform/open_text.h"

namespace zq {

class SignalWatch;

// Raw mode for a caller's tty: no echo or line editing, no translation, no flow control,
// CLOCAL and CREAD, HUPCL cleared, reads that return what is there. The rate (one that
// IsLineRate accepts) and the framing are changed only when given.
termios CallerTerminalSettings(const termios& current, std::optional<int> rate,
                               std::optional<Framing> framing);
// Puts the device in that mode. False when it refuses.
bool SetCallerTerminal(int fd, std::optional<int> rate, std::optional<Framing> framing);

class TtyLineOpener : public LineOpener {
 public:
  // SIGHUP and SIGTERM read as a lost carrier on every line opened when `signals` is given.
  explicit TtyLineOpener(SignalWatch* signals = nullptr) : signals_(signals) {}

  std::unique_ptr<CallerLine> Open(std::string_view portName, std::string_view lockedRate,
                                   std::string_view lineFraming) override;

 private:
  SignalWatch* signals_;
};

// Linux has no BIOS port table: nothing to patch or restore.
class NullPortTable : public PortTable {
 public:
  std::uint8_t Read(int offset) override { return offset == 2 ? 248 : 2; }
  void Write(int, std::uint8_t) override {}
};

}  // namespace zq
