// A port of the BBS on 127.0.0.1 for the end-to-end tests, which the game connects to with
// --connect.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

#include <gtest/gtest.h>

#include <string>

#include "platform/os/unique_fd.h"

namespace zq::test {

class BbsPort {
 public:
  BbsPort() {
    listener_.Reset(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    auto* any = reinterpret_cast<sockaddr*>(&address);
    EXPECT_EQ(::bind(listener_.Get(), any, length), 0);
    EXPECT_EQ(::listen(listener_.Get(), 1), 0);
    EXPECT_EQ(::getsockname(listener_.Get(), any, &length), 0);
    port_ = std::to_string(ntohs(address.sin_port));
  }
  std::string Option() const { return "--connect=127.0.0.1:" + port_; }
  // The game's connection, once it has made it.
  UniqueFd Accept() {
    pollfd wait{listener_.Get(), POLLIN, 0};
    if (::poll(&wait, 1, 20'000) != 1) return UniqueFd();
    return UniqueFd(::accept4(listener_.Get(), nullptr, nullptr, SOCK_CLOEXEC));
  }

 private:
  UniqueFd listener_;
  std::string port_;
};

}  // namespace zq::test
