/*
 * Sets a terminal's modes through the kernel's own termios and reads them back, so that the caller
 * can compare what the device took with what it asked for.
 */
#include "os/tty_modes.h"

#include <asm/termbits.h>
#include <sys/ioctl.h>

#include <algorithm>

namespace zq {
namespace {

static_assert(sizeof(tcflag_t) == sizeof(std::uint32_t) && sizeof(cc_t) == sizeof(std::uint8_t));
static_assert(NCCS <= std::tuple_size_v<decltype(TtyModes::cc)>);

}  // namespace

bool SetTtyModes(int fd, const TtyModes& modes, TtyModes& taken) {
  termios kernel{};
  kernel.c_iflag = modes.iflag;
  kernel.c_oflag = modes.oflag;
  kernel.c_cflag = modes.cflag;
  kernel.c_lflag = modes.lflag;
  kernel.c_line = modes.line;
  std::copy_n(modes.cc.begin(), NCCS, kernel.c_cc);
  if (::ioctl(fd, TCSETS, &kernel) != 0) return false;
  termios read{};
  // A failure here returns false with the new modes already sent and `taken` untouched.
  if (::ioctl(fd, TCGETS, &read) != 0) return false;
  // Entries of cc past the kernel's NCCS keep the values asked for.
  taken = modes;
  taken.iflag = read.c_iflag;
  taken.oflag = read.c_oflag;
  taken.cflag = read.c_cflag;
  taken.lflag = read.c_lflag;
  taken.line = read.c_line;
  std::copy_n(read.c_cc, NCCS, taken.cc.begin());
  return true;
}

}  // namespace zq
