#pragma once

#include <cstdint>

namespace zq {

// The Unicode character that shows a code page 437 byte (the full 256-entry table,
// control bytes as their display glyphs).
char32_t Cp437ToUnicode(std::uint8_t byte);

}  // namespace zq
