// The control bytes that keyboards, callers' terminals and the screens give a meaning to.
#pragma once

#include <cstdint>

namespace zq {

inline constexpr std::uint8_t kCtrlC = 3;
inline constexpr std::uint8_t kBell = 7;
inline constexpr std::uint8_t kBackspace = 8;
inline constexpr std::uint8_t kLineFeed = 10;
inline constexpr std::uint8_t kFormFeed = 12;
inline constexpr std::uint8_t kCarriageReturn = 13;
inline constexpr std::uint8_t kEscape = 27;
// Most terminals of today send DEL for the backspace key.
inline constexpr std::uint8_t kDelete = 127;

}  // namespace zq
