// The caller's line over a descriptor: a tty, a pseudo-terminal, a pipe pair or a socket.
// They differ only in how they are set up; sending, reading and noticing that the far end
// has gone are the same code for all of them. Writes are non-blocking and wait in poll(2)
// when the far end is slow, so a stalled caller never hangs the program for good.
//
// Carrier: the modem's carrier-detect line where the device has modem lines; on one that
// has none (a pseudo-terminal, a socket) carrier reads as present until the far end hangs
// up: POLLHUP, end of file, or a read or write failing with EIO, EPIPE or ECONNRESET.
// SIGHUP and SIGTERM, when a SignalWatch is given, read as a lost carrier too.
#pragma once

#include <termios.h>

#include <chrono>
#include <optional>

#include "os/unique_fd.h"
#include "platform/caller_line.h"
#include "platform/telnet.h"

namespace zq {

class SignalWatch;

// TIOCMGET and TIOCMSET: the modem lines of a serial device.
class ModemLines {
 public:
  virtual ~ModemLines() = default;
  // False when the device refuses (it has no modem lines, or it is gone).
  virtual bool Get(int fd, int& bits);
  virtual bool Set(int fd, int bits);
};

struct FdLineOptions {
  // Telnet commands taken out of what the caller types; 255 doubled on the way out.
  bool telnet = false;
  // The terminal settings to put back at close (standard input and output); without
  // them a tty keeps the door's settings, with HUPCL cleared.
  std::optional<termios> restoreTerminal;
  // How long a send may make no progress before the caller counts as gone.
  std::chrono::milliseconds stallLimit{60'000};
  SignalWatch* signals = nullptr;
  // nullptr: the device's own modem lines.
  ModemLines* modemLines = nullptr;
  // What the opener knows from the open, so that the line need not ask: the device has no
  // modem lines (a pseudo-terminal, a socket, a pipe), and the descriptor is the door's
  // own, opened non-blocking (no file status flags to learn or to put back at close).
  bool withoutModemLines = false;
  bool ownNonBlocking = false;
  // Sends are gathered and written in one write at Flush(), which the door calls before
  // every wait, so that a page costs one write (one or two packets on a socket). The far
  // end and the signals are then looked at on the first status read after a flush rather
  // than on every one; a hang-up that a write or a read meets shows at once. A device
  // with modem lines is still looked at on every status read.
  bool gather = false;
};

class FdLine : public CallerLine {
 public:
  // The line owns the descriptor and closes it at Close(). Its file status flags are put
  // back first, since a descriptor inherited from the BBS shares them with the BBS (not
  // under ownNonBlocking).
  FdLine(UniqueFd fd, FdLineOptions options);
  // Descriptors the line only borrows (standard input and output): left open at Close(),
  // with their file status flags put back.
  FdLine(int readFd, int writeFd, FdLineOptions options);
  ~FdLine() override;
  FdLine(const FdLine&) = delete;
  FdLine& operator=(const FdLine&) = delete;

  void Send(std::string_view bytes) override;
  void Flush() override;
  // Only a device with modem lines: a pseudo-terminal, a socket or a pipe wakes the wait
  // itself when the far end goes.
  bool NeedsPolling() const override { return hasModemLines_; }
  std::optional<std::uint8_t> ReadByte() override;
  bool CarrierDetected() override;
  bool ClearToSend() override;
  // Clears HUPCL and raises DTR, and then closes: the modem keeps the call after the
  // descriptor has gone.
  void Close() override;
  int WaitDescriptor() const override;
  // Not woken: nothing came and the far end is still there, so the far end and the
  // signals are not looked at until the next wait. Woken: what woke it is learned from
  // the next read; a wake that the read does not explain (a signal, a hang-up that a read
  // does not report) is looked into at the next status read.
  void Waited(bool woke) override;
  // With a signal watch: its descriptor is in the line's wait.
  bool WakesWhenToldToEnd() const override { return epoll_.Valid(); }
  // Only on a telnet line.
  bool AskTerminalType() override;
  TerminalTypeAnswer TerminalType() const override;
  // Until the output queue (TIOCOUTQ; SIOCOUTQ on a socket) is empty, then, on a tty,
  // tcdrain for the bytes in the device itself. A pseudo-terminal shows nothing queued:
  // its bytes are with the far end as soon as they are written, read or not.
  void FinishSending(std::chrono::milliseconds most) override;
  // Each write then offers at most 2048 bytes, cut back to the last whole character (a
  // socket whose buffer is nearly full takes part of a larger write, cut anywhere); a
  // write the far end takes only part of, ending inside a character, is followed by a
  // write of that character's remaining bytes alone.
  void KeepUtf8CharactersWhole() override { wholeUtf8_ = true; }

  bool HasModemLines() const { return hasModemLines_; }

 private:
  void Start();
  // Writes every byte, or notes that the far end has gone.
  void WriteAll(std::string_view bytes);
  bool FarEndGone();
  // The modem lines as TIOCM bits; on a line without them, or one that is gone, the lines
  // as such a line reads: clear-to-send up, carrier up until the far end hangs up.
  int ModemStatus();

  UniqueFd owned_;
  int readFd_ = -1;
  int writeFd_ = -1;
  FdLineOptions options_;
  ModemLines defaultModemLines_;
  ModemLines* modemLines_ = &defaultModemLines_;
  TelnetFilter telnet_;
  // What gather has kept back since the last flush.
  std::string gathered_;
  bool lookNext_ = true;
  // The last wait was woken and no read has found anything since.
  bool wokeUnexplained_ = false;
  UniqueFd epoll_;
  int readFlags_ = 0;
  int writeFlags_ = 0;
  bool hasModemLines_ = false;
  bool hungUp_ = false;
  bool closed_ = false;
  bool wholeUtf8_ = false;
};

}  // namespace zq
