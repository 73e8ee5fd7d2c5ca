// Real descriptors for the line's tests: a pseudo-terminal, and what the far end of a line
// has received, typed and seen.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>

#include "os/unique_fd.h"
#include "platform/caller_line.h"
#include "platform/failures.h"

namespace zq::test {

struct Pty {
  Pty() {
    int m = -1;
    int s = -1;
    if (::openpty(&m, &s, nullptr, nullptr, nullptr) != 0) throw std::runtime_error("openpty");
    master.Reset(m);
    slave.Reset(s);
    path = ::ttyname(s);
  }
  UniqueFd master;
  UniqueFd slave;
  std::string path;
};

inline termios SettingsOf(int fd) {
  termios settings{};
  EXPECT_EQ(::tcgetattr(fd, &settings), 0);
  return settings;
}

// Everything the far end has been sent so far.
inline std::string Drain(int fd) {
  std::string got;
  char buffer[4096];
  while (true) {
    pollfd wait{fd, POLLIN, 0};
    if (::poll(&wait, 1, 200) <= 0 || !(wait.revents & POLLIN)) return got;
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n <= 0) return got;
    got.append(buffer, static_cast<std::size_t>(n));
  }
}

inline void Put(int fd, std::string_view bytes) {
  ASSERT_EQ(::write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
}

// What the line reader would get now, waiting on the line's descriptor as the door does.
inline std::string Typed(CallerLine& line, std::size_t expected) {
  std::string typed;
  for (int wakes = 0; typed.size() < expected && wakes < 50; ++wakes) {
    while (auto byte = line.ReadByte()) typed += static_cast<char>(*byte);
    pollfd wait{line.WaitDescriptor(), POLLIN, 0};
    if (typed.size() < expected) ::poll(&wait, 1, 100);
  }
  while (auto byte = line.ReadByte()) typed += static_cast<char>(*byte);
  return typed;
}

inline bool CarrierPresent(CallerLine& line) {
  return line.CarrierDetected();
}

inline bool Readable(int fd, int milliseconds) {
  pollfd wait{fd, POLLIN, 0};
  return ::poll(&wait, 1, milliseconds) == 1;
}

}  // namespace zq::test
