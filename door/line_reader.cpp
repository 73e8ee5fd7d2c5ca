#include "door/line_reader.h"

#include <algorithm>
#include <utility>

#include "text/control_bytes.h"

namespace zq {

namespace {

constexpr std::size_t kLongestLine = 255;
// Held as text because the time-out message shows it.
const std::string kTimeOutMinutes = "5";
constexpr long kTimeOutSeconds = 5 * 60;

}  // namespace

std::string LineReader::Read() {
  // What the prompt left pending goes out, with the line left open for the answer.
  page_.LeaveOpen();
  page_.EndPending();
  answer_.clear();
  page_.SetLinesOnPage(0);
  deadline_ = services_.Now() + kTimeOutSeconds;

  for (;;) {
    // A chat that interrupted the read moves the deadline, so it is read on every pass.
    if (services_.Now() > *deadline_) break;

    Key key;
    bool got = true;
    if (!typedAhead_.empty()) {
      key = Key::Byte(static_cast<std::uint8_t>(typedAhead_.front()));
      typedAhead_.erase(0, 1);
    } else {
      got = services_.NextKey(key);
    }
    if (!got) {
      // One pass per wake-up: a key from either side, or the deadline.
      services_.WaitForKeysUntil(*deadline_ + 1);
      continue;
    }
    // Cursor and function keys of the local keyboard are ignored here.
    if (key.kind != Key::Kind::kByte) continue;
    const std::uint8_t byte = key.byte;

    if (byte == kCarriageReturn) {
      page_.Render(LineEnd{});
      const std::size_t semicolon = answer_.find(';');
      if (semicolon != std::string::npos) {
        typedAhead_ += answer_.substr(semicolon + 1);
        std::replace(typedAhead_.begin(), typedAhead_.end(), ';', '\r');
        typedAhead_ += '\r';
        answer_.resize(semicolon);
      }
      page_.DiscardPending();
      return std::exchange(answer_, {});
    }
    if (byte == kBackspace || byte == kBell || byte == kDelete) {
      if (answer_.empty()) continue;
      answer_.pop_back();
      services_.Echo(kLocalErase, kRemoteErase);
      continue;
    }
    // Other control bytes, the ESC of F8 among them, are ignored.
    if (byte < 32) continue;

    const std::string typed(1, static_cast<char>(byte));
    services_.Echo(typed, typed);
    // A key typed when the line is full is echoed but not kept.
    if (answer_.size() < kLongestLine) {
      answer_ += typed;
      page_.KeepEcho(typed);
      services_.CheckCarrier();
    }
  }

  // The caller is gone: the last line must not wait at a page prompt. After a kept key
  // the line is still open, and the message follows the key's echo on it.
  page_.SetNonStop(true);
  const bool open = page_.Pending().open;
  page_.Render(LineEnd{"No input in " + kTimeOutMinutes + " minutes!  Returning to BBS.",
                       open ? Ending::kNone : Ending::kLineEnd});
  services_.ReleaseAfterTimeOut();
  throw SessionEnd{kExitNormal, VisitEnd::kInputTimeOut};
}

}  // namespace zq
