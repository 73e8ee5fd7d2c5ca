// League files attached to nodes in binkd's BinkleyTerm-style outbound.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "league/ftn_address.h"

namespace zq::league {

// Puts files into binkd's outbound, each attached to a node with a "^" line (binkd
// deletes the file once it is sent). While the node's .bsy flag is ours no mailer
// starts a session with it, so the .flo never changes under binkd; the packet reaches
// its final name (written beside it and renamed, or linked) before its line is added,
// and the .flo is replaced whole, so binkd never sees half a packet or half a line.
class Outbound {
 public:
  Outbound(std::filesystem::path outbound, std::uint16_t defaultZone);

  // Writes `bytes` as a file in the outbound whose name is the 8-hex-digit `stem` with
  // the extension .zql (another stem when that name holds other bytes) and attaches it
  // to `to`, in place of any league file still waiting for `to`: its line goes from the
  // .flo and its file from the disk. Other lines of the .flo (other programs' files,
  // lines binkd marked sent, comments) stay as they are. Attaching the same bytes again
  // adds no second line. `source`, when given, is a file that holds `bytes`: it is
  // linked, not copied. Returns the path, or nothing when the node's flag is held by a
  // live process (nothing is changed then).
  std::optional<std::filesystem::path> Attach(const FtnAddress& to, std::string stem,
                                              std::string_view bytes,
                                              const std::filesystem::path& source = {});

 private:
  std::filesystem::path outbound_;
  std::uint16_t defaultZone_;
};

}  // namespace zq::league
