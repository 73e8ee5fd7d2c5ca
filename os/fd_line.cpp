#include "os/fd_line.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/epoll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <system_error>

#include "os/signal_watch.h"
#include "platform/failures.h"

#include "os/wait_set.h"

namespace zq {
namespace {

// Larger than any page of the game, small beside the memory of a process.
constexpr std::size_t kMostGathered = 8192;
// The most one write offers under whole UTF-8 characters: a line that cannot take all of
// a larger write takes part of it, cut anywhere, and a reader may get that part alone.
constexpr std::size_t kMostWholeWrite = 2048;

// How much of `bytes` (UTF-8) one write offers: the whole characters in its first
// kMostWholeWrite bytes, or, where the bytes begin inside a character (a write before
// took only part of it), the rest of that character alone.
std::size_t WholeUtf8Prefix(std::string_view bytes) {
  const auto continuation = [&](std::size_t i) {
    return (static_cast<unsigned char>(bytes[i]) & 0xc0) == 0x80;
  };
  std::size_t rest = 0;
  while (rest < bytes.size() && rest < 3 && continuation(rest)) ++rest;
  if (rest > 0) return rest;
  if (bytes.size() <= kMostWholeWrite) return bytes.size();
  std::size_t end = kMostWholeWrite;
  // Back to the start of the character the piece would cut.
  while (end > 0 && continuation(end)) --end;
  return end > 0 ? end : kMostWholeWrite;
}
// Room beside that for the telnet layer's answers to a client's negotiation, which come
// in between two flushes; a client that asks more than this before the door next writes
// (a flood of commands) gets no answer to the rest.
constexpr std::size_t kMostRepliesBeyondGathered = 1024;
// A read takes at most this many bytes off the line in looking for a typed one (a flood
// of telnet commands types nothing); it then reports none waiting, and the descriptor,
// still readable, brings the reader straight back after it has looked at its deadline.
constexpr int kMostBytesPerRead = 512;

[[noreturn]] void OpenFailed() {
  throw RuntimeFailure{kCommPortError, kNoLocation};
}

// Errors that mean the far end is gone rather than that the line is broken.
bool HangUpError(int error) {
  return error == EIO || error == EPIPE || error == ECONNRESET || error == ENXIO ||
         error == ENOTCONN || error == ESHUTDOWN;
}

int NonBlocking(int fd) {
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags < 0) OpenFailed();
  // A device the opener opened without waiting is so already.
  if ((flags & O_NONBLOCK) == 0 && ::fcntl(fd, F_SETFL, flags | O_NONBLOCK) < 0) OpenFailed();
  return flags;
}

}  // namespace

bool ModemLines::Get(int fd, int& bits) {
  return ::ioctl(fd, TIOCMGET, &bits) == 0;
}

bool ModemLines::Set(int fd, int bits) {
  return ::ioctl(fd, TIOCMSET, &bits) == 0;
}

FdLine::FdLine(UniqueFd fd, FdLineOptions options)
    : owned_(std::move(fd)), readFd_(owned_.Get()), writeFd_(owned_.Get()), options_(options) {
  Start();
}

FdLine::FdLine(int readFd, int writeFd, FdLineOptions options)
    : readFd_(readFd), writeFd_(writeFd), options_(options) {
  Start();
}

void FdLine::Start() {
  if (options_.modemLines) modemLines_ = options_.modemLines;
  if (!options_.ownNonBlocking) {
    readFlags_ = NonBlocking(readFd_);
    if (writeFd_ != readFd_) writeFlags_ = NonBlocking(writeFd_);
  }

  int bits = 0;
  hasModemLines_ = !options_.withoutModemLines && modemLines_->Get(readFd_, bits);

  if (options_.signals) {
    try {
      WaitSet wait;
      wait.Add(options_.signals->Descriptor(), EPOLLIN);
      // A regular file (standard input from a file) cannot be watched, and needs no
      // watching: it is always readable, so the door never sleeps on it anyway.
      if (wait.Add(readFd_, EPOLLIN | EPOLLRDHUP)) {
        // A separate output (standard output) wakes the wait only when its reader has
        // gone, which nothing else would notice while the door sleeps: no events asked,
        // so only EPOLLERR and EPOLLHUP. One that cannot be watched is noticed at the next
        // write instead.
        if (writeFd_ != readFd_) {
          try {
            wait.Add(writeFd_, 0);
          } catch (const std::system_error&) {
            // Its reader's going is noticed at the next write instead.
          }
        }
        epoll_ = wait.Release();
      }
    } catch (const std::system_error&) {
      OpenFailed();
    }
  }

  if (options_.telnet) WriteAll(TelnetFilter::OpeningRequests());
}

