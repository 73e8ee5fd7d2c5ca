// Bytes as lower-case hexadecimal digits and back: two digits a byte, the high half first.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zq {

std::string HexText(const std::uint8_t* bytes, std::size_t size);
template <std::size_t N>
std::string HexText(const std::array<std::uint8_t, N>& bytes) {
  return HexText(bytes.data(), N);
}

// Lower-case hex digits only, exactly `size` bytes' worth; false (and `bytes` partly
// written) for anything else.
bool ParseHexInto(std::string_view text, std::uint8_t* bytes, std::size_t size);
template <std::size_t N>
std::optional<std::array<std::uint8_t, N>> ParseHex(std::string_view text) {
  std::array<std::uint8_t, N> bytes{};
  if (!ParseHexInto(text, bytes.data(), N)) return std::nullopt;
  return bytes;
}

}  // namespace zq
