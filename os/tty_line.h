// The caller's line on this machine. "COM1:" and "COM2:" are /dev/ttyS0 and /dev/ttyS1 (the
// colon may be missing, as some BBS programs write them); a name beginning with "/" is that
// character device: a USB serial adapter, or a pseudo-terminal that a BBS or a test hands
// the door. The device is put in raw mode at the open text's rate and framing, with CLOCAL,
// no hardware flow control (the door watches clear-to-send and carrier itself) and HUPCL
// cleared, so that closing it leaves DTR raised. The BBS programs of today hand a native
// door its caller on standard input and output, or as a descriptor named in DOOR32.SYS.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>
#include <termios.h>

#include <optional>

#include "os/fd_line.h"
#include "os/signal_watch.h"
#include "platform/caller_line.h"
#include "platform/open_text.h"

namespace zq {

// Raw mode for a caller's tty: no echo or line editing, no translation, no flow control,
// CLOCAL and CREAD, HUPCL cleared, reads that return what is there. The rate (one that
// IsLineRate accepts) and the framing are changed only when given.
termios CallerTerminalSettings(const termios& current, std::optional<int> rate,
                               std::optional<Framing> framing);
// Puts the device in that mode, and looks at what it took. False when it refuses, or
// takes less than raw mode (the rate given, CLOCAL, no hardware flow control, no HUPCL,
// no echo or line editing).
bool SetCallerTerminal(int fd, std::optional<int> rate, std::optional<Framing> framing);
// The same from `current`, the device's settings as just read.
bool SetCallerTerminal(int fd, const termios& current, std::optional<int> rate,
                       std::optional<Framing> framing);

// Whether a character device is a pseudo-terminal's far end, by its device number: one
// that has no modem lines to ask.
bool IsPseudoTerminal(dev_t device);

class TtyLineOpener : public LineOpener {
 public:
  // How the lines it opens send: each Send written at once, or gathered until Flush(),
  // which the door calls before every wait (see FdLineOptions::gather).
  enum class Sending { kAtOnce, kGathered };

  // With a signal watch, SIGHUP and SIGTERM read as a lost carrier on every line it opens
  // (the watch belongs to the caller and outlives the lines).
  explicit TtyLineOpener(SignalWatch* signals = nullptr, Sending sending = Sending::kAtOnce);
  ~TtyLineOpener() override;
  TtyLineOpener(const TtyLineOpener&) = delete;
  TtyLineOpener& operator=(const TtyLineOpener&) = delete;

  std::unique_ptr<CallerLine> Open(std::string_view portName, std::string_view lockedRate,
                                   std::string_view lineFraming) override;
  // Standard input and output; a terminal there is put in raw mode at its own rate and
  // framing, and put back as it was when the line closes.
  std::unique_ptr<CallerLine> OpenStandardIo() override;
  // Telnet handling only when the descriptor is a socket; a tty is put in raw mode.
  std::unique_ptr<CallerLine> OpenDescriptor(int fd, bool telnet) override;
  std::unique_ptr<CallerLine> Connect(std::string_view host, std::string_view port, bool anyAddress,
                                      bool telnet) override;

  // Standard input as the program found it at its start (fstat), so that OpenStandardIo
  // knows a pseudo-terminal there without asking it for modem lines.
  void NoteStandardInput(const struct stat& info) { standardInput_ = info; }

  // What the last Open or OpenDescriptor found open, as fstat told it (also when the line
  // could not be set up after that); nothing when it found nothing.
  const std::optional<struct stat>& Found() const { return found_; }

 private:
  FdLineOptions Options();

  SignalWatch* signals_;
  Sending sending_;
  std::optional<struct stat> standardInput_;
  std::optional<struct stat> found_;
};

}  // namespace zq
