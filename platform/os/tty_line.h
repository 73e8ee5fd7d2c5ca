// The caller's line on this machine. Until the tty line is built, only a local game
// (no line) can run: every open fails as a port failure.
#pragma once

#include "platform/caller_line.h"

namespace zq {

class TtyLineOpener : public LineOpener {
 public:
  std::unique_ptr<CallerLine> Open(std::string_view portName, std::string_view lockedRate,
                                   std::string_view lineFraming) override;
};

// Linux has no BIOS port table: nothing to patch or restore.
class NullPortTable : public PortTable {
 public:
  std::uint8_t Read(int offset) override { return offset == 2 ? 248 : 2; }
  void Write(int, std::uint8_t) override {}
};

}  // namespace zq
