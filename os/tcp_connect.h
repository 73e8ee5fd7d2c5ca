// The caller's line as a TCP connection the door makes to a port its BBS listens on (some
// BBS programs hand a door its caller that way and name the port on the command line).
#pragma once

#include <sys/socket.h>

#include <string_view>

#include "os/unique_fd.h"

namespace zq {

class SignalWatch;

// 127.0.0.0/8, ::1, and ::ffff:127.x.y.z.
bool IsLoopbackAddress(const sockaddr* address);

// Resolves `host` (a name, or an IPv4 or IPv6 address) with the numeric `port` and connects
// to the first address that takes the connection, with TCP_NODELAY so that each echoed key
// goes out at once. Unless `anyAddress`, every address the name gives must be a loopback
// one, or nothing is sent anywhere: RuntimeFailure{64}. RuntimeFailure{57} when the name
// does not resolve or no address takes the connection within a few seconds (sooner on
// SIGHUP or SIGTERM, when `signals` is given). The socket is non-blocking.
UniqueFd ConnectToHost(std::string_view host, std::string_view port, bool anyAddress,
                       SignalWatch* signals);

}  // namespace zq
