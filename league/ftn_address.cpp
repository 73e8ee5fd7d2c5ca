/*
 * Reads and writes addresses and derives an address's outbound file names. ParseFtnAddress passes
 * each number through Part, which takes one spelling only, so FtnAddressText gives back exactly
 * the text that was parsed. FloPath and BusyPath share Stem and ZoneOutbound, so the two files of
 * an address lie side by side and differ only in their extension.
 */
#include "league/ftn_address.h"

#include <cstdio>

namespace zq::league {

namespace {

// Fits std::uint16_t and four hex digits: 32767 is 7fff.
constexpr unsigned kMaxPart = 32767;

// A decimal number of at most five digits without a leading zero, up to kMaxPart.
std::optional<std::uint16_t> Part(std::string_view text) {
  // Five digits reach 99999 at most, so the sum below cannot overflow before it is compared with
  // kMaxPart.
  if (text.empty() || text.size() > 5) return std::nullopt;
  if (text.size() > 1 && text[0] == '0') return std::nullopt;
  unsigned value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<unsigned>(c - '0');
  }
  if (value > kMaxPart) return std::nullopt;
  return static_cast<std::uint16_t>(value);
}

// digits is the least width, filled with zeros: Hex(2, 3) is "002".
std::string Hex(unsigned value, int digits) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "%0*x", digits, value);
  return buffer;
}

// The path without its extension: NNNNnnnn, or NNNNnnnn.pnt/0000pppp for a point.
std::filesystem::path Stem(const std::filesystem::path& outbound, std::uint16_t defaultZone,
                           const FtnAddress& address) {
  std::filesystem::path zone = ZoneOutbound(outbound, defaultZone, address);
  // For 2:280/464 this is 011801d0, and its point 5 gets 011801d0.pnt/00000005.
  const std::string node = Hex(address.net, 4) + Hex(address.node, 4);
  if (address.point == 0) return zone / node;
  return zone / (node + ".pnt") / ("0000" + Hex(address.point, 4));
}

}  // namespace

std::optional<FtnAddress> ParseFtnAddress(std::string_view text) {
  const std::size_t colon = text.find(':');
  const std::size_t slash = text.find('/');
  if (colon == std::string_view::npos || slash == std::string_view::npos || slash < colon) {
    return std::nullopt;
  }
  // Searched from the slash on; a dot further left stays in the zone or net, where Part refuses
  // it.
  const std::size_t dot = text.find('.', slash);
  const auto zone = Part(text.substr(0, colon));
  const auto net = Part(text.substr(colon + 1, slash - colon - 1));
  const auto node =
      Part(text.substr(slash + 1, dot == std::string_view::npos ? dot : dot - slash - 1));
  // Starts at 0 so that an address without a point passes the last check, while a point that Part
  // refuses leaves it empty.
  std::optional<std::uint16_t> point = std::uint16_t{0};
  if (dot != std::string_view::npos) {
    point = Part(text.substr(dot + 1));
    if (point && *point == 0) return std::nullopt;
  }
  if (!zone || *zone == 0 || !net || !node || !point) return std::nullopt;
  return FtnAddress{*zone, *net, *node, *point};
}

std::string FtnAddressText(const FtnAddress& address) {
  std::string text = std::to_string(address.zone) + ":" + std::to_string(address.net) + "/" +
                     std::to_string(address.node);
  if (address.point != 0) text += "." + std::to_string(address.point);
  return text;
}

std::filesystem::path ZoneOutbound(const std::filesystem::path& outbound, std::uint16_t defaultZone,
                                   const FtnAddress& address) {
  if (address.zone == defaultZone) return outbound;
  std::filesystem::path zone = outbound;
  // += lengthens the last name and adds no directory level: zone 2 turns "outbound" into
  // "outbound.002".
  zone += "." + Hex(address.zone, 3);
  return zone;
}

std::filesystem::path FloPath(const std::filesystem::path& outbound, std::uint16_t defaultZone,
                              const FtnAddress& address) {
  std::filesystem::path path = Stem(outbound, defaultZone, address);
  path += ".flo";
  return path;
}

std::filesystem::path BusyPath(const std::filesystem::path& outbound, std::uint16_t defaultZone,
                               const FtnAddress& address) {
  std::filesystem::path path = Stem(outbound, defaultZone, address);
  path += ".bsy";
  return path;
}

}  // namespace zq::league
