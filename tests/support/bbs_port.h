// A port of the BBS on 127.0.0.1 for the end-to-end tests, which the game connects to with
// --connect.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

#include <gtest/gtest.h>

#include <string>

#include "os/unique_fd.h"

namespace zq::test {

class BbsPort {
 public:
  // `backlog`: the connections the port's queue holds before it answers none.
  explicit BbsPort(int backlog = 1) {
    listener_.Reset(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    address_.sin_family = AF_INET;
    address_.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address_;
    auto* any = reinterpret_cast<sockaddr*>(&address_);
    EXPECT_EQ(::bind(listener_.Get(), any, length), 0);
    EXPECT_EQ(::listen(listener_.Get(), backlog), 0);
    EXPECT_EQ(::getsockname(listener_.Get(), any, &length), 0);
    port_ = std::to_string(ntohs(address_.sin_port));
  }
  std::string Option() const { return "--connect=127.0.0.1:" + port_; }
  // A connection of someone else's to the port, left unanswered in its queue.
  UniqueFd Queue() const {
    UniqueFd fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    ::connect(fd.Get(), reinterpret_cast<const sockaddr*>(&address_), sizeof address_);
    return fd;
  }
  // The game's connection, once it has made it.
  UniqueFd Accept() {
    pollfd wait{listener_.Get(), POLLIN, 0};
    if (::poll(&wait, 1, 20'000) != 1) return UniqueFd();
    return UniqueFd(::accept4(listener_.Get(), nullptr, nullptr, SOCK_CLOEXEC));
  }

 private:
  UniqueFd listener_;
  sockaddr_in address_{};
  std::string port_;
};

}  // namespace zq::test
