// The three standard descriptors, as a program started by a BBS or a script may find them.
#pragma once

namespace zq {

// Opens /dev/null on each of standard input, output and error that was closed, so that no
// descriptor the program makes takes its number: a closed standard input then reads as
// input that ended, never as a signal or a score file.
void OpenClosedStandardDescriptors();

}  // namespace zq
