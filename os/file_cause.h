// The words for the sysop about a file that a failure concerns: its name as this system
// spells it, and, from how the file stands once the program has failed, which of the
// causes one error number stands for it was.
#pragma once

#include <string>
#include <string_view>

namespace zq {

// The file that the DOS-style `name` leads to from the working directory, as an absolute
// path of this system ("/home/bbs/BULLETINS/KORVANTH.SCR" for "/HOME/BBS/BULLETINS\KORVANTH.SCR"
// where only /home/bbs exists); `name` itself when it names nothing.
std::string SystemPath(const std::string& name);

// For error 70: "permission denied" when this process may not read the file (nor, when
// it `writes`, write the file or its directory), else "locked by another program"; for
// error 64: "a directory" when the path is one, "not a regular file" for a FIFO, a device
// or a socket. Empty for every other number, and when nothing can be told.
std::string_view FailureCause(int number, const std::string& path, bool writes);

}  // namespace zq
