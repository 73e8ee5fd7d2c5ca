#include "platform/terminal_line.h"

#include <algorithm>
#include <cctype>

#include "platform/cp437.h"
#include "text/control_bytes.h"

namespace zq {
namespace {

// ED (erase the whole display) leaves the cursor where it was; CUP without parameters
// homes it, as the form feed does on an ANSI-BBS terminal.
const std::string kClearAndHome = std::string(kEscapeText) + "[2J" + kEscapeText + "[H";

// The bytes below 32 that stay controls for a UTF-8 terminal; every other one is a glyph
// on the PC screen (the form feed is the clear).
bool StaysControl(std::uint8_t byte) {
  return byte == kBell || byte == kBackspace || byte == kLineFeed || byte == kCarriageReturn ||
         byte == kEscape;
}

// A byte the line reader takes as a key to keep: what a decoded character may become.
// A glyph whose byte is a control byte (♪ is 13, ⌂ is 127) would act as one.
bool PrintableByte(std::uint8_t byte) {
  return byte >= 32 && byte != kDelete;
}

// A read takes at most this many bytes in looking for a key (an escape sequence that never
// ends, a flood of broken UTF-8, makes none); it then reports none waiting, and the reader
// comes back once it has looked at its deadline.
constexpr int kMostBytesPerRead = 512;

}  // namespace

TerminalKind KindForTerminalName(std::string_view name) {
  std::string lower(name);
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  for (const std::string_view bbs : {"ansi-bbs", "syncterm", "pcansi", "ansi", "cp437"}) {
    if (lower == bbs) return TerminalKind::kBbs;
  }
  return TerminalKind::kUtf8;
}

std::string ForTerminal(std::string_view bytes, TerminalKind kind) {
  if (kind == TerminalKind::kBbs) return std::string(bytes);
  std::string out;
  out.reserve(bytes.size());
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const auto byte = static_cast<std::uint8_t>(bytes[i]);
    if (byte == kFormFeed) {
      out += kClearAndHome;
    } else if (kind == TerminalKind::kUtf8 && (byte >= 128 || (byte < 32 && !StaysControl(byte)))) {
      out += Cp437ToUtf8(bytes.substr(i, 1));
    } else {
      out += bytes[i];
    }
  }
  return out;
}

void KeyDecoder::Take(std::uint8_t byte, std::string& keys) {
  switch (escape_) {
    case Escape::kNone:
      break;
    case Escape::kEscape:
      escapeWaited_ = false;
      if (byte == '[') {
        escape_ = Escape::kControlSequence;
        return;
      }
      if (byte == 'O') {
        escape_ = Escape::kSingleShift;
        return;
      }
      escape_ = Escape::kNone;
      // ESC and one more character (Alt and a letter, Insert of some web terminals).
      if (byte >= 0x20 && byte <= 0x7e) return;
      // ESC before a control byte or another ESC: the ESC was a key of its own, and this
      // byte is the next one.
      TakeCharacter(kEscape, keys);
      break;
    case Escape::kControlSequence:
      // Parameter and intermediate bytes, then one final byte ends it.
      if (byte >= 0x20 && byte <= 0x3f) return;
      escape_ = Escape::kNone;
      if (byte >= 0x40 && byte <= 0x7e) return;
      // Anything else breaks the sequence off; the byte itself counts.
      break;
    case Escape::kSingleShift:
      escape_ = Escape::kNone;
      if (byte >= 0x20 && byte <= 0x7e) return;
      break;
  }
  if (byte == kEscape) {
    escape_ = Escape::kEscape;
    escapeWaited_ = false;
    return;
  }
  TakeCharacter(byte, keys);
}

void KeyDecoder::NothingMore(std::string& keys) {
  if (escape_ != Escape::kEscape) return;
  // The first time may only be the rest of a key on its way; the second is a lone ESC.
  if (!escapeWaited_) {
    escapeWaited_ = true;
    return;
  }
  escape_ = Escape::kNone;
  escapeWaited_ = false;
  TakeCharacter(kEscape, keys);
}

void KeyDecoder::TakeCharacter(std::uint8_t byte, std::string& keys) {
  if (kind_ != TerminalKind::kUtf8) {
    keys += static_cast<char>(byte);
    return;
  }
  if (missing_ > 0) {
    if ((byte & 0xc0) == 0x80) {
      partial_ = (partial_ << 6) | (byte & 0x3f);
      if (--missing_ > 0) return;
      // Overlong forms and UTF-16 surrogates are not characters.
      const bool valid =
          partial_ >= least_ && partial_ <= 0x10ffff && !(partial_ >= 0xd800 && partial_ <= 0xdfff);
      if (!valid) return;
      const std::optional<std::uint8_t> mapped = UnicodeToCp437(partial_);
      if (mapped && PrintableByte(*mapped)) keys += static_cast<char>(*mapped);
      return;
    }
    // A character broken off: dropped, and this byte starts afresh.
    missing_ = 0;
  }
  if (byte < 0x80) {
    keys += static_cast<char>(byte);
  } else if ((byte & 0xe0) == 0xc0) {
    partial_ = byte & 0x1f;
    missing_ = 1;
    least_ = 0x80;
  } else if ((byte & 0xf0) == 0xe0) {
    partial_ = byte & 0x0f;
    missing_ = 2;
    least_ = 0x800;
  } else if ((byte & 0xf8) == 0xf0) {
    partial_ = byte & 0x07;
    missing_ = 3;
    least_ = 0x10000;
  }
  // A continuation byte without a start, or a byte that never starts UTF-8: dropped.
}

TerminalLine::TerminalLine(std::unique_ptr<CallerLine> line, TerminalKind kind,
                           std::string received)
    : line_(std::move(line)), kind_(kind), decoder_(kind), received_(std::move(received)) {
  if (kind_ == TerminalKind::kUtf8) line_->KeepUtf8CharactersWhole();
}

void TerminalLine::Send(std::string_view bytes) {
  if (kind_ == TerminalKind::kBbs) {
    line_->Send(bytes);
  } else {
    line_->Send(ForTerminal(bytes, kind_));
  }
}

std::optional<std::uint8_t> TerminalLine::ReadByte() {
  if (nextKey_ == keys_.size() && nextReceived_ == received_.size()) {
    const bool skip = skipNextRead_ && !decoder_.PartwayThroughKey() && WaitDescriptor() != -1;
    skipNextRead_ = false;
    if (skip) return std::nullopt;
  }
  bool fromLine = false;
  for (int taken = 0; nextKey_ == keys_.size() && taken < kMostBytesPerRead; ++taken) {
    keys_.clear();
    nextKey_ = 0;
    std::optional<std::uint8_t> byte;
    if (nextReceived_ < received_.size()) {
      byte = static_cast<std::uint8_t>(received_[nextReceived_++]);
      if (nextReceived_ == received_.size()) {
        received_ = std::string();
        nextReceived_ = 0;
      }
    } else {
      byte = line_->ReadByte();
      fromLine = true;
    }
    if (!byte) {
      decoder_.NothingMore(keys_);
      break;
    }
    decoder_.Take(*byte, keys_);
  }
  if (nextKey_ == keys_.size()) return std::nullopt;
  if (fromLine) skipNextRead_ = true;
  return static_cast<std::uint8_t>(keys_[nextKey_++]);
}

}  // namespace zq
