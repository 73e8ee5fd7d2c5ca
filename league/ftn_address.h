// FidoNet-technology addresses, zone:net/node[.point], and where a BinkleyTerm-style
// outbound keeps the files bound for one.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace zq::league {

struct FtnAddress {
  std::uint16_t zone = 0;
  std::uint16_t net = 0;
  std::uint16_t node = 0;
  std::uint16_t point = 0;

  auto operator<=>(const FtnAddress&) const = default;
};

// Only the canonical form is taken: decimal numbers without leading zeros, zone 1 to
// 32767, net, node and point 0 to 32767, and no ".0" for a node's own address. One
// address has one spelling, so a packet cannot pass itself off as another member's by
// writing the same address differently. No domain ("@fidonet").
std::optional<FtnAddress> ParseFtnAddress(std::string_view text);
std::string FtnAddressText(const FtnAddress& address);

// The outbound of `address`'s zone: `outbound` itself for `defaultZone`, else
// `outbound`.ZZZ (the zone in three hex digits).
std::filesystem::path ZoneOutbound(const std::filesystem::path& outbound, std::uint16_t defaultZone,
                                   const FtnAddress& address);
// The file attach list for `address` and its busy flag: NNNNnnnn.flo, or for a point
// NNNNnnnn.pnt/0000pppp.flo (net and node in hex), in its zone's outbound.
std::filesystem::path FloPath(const std::filesystem::path& outbound, std::uint16_t defaultZone,
                              const FtnAddress& address);
std::filesystem::path BusyPath(const std::filesystem::path& outbound, std::uint16_t defaultZone,
                               const FtnAddress& address);

}  // namespace zq::league
