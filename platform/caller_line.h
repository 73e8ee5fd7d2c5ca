// The caller's line: the port layer, with the modem's carrier and clear-to-send as the
// door asks them.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace zq {

// Where the caller's client stands on the question for its terminal type (telnet
// TERMINAL-TYPE).
struct TerminalTypeAnswer {
  enum class State { kNotAsked, kWaiting, kNamed, kRefused };
  State state = State::kNotAsked;
  // The name the client gave, for kNamed.
  std::string name{};
};

class CallerLine {
 public:
  virtual ~CallerLine() = default;
  // Sends the bytes to the caller. Throws RuntimeFailure{57} when the line fails. A line
  // may gather what it is sent and write it at Flush(), in the order it was sent.
  virtual void Send(std::string_view bytes) = 0;
  // Writes whatever has been gathered. The door calls it before every wait (for a key, a
  // pause, clear-to-send) and before the line is released, so that the caller sees each
  // page whole before anything waits on the caller. Throws as Send does.
  virtual void Flush() = 0;
  // Whether a lost carrier can only be learned by looking at the line again and again:
  // a serial port opened with CLOCAL, where a dropped carrier wakes nothing. A line that
  // reports a hang-up itself (a pseudo-terminal, a socket, standard I/O) wakes the wait
  // on its descriptor, and the door then sleeps until a key or a real deadline.
  virtual bool NeedsPolling() const = 0;
  // One received byte, or nothing when none is waiting. Never blocks.
  virtual std::optional<std::uint8_t> ReadByte() = 0;
  // Whether the caller is still there: the modem's carrier where the line has modem lines;
  // elsewhere until the far end hangs up.
  virtual bool CarrierDetected() = 0;
  // Whether the modem takes more bytes (hardware flow control). Always on a line without
  // modem lines, and on one that is gone, so that nothing waits for it.
  virtual bool ClearToSend() = 0;
  // Hands the line back: DTR stays raised, so that the modem keeps the call for the BBS.
  virtual void Close() = 0;
  // A descriptor that becomes readable when a byte may be waiting; -1 when there is none.
  virtual int WaitDescriptor() const = 0;
  // Told after a wait on WaitDescriptor whether the descriptor woke it. When it did not,
  // nothing came and the far end is still there, and the line need not look until the
  // next wait.
  virtual void Waited(bool /*woke*/) {}
  // Whether WaitDescriptor also wakes once the program is told to end (SIGHUP, SIGTERM),
  // so that a wait it did not wake says that neither has come.
  virtual bool WakesWhenToldToEnd() const { return false; }
  // Asks the caller's client for its terminal type where the line can (a telnet
  // connection); false where it cannot. The answer comes in with what the caller types.
  virtual bool AskTerminalType() = 0;
  virtual TerminalTypeAnswer TerminalType() const = 0;
  // Waits until everything sent has left the door's side of the line, at most `most`;
  // some hosts stop relaying the moment the door ends. Returns at once on a line that is
  // gone or closed.
  virtual void FinishSending(std::chrono::milliseconds most) = 0;
  // From now on every write to the far end ends on a whole UTF-8 character, for a host
  // that decodes each read on its own: what the door sends is UTF-8.
  virtual void KeepUtf8CharactersWhole() = 0;
};

// Opens the caller's line from the three pieces of the open text.
class LineOpener {
 public:
  virtual ~LineOpener() = default;
  // Throws RuntimeFailure{64} for an open text the port layer cannot accept and
  // RuntimeFailure{57} for a device that cannot be opened or configured.
  virtual std::unique_ptr<CallerLine> Open(std::string_view portName, std::string_view lockedRate,
                                           std::string_view lineFraming) = 0;
  // The caller on the program's standard input and output, as BBS programs start a
  // native door. Throws RuntimeFailure{57} when that cannot be made a line.
  virtual std::unique_ptr<CallerLine> OpenStandardIo() = 0;
  // A descriptor inherited from the BBS (DOOR32.SYS), with telnet handling when it is a
  // telnet connection. Nothing when `fd` is not an open descriptor; RuntimeFailure{57}
  // when it cannot be made a line.
  virtual std::unique_ptr<CallerLine> OpenDescriptor(int fd, bool telnet) = 0;
  // A TCP connection to a port the BBS listens on, with telnet handling when `telnet`.
  // Only loopback addresses unless `anyAddress`: RuntimeFailure{64} for another address
  // (nothing is sent to it), RuntimeFailure{57} when no address takes the connection.
  virtual std::unique_ptr<CallerLine> Connect(std::string_view host, std::string_view port,
                                              bool anyAddress, bool telnet) = 0;
};

}  // namespace zq
