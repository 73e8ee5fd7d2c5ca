// Who may use a file once a program here has written it. The game, the set-up program
// and the league run as whoever started them: root following the guide, the BBS's user,
// several users of one group. A file one of them writes must stay usable by the others.
#pragma once

#include <sys/stat.h>

#include <string>

namespace zq {

// The new file open on `fd`, which is about to replace the file `old` describes, takes
// its mode, and its owner and group wherever this process may give them: root gives the
// old file's owner and group, anyone else the old file's group where they are in it.
// Owner and group are never a failure (the file is only less shared); a failure to set
// the mode is returned as false with errno set.
[[nodiscard]] bool TakeOverOwnership(int fd, const struct stat& old);

// A file just created on `fd` in `directory`: made at least `leastMode` whatever the
// umask; group-writable (0664 at least) in a group-writable directory with the set-group
// bit, whose group the kernel has given it, so that the next user of that group can lock
// and replace it; and, when root creates it, given the directory's owner and group, as
// the user the directory belongs to would have made it. False with errno set when the
// mode cannot be set.
[[nodiscard]] bool SettleNewFile(int fd, const std::string& directory, mode_t leastMode = 0);

}  // namespace zq
