#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zq {

// The Unicode character that shows a code page 437 byte (the full 256-entry table,
// control bytes as their display glyphs; byte 0 as a blank).
char32_t Cp437ToUnicode(std::uint8_t byte);

// Code page 437 bytes as the UTF-8 text of their glyphs.
std::string Cp437ToUtf8(std::string_view bytes);

// The code page 437 byte whose glyph is this character, or nothing when none is (keys typed
// as Unicode on the sysop's terminal). The blank gives 32, never 0.
std::optional<std::uint8_t> UnicodeToCp437(char32_t character);

}  // namespace zq
