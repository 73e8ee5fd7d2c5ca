/*
 * Wraps Linux epoll: the constructor makes the descriptor, Add registers others with it, and
 * WaitingOnAny builds a set in one go and hands its descriptor to the caller.
 */
#include "os/wait_set.h"

#include <sys/epoll.h>

#include <cerrno>
#include <system_error>

namespace zq {

WaitSet::WaitSet() : epoll_(::epoll_create1(EPOLL_CLOEXEC)) {
  if (!epoll_.Valid()) throw std::system_error(errno, std::generic_category(), "epoll_create1");
}

bool WaitSet::Add(int fd, std::uint32_t events) {
  epoll_event event{};
  event.events = events;
  event.data.fd = fd;
  if (::epoll_ctl(epoll_.Get(), EPOLL_CTL_ADD, fd, &event) == 0) return true;
  // EPERM is epoll's answer for a file it cannot poll; it becomes false so that WaitingOnAny can
  // choose.
  if (errno == EPERM) return false;
  throw std::system_error(errno, std::generic_category(), "epoll_ctl");
}

UniqueFd WaitingOnAny(std::initializer_list<int> descriptors, bool skipAlwaysReadable) {
  WaitSet set;
  for (const int watched : descriptors) {
    if (set.Add(watched, EPOLLIN)) continue;
    if (skipAlwaysReadable) return UniqueFd();
    throw std::system_error(EPERM, std::generic_category(), "epoll_ctl");
  }
  return set.Release();
}

}  // namespace zq