FdLine::~FdLine() {
  Close();
}

void FdLine::Send(std::string_view bytes) {
  if (closed_ || hungUp_) return;
  if (!options_.gather) {
    if (options_.telnet) {
      WriteAll(TelnetFilter::EscapeOutput(bytes));
    } else {
      WriteAll(bytes);
    }
    return;
  }
  if (options_.telnet) {
    gathered_ += TelnetFilter::EscapeOutput(bytes);
  } else {
    gathered_ += bytes;
  }
  // A run of output with no wait in it (a long list without paging) goes out in pieces,
  // so that what is kept back stays small.
  if (gathered_.size() >= kMostGathered) Flush();
}

void FdLine::Flush() {
  lookNext_ = true;
  if (gathered_.empty()) return;
  // The buffer keeps its room for the next page.
  try {
    if (!closed_ && !hungUp_) WriteAll(gathered_);
  } catch (const RuntimeFailure&) {
    gathered_.clear();
    throw;
  }
  gathered_.clear();
}

void FdLine::WriteAll(std::string_view bytes) {
  using Clock = std::chrono::steady_clock;
  auto lastProgress = Clock::now();
  while (!bytes.empty() && !hungUp_) {
    const std::size_t offered = wholeUtf8_ ? WholeUtf8Prefix(bytes) : bytes.size();
    const ssize_t written =
        RetryOnInterrupt([&] { return ::write(writeFd_, bytes.data(), offered); });
    if (written > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(written));
      lastProgress = Clock::now();
      continue;
    }
    if (written < 0 && HangUpError(errno)) {
      hungUp_ = true;
      return;
    }
    if (written < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
      throw RuntimeFailure{kCommPortError, kNoLocation};
    }
    const auto left = options_.stallLimit - std::chrono::duration_cast<std::chrono::milliseconds>(
                                                Clock::now() - lastProgress);
    // A caller whose side takes nothing for so long cannot be told anything more.
    if (left.count() <= 0) {
      hungUp_ = true;
      return;
    }
    pollfd wait{writeFd_, POLLOUT, 0};
    const int ready = ::poll(&wait, 1, static_cast<int>(left.count()));
    if (ready < 0 && errno != EINTR) throw RuntimeFailure{kCommPortError, kNoLocation};
    if (ready > 0 && (wait.revents & POLLHUP)) hungUp_ = true;
    if (ready > 0 && (wait.revents & POLLNVAL)) {
      throw RuntimeFailure{kCommPortError, kNoLocation};
    }
    // POLLERR: the next write reports the error itself.
  }
}

std::optional<std::uint8_t> FdLine::ReadByte() {
  for (int taken = 0; taken < kMostBytesPerRead && !closed_ && !hungUp_; ++taken) {
    char byte = 0;
    const ssize_t got = RetryOnInterrupt([&] { return ::read(readFd_, &byte, 1); });
    if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      // Woken with nothing to read: a signal, or a far end gone without a word.
      if (wokeUnexplained_) lookNext_ = true;
      wokeUnexplained_ = false;
      return std::nullopt;
    }
    // End of file, or a read the line cannot recover from: the far end is gone.
    if (got <= 0) {
      hungUp_ = true;
      return std::nullopt;
    }
    wokeUnexplained_ = false;
    if (!options_.telnet) return static_cast<std::uint8_t>(byte);
    std::string typed;
    std::string replies;
    telnet_.Receive(std::string_view(&byte, 1), typed, replies);
    // Behind whatever output is gathered, as the caller would have got them unflushed.
    if (!replies.empty() && options_.gather &&
        gathered_.size() + replies.size() <= kMostGathered + kMostRepliesBeyondGathered) {
      gathered_ += replies;
    }
    if (!replies.empty() && !options_.gather) WriteAll(replies);
    // One byte in gives at most one byte out, so nothing waits here that the descriptor
    // would not show as readable.
    if (!typed.empty()) return static_cast<std::uint8_t>(typed[0]);
  }
  return std::nullopt;
}

