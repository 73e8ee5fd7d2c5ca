// Telnet on a socket line: the caller's client mixes commands into what the caller
// types, and a 255 byte in the game's output would read as a command. The filter takes
// the commands out, answers option negotiation, and keeps its place across reads, since
// a command may be split between two of them. Asked to, it also learns the client's
// terminal type (TERMINAL-TYPE, RFC 1091).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/caller_line.h"

namespace zq {

class TelnetFilter {
 public:
  // Sent when the line opens: the door echoes what the caller types and needs no
  // go-ahead, which puts the caller's client into character mode without local echo.
  static std::string OpeningRequests();
  // The bytes as the caller should receive them: every 255 doubled.
  static std::string EscapeOutput(std::string_view bytes);

  // The question for the client's terminal type, to send: DO TERMINAL-TYPE. A client that
  // agrees is asked for the name; the answer is TerminalType().
  std::string AskTerminalType();
  const TerminalTypeAnswer& TerminalType() const { return terminalType_; }

  // Takes received bytes; appends what the caller typed to `typed` and what must be
  // answered to the client to `replies`. A line end (CR LF or CR NUL) arrives as CR.
  void Receive(std::string_view bytes, std::string& typed, std::string& replies);

 private:
  enum class State { kData, kCommand, kOption, kSub, kSubCommand };
  // Where an option stands on one side of the connection.
  enum class Option : std::uint8_t { kNo, kYes, kAsked };

  void Negotiate(std::uint8_t verb, std::uint8_t option, std::string& replies);
  // Whether the door asked for the terminal type and has no answer yet.
  bool Waiting() const;
  // A subnegotiation has ended; `sub_` holds what came between SB and IAC SE.
  void Subnegotiated();

  State state_ = State::kData;
  std::uint8_t verb_ = 0;
  bool afterCr_ = false;
  // The door's side (WILL/WONT) and the client's side (DO/DONT), per option.
  std::array<Option, 256> ours_ = OpeningOurs();
  std::array<Option, 256> theirs_{};
  std::string sub_;
  TerminalTypeAnswer terminalType_;

  static std::array<Option, 256> OpeningOurs();
};

}  // namespace zq
