// What the caller's terminal makes of the game's bytes. The game speaks code page 437 and
// clears the screen with a form feed, as ANSI-BBS terminals expect; the terminals of today
// take the form feed for a line feed and expect UTF-8. A TerminalLine sits between the
// door and the caller's line (above the telnet layer) and turns the game's bytes into what
// the caller's terminal shows as the same screen, and the caller's keys back into the
// bytes the game reads.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/caller_line.h"

namespace zq {

enum class TerminalKind {
  // An ANSI-BBS terminal: the game's bytes as they are.
  kBbs,
  // Code page 437 as it is, every clear as ESC [ 2 J ESC [ H.
  kAnsi,
  // As kAnsi, with the code page 437 glyphs in UTF-8; the caller's UTF-8 decoded.
  kUtf8,
};

// The kind for the name a telnet client gives as its terminal type: the names of ANSI-BBS
// clients (ansi-bbs, syncterm, pcansi, ansi, cp437, in any case) are kBbs, every other
// name (xterm, vt100, screen, tmux, linux, unknown, ...) is kUtf8.
TerminalKind KindForTerminalName(std::string_view name);

// The game's bytes as a terminal of this kind should receive them.
std::string ForTerminal(std::string_view bytes, TerminalKind kind);

// The caller's keys, byte by byte, as the game reads them. For every kind an escape
// sequence (ESC [ parameters final-byte, ESC O x: the cursor and function keys; ESC and
// one more printable character: Alt keys, Insert of some web terminals) is one key that
// is dropped; a lone ESC is a key of its own once nothing follows it, or when a control
// byte or another ESC follows. For
// kUtf8 each UTF-8 character becomes its code page 437 byte; a character that code page
// 437 lacks, or whose byte is a control byte there, is dropped, and so is a broken
// sequence: the game never gets part of a character.
class KeyDecoder {
 public:
  explicit KeyDecoder(TerminalKind kind) : kind_(kind) {}
  // Takes one received byte; appends the keys it completes to `keys`.
  void Take(std::uint8_t byte, std::string& keys);
  // Nothing more has arrived since the last byte: an ESC held back to see whether a
  // sequence follows becomes a key, the second time nothing has come after it.
  void NothingMore(std::string& keys);
  // Whether the bytes taken so far end inside a key (an escape sequence or a UTF-8
  // character under way), so that what comes next, or that nothing does, still counts.
  bool PartwayThroughKey() const { return escape_ != Escape::kNone || missing_ > 0; }

 private:
  enum class Escape { kNone, kEscape, kControlSequence, kSingleShift };

  void TakeCharacter(std::uint8_t byte, std::string& keys);

  TerminalKind kind_;
  Escape escape_ = Escape::kNone;
  bool escapeWaited_ = false;
  // A UTF-8 character under way: what it holds so far and how many bytes are to come.
  char32_t partial_ = 0;
  int missing_ = 0;
  char32_t least_ = 0;
};

class TerminalLine : public CallerLine {
 public:
  // `received`: bytes the caller typed before the line was handed over (while the door
  // waited for the client's terminal type); they are read first.
  TerminalLine(std::unique_ptr<CallerLine> line, TerminalKind kind, std::string received = {});

  TerminalKind Kind() const { return kind_; }

  void Send(std::string_view bytes) override;
  void Flush() override { line_->Flush(); }
  bool NeedsPolling() const override { return line_->NeedsPolling(); }
  std::optional<std::uint8_t> ReadByte() override;
  bool CarrierDetected() override { return line_->CarrierDetected(); }
  bool ClearToSend() override { return line_->ClearToSend(); }
  void Close() override { line_->Close(); }
  int WaitDescriptor() const override { return line_->WaitDescriptor(); }
  void Waited(bool woke) override {
    // A wait the line's descriptor did not wake says that nothing is waiting on it.
    skipNextRead_ = !woke;
    line_->Waited(woke);
  }
  bool WakesWhenToldToEnd() const override { return line_->WakesWhenToldToEnd(); }
  bool AskTerminalType() override { return line_->AskTerminalType(); }
  TerminalTypeAnswer TerminalType() const override { return line_->TerminalType(); }
  void FinishSending(std::chrono::milliseconds most) override { line_->FinishSending(most); }
  void KeepUtf8CharactersWhole() override { line_->KeepUtf8CharactersWhole(); }

 private:
  std::unique_ptr<CallerLine> line_;
  TerminalKind kind_;
  KeyDecoder decoder_;
  // Taken from the front by moving a position, so that a byte costs the same however many
  // wait behind it.
  std::string received_;
  std::size_t nextReceived_ = 0;
  // Keys decoded and not yet read.
  std::string keys_;
  std::size_t nextKey_ = 0;
  // The keys read last came off the line below, and the line has not been waited on
  // since; or the last wait on the line's descriptor ended without it. Once the keys are
  // all read, the next read says at once that nothing is waiting, without looking:
  // whoever reads waits on the line's descriptor whenever a read finds nothing, and that
  // wait, on a descriptor still readable, ends at once when more has come. The read after
  // it looks. A key under way is read on without a pause.
  bool skipNextRead_ = false;
};

}  // namespace zq
