/*
 * Bundles several descriptors into one epoll descriptor, which can itself be polled and stays
 * readable while input is left on a member, since the watches are level-triggered.
 */
#include "platform/os/wait_set.h"

#include <sys/epoll.h>

#include <cerrno>
#include <system_error>

namespace zq {

UniqueFd WaitingOnAny(std::initializer_list<int> descriptors, bool skipAlwaysReadable) {
  UniqueFd epoll(::epoll_create1(EPOLL_CLOEXEC));
  if (!epoll.Valid()) throw std::system_error(errno, std::generic_category(), "epoll_create1");
  for (const int watched : descriptors) {
    epoll_event event{};
    event.events = EPOLLIN;
    event.data.fd = watched;
    // A descriptor given twice fails here with EEXIST, and -1 with EBADF; both throw.
    if (::epoll_ctl(epoll.Get(), EPOLL_CTL_ADD, watched, &event) == 0) continue;
    // epoll refuses regular files, which never need waiting for.
    if (errno == EPERM && skipAlwaysReadable) return UniqueFd();
    throw std::system_error(errno, std::generic_category(), "epoll_ctl");
  }
  return epoll;
}

}  // namespace zq
