// A tty's settings set and read back with one call each. The C library's tcsetattr reads
// the settings once before and once after its own set and keeps what it read to itself;
// the caller's line needs what the device took, so it sets and reads the device directly.
// Only os/tty_modes.cpp sees the kernel's own termios (asm/termbits.h), which cannot share
// a file with the C library's <termios.h>: the two meet in TtyModes.
#pragma once

#include <array>
#include <cstdint>

namespace zq {

// The kernel's terminal settings, field for field; of `cc` the kernel's own number of
// control characters is used, the rest is left as it is.
struct TtyModes {
  std::uint32_t iflag = 0;
  std::uint32_t oflag = 0;
  std::uint32_t cflag = 0;
  std::uint32_t lflag = 0;
  std::uint8_t line = 0;
  std::array<std::uint8_t, 32> cc{};
};

// Sets `modes` at once (TCSETS, as tcsetattr's TCSANOW), then reads what the device took
// into `taken` (TCGETS). False when either call fails.
bool SetTtyModes(int fd, const TtyModes& modes, TtyModes& taken);

}  // namespace zq
