// Waiting on several descriptors at once: one epoll descriptor that reads as readable when
// any of those it watches does.
#pragma once

#include <cstdint>
#include <initializer_list>

#include "os/unique_fd.h"

namespace zq {

class WaitSet {
 public:
  // Throws std::system_error when no epoll descriptor can be made.
  WaitSet();

  // Watches `fd` for `events` (EPOLLIN and the like; none for a descriptor that should
  // wake the wait only when it fails or hangs up). False when epoll refuses the
  // descriptor because it is always ready (a regular file); throws std::system_error for
  // any other failure.
  bool Add(int fd, std::uint32_t events);

  // The epoll descriptor, for its owner to wait on.
  UniqueFd Release() { return std::move(epoll_); }

 private:
  UniqueFd epoll_;
};

// A wait set watching each of `descriptors` for input. When one of them is always ready
// (a regular file) and `skipAlwaysReadable` is set, the result is invalid: a wait on the
// others alone would miss it, and it never needs waiting for. Throws std::system_error for
// any other failure.
UniqueFd WaitingOnAny(std::initializer_list<int> descriptors, bool skipAlwaysReadable = false);

}  // namespace zq
