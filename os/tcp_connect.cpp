#include "os/tcp_connect.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>

#include <cerrno>
#include <chrono>
#include <memory>
#include <string>

#include "os/signal_watch.h"
#include "platform/failures.h"

namespace zq {
namespace {

// A BBS on the same machine answers at once; another one gets a little longer.
constexpr std::chrono::milliseconds kMostConnectWait{10'000};

struct AddressList {
  void operator()(addrinfo* list) const { ::freeaddrinfo(list); }
};

// Connects without blocking for longer than the wait, and without a signal going unseen.
UniqueFd TryConnect(const addrinfo& address, SignalWatch* signals) {
  UniqueFd socket(
      ::socket(address.ai_family, address.ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
  if (!socket.Valid()) return {};
  if (::connect(socket.Get(), address.ai_addr, address.ai_addrlen) != 0) {
    if (errno != EINPROGRESS) return {};
    using Clock = std::chrono::steady_clock;
    const auto until = Clock::now() + kMostConnectWait;
    for (;;) {
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()).count();
      if (left <= 0) return {};
      pollfd watch[2] = {{socket.Get(), POLLOUT, 0},
                         {signals ? signals->Descriptor() : -1, POLLIN, 0}};
      const int ready = ::poll(watch, 2, static_cast<int>(left));
      if (ready < 0 && errno != EINTR) return {};
      if (signals && signals->EndRequested()) return {};
      if (ready > 0 && watch[0].revents != 0) break;
    }
    int error = 0;
    socklen_t length = sizeof error;
    if (::getsockopt(socket.Get(), SOL_SOCKET, SO_ERROR, &error, &length) != 0 || error != 0) {
      return {};
    }
  }
  // Left non-blocking, as the line reads and writes it.
  const int on = 1;
  ::setsockopt(socket.Get(), IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
  return socket;
}

}  // namespace

bool IsLoopbackAddress(const sockaddr* address) {
  if (address->sa_family == AF_INET) {
    const auto* v4 = reinterpret_cast<const sockaddr_in*>(address);
    return (ntohl(v4->sin_addr.s_addr) >> 24) == 127;
  }
  if (address->sa_family == AF_INET6) {
    const in6_addr& v6 = reinterpret_cast<const sockaddr_in6*>(address)->sin6_addr;
    if (IN6_IS_ADDR_LOOPBACK(&v6)) return true;
    return IN6_IS_ADDR_V4MAPPED(&v6) && v6.s6_addr[12] == 127;
  }
  return false;
}

UniqueFd ConnectToHost(std::string_view host, std::string_view port, bool anyAddress,
                       SignalWatch* signals) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_NUMERICSERV;
  addrinfo* found = nullptr;
  if (::getaddrinfo(std::string(host).c_str(), std::string(port).c_str(), &hints, &found) != 0) {
    throw RuntimeFailure{kCommPortError, kNoLocation};
  }
  const std::unique_ptr<addrinfo, AddressList> list(found);
  // Every address is looked at before any is tried: a name that gives one address
  // elsewhere must not be half used.
  if (!anyAddress) {
    for (const addrinfo* a = list.get(); a != nullptr; a = a->ai_next) {
      if (!IsLoopbackAddress(a->ai_addr)) throw RuntimeFailure{kBadFileName, kNoLocation};
    }
  }
  for (const addrinfo* a = list.get(); a != nullptr; a = a->ai_next) {
    UniqueFd socket = TryConnect(*a, signals);
    if (socket.Valid()) return socket;
    if (signals && signals->EndRequested()) break;
  }
  throw RuntimeFailure{kCommPortError, kNoLocation};
}

}  // namespace zq
