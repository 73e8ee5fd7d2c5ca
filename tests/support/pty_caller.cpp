/*
 * Plays the caller at the far end of the game's line, over a new pseudo-terminal or a descriptor
 * handed in. Receive appends what it reads to one growing text; WaitForAny and Settle call it
 * until their condition is met and pick their answers out of that text by position.
 */
#include "tests/support/pty_caller.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <stdexcept>
#include <thread>

namespace zq::test {

CallerEnd::CallerEnd() {
  int master = -1;
  int slave = -1;
  if (::openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) {
    throw std::runtime_error("openpty");
  }
  fd_.Reset(master);
  UniqueFd gameSide(slave);
  ::fcntl(fd_.Get(), F_SETFD, FD_CLOEXEC);
  // ttyname_r: callers may be set up on several threads at once.
  char name[256];
  if (::ttyname_r(slave, name, sizeof name) != 0) throw std::runtime_error("ttyname");
  path_ = name;
}

CallerEnd::CallerEnd(UniqueFd farEnd) : fd_(std::move(farEnd)) {}

int CallerEnd::WaitForAny(std::initializer_list<std::string> texts, std::size_t from,
                          std::size_t* found) {
  using Clock = std::chrono::steady_clock;
  for (const auto until = Clock::now() + std::chrono::seconds(20);;) {
    int index = 0;
    for (const std::string& text : texts) {
      const std::size_t at = received.find(text, from);
      if (at != std::string::npos) {
        // The position just past the match, fit to be the next `from`: a five-letter text at 10
        // gives 15.
        if (found != nullptr) *found = at + text.size();
        return index;
      }
      ++index;
    }
    if (Clock::now() >= until) return -1;
    // Until the game opens its side, a pseudo-terminal reads as hung up at once.
    if (!Receive(100)) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

// The output counts as settled at the first 300 ms without new bytes, or at a hang-up.
std::string CallerEnd::Settle() {
  const std::size_t from = received.size();
  while (Receive(300)) {
  }
  return received.substr(from);
}

void CallerEnd::Type(std::string_view keys) {
  ASSERT_EQ(::write(fd_.Get(), keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
}

bool CallerEnd::Receive(int milliseconds) {
  pollfd wait{fd_.Get(), POLLIN, 0};
  // A hang-up with no unread bytes sets no POLLIN, so it ends here like a timeout.
  if (::poll(&wait, 1, milliseconds) <= 0 || !(wait.revents & POLLIN)) return false;
  char buffer[4096];
  const ssize_t got = ::read(fd_.Get(), buffer, sizeof buffer);
  if (got <= 0) return false;
  received.append(buffer, static_cast<std::size_t>(got));
  return true;
}

}  // namespace zq::test
