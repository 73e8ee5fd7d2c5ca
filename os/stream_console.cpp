/*
 * Hands out a descriptor's bytes one key at a time from a buffer. PollKey calls Fill only when
 * that buffer is used up, and Fill replaces it with up to 4096 waiting bytes. The end of the
 * stream or a failure sets ended_, after which every Fill throws without touching the descriptor.
 */
#include "os/stream_console.h"

#include <poll.h>
#include <unistd.h>

#include <array>
#include <cerrno>

#include "platform/failures.h"

#include "os/unique_fd.h"
#include "text/control_bytes.h"

namespace zq {

StreamConsole::StreamConsole(int descriptor, std::unique_ptr<Console> view)
    : descriptor_(descriptor), view_(std::move(view)) {}

void StreamConsole::Show(const TextScreen& screen) {
  if (view_) view_->Show(screen);
}

void StreamConsole::Present() {
  if (view_) view_->Present();
}

std::optional<Key> StreamConsole::PollKey() {
  for (;;) {
    if (next_ == buffer_.size() && !Fill()) return std::nullopt;
    const char byte = buffer_[next_++];
    // The flag outlasts a Fill, so a CR ending one chunk still swallows the LF that opens the
    // next. In CR LF LF the first LF clears it, and the second is a key.
    const bool pairedLineFeed = afterCarriageReturn_ && byte == kLineFeed;
    afterCarriageReturn_ = byte == kCarriageReturn;
    if (!pairedLineFeed) return Key::Byte(static_cast<std::uint8_t>(byte));
  }
}

bool StreamConsole::Fill() {
  if (ended_) throw RuntimeFailure{kReadPastEnd, kNoLocation};
  pollfd waiting{descriptor_, POLLIN, 0};
  const int ready = RetryOnInterrupt([&] { return ::poll(&waiting, 1, 0); });
  if (ready == 0) return false;
  if (ready < 0) {
    ended_ = true;
    throw RuntimeFailure{kReadPastEnd, kNoLocation};
  }
  std::array<char, 4096> chunk;
  const ssize_t got =
      RetryOnInterrupt([&] { return ::read(descriptor_, chunk.data(), chunk.size()); });
  if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return false;
  // A stream that fails to read gives no more keys, just as one that has ended.
  if (got <= 0) {
    ended_ = true;
    throw RuntimeFailure{kReadPastEnd, kNoLocation};
  }
  buffer_.assign(chunk.data(), static_cast<std::size_t>(got));
  next_ = 0;
  return true;
}

}  // namespace zq