bool FdLine::FarEndGone() {
  pollfd watch[2] = {{readFd_, POLLIN | POLLRDHUP, 0}, {writeFd_, POLLOUT, 0}};
  const nfds_t count = writeFd_ == readFd_ ? 1 : 2;
  const int ready = RetryOnInterrupt([&] { return ::poll(watch, count, 0); });
  if (ready <= 0) return false;
  if (watch[0].revents & (POLLHUP | POLLRDHUP | POLLERR | POLLNVAL)) return true;
  return count == 2 && (watch[1].revents & (POLLHUP | POLLERR | POLLNVAL));
}

int FdLine::ModemStatus() {
  if (closed_) return TIOCM_CTS;
  // Between two flushes nothing waits, so nothing is missed by looking only after one.
  if (hasModemLines_ || !options_.gather || lookNext_) {
    lookNext_ = false;
    if (options_.signals && options_.signals->EndRequested()) hungUp_ = true;
    if (!hungUp_ && FarEndGone()) hungUp_ = true;
  }
  // Clear-to-send stays set, so that nothing waits for it on a line that is gone.
  if (hungUp_) return TIOCM_CTS;
  if (!hasModemLines_) return TIOCM_CTS | TIOCM_CAR;
  int bits = 0;
  if (!modemLines_->Get(readFd_, bits)) {
    hungUp_ = true;
    return TIOCM_CTS;
  }
  return bits;
}

bool FdLine::CarrierDetected() {
  return (ModemStatus() & TIOCM_CAR) != 0;
}

bool FdLine::ClearToSend() {
  return (ModemStatus() & TIOCM_CTS) != 0;
}

void FdLine::Close() {
  if (closed_) return;
  // The door flushes before it releases the line; this is for an end that did not.
  try {
    Flush();
  } catch (const RuntimeFailure&) {
    // The line is being closed either way; the door reports failures of its own flush.
  }
  closed_ = true;
  termios settings{};
  if (options_.restoreTerminal) {
    ::tcsetattr(readFd_, TCSANOW, &*options_.restoreTerminal);
  } else if (::tcgetattr(readFd_, &settings) == 0 && (settings.c_cflag & HUPCL)) {
    // Closing a tty with HUPCL set would drop DTR and with it the BBS's call.
    settings.c_cflag &= ~static_cast<tcflag_t>(HUPCL);
    ::tcsetattr(readFd_, TCSANOW, &settings);
  }
  int bits = 0;
  if (hasModemLines_ && modemLines_->Get(readFd_, bits))
    modemLines_->Set(readFd_, bits | TIOCM_DTR);
  epoll_.Reset();
  // The flags belong to the open file, which the BBS may share with the door.
  if (!options_.ownNonBlocking) {
    ::fcntl(readFd_, F_SETFL, readFlags_);
    if (writeFd_ != readFd_) ::fcntl(writeFd_, F_SETFL, writeFlags_);
  }
  owned_.Reset();
}

bool FdLine::AskTerminalType() {
  if (!options_.telnet || closed_ || hungUp_) return false;
  WriteAll(telnet_.AskTerminalType());
  return true;
}

TerminalTypeAnswer FdLine::TerminalType() const {
  return telnet_.TerminalType();
}

void FdLine::FinishSending(std::chrono::milliseconds most) {
  using Clock = std::chrono::steady_clock;
  // How often the queue is looked at: nothing wakes a waiter when it empties.
  constexpr int kLookEveryMilliseconds = 10;
  const auto until = Clock::now() + most;
  while (!closed_ && !hungUp_) {
    int queued = 0;
    // A pipe or a file has no queue of its own to wait for.
    if (::ioctl(writeFd_, TIOCOUTQ, &queued) != 0 || queued <= 0) break;
    if (options_.signals && options_.signals->EndRequested()) return;
    if (Clock::now() >= until) return;
    ::poll(nullptr, 0, kLookEveryMilliseconds);
  }
  if (!closed_ && !hungUp_ && ::isatty(writeFd_)) ::tcdrain(writeFd_);
}

int FdLine::WaitDescriptor() const {
  if (closed_) return -1;
  return epoll_.Valid() ? epoll_.Get() : readFd_;
}

void FdLine::Waited(bool woke) {
  if (woke) {
    wokeUnexplained_ = true;
    lookNext_ = false;
    return;
  }
  wokeUnexplained_ = false;
  // A separate output outside the wait (no signals to watch) could have lost its reader
  // unseen.
  if (epoll_.Valid() || writeFd_ == readFd_) lookNext_ = false;
}

}  // namespace zq
