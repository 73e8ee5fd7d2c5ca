// One descriptor to wait on for several: it reads as readable when any of them does.
#pragma once

#include <initializer_list>

#include "platform/os/unique_fd.h"

namespace zq {

// An epoll descriptor watching each of `descriptors` for input. A descriptor that cannot
// be watched because it is always readable (a regular file) is left out when
// `skipAlwaysReadable` is set, and the result is invalid when nothing was left to watch
// but such files. Throws std::system_error for any other failure.
UniqueFd WaitingOnAny(std::initializer_list<int> descriptors, bool skipAlwaysReadable = false);

}  // namespace zq
