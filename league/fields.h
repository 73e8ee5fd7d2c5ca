// The fields of the league's text files (packets and the store): lines of TAB-separated
// fields, texts with their control bytes escaped, counts, months and dates in one
// spelling each, so that a field read back is the field written.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "text/hex.h"

namespace zq::league {

// Keys and signatures travel as lower-case hex digits.
using zq::HexText;
using zq::ParseHex;
using zq::ParseHexInto;

inline constexpr std::size_t kMaxLeagueNameBytes = 40;

// A line as its TAB-separated fields.
std::vector<std::string_view> SplitTabs(std::string_view line);

// Texts in fields: bytes 0-31, 127 and '%' travel as %XX (capital hex digits).
std::string EscapeText(std::string_view text);
std::optional<std::string> UnescapeText(std::string_view text);

// A decimal number without sign, blanks or leading zeros, up to `limit`.
std::optional<std::uint64_t> ParseCount(std::string_view text, std::uint64_t limit);

// Syntax of the small fields.
bool IsMonth(std::string_view text);  // YYYY-MM
bool IsDate(std::string_view text);   // MM-DD-YYYY
// YYYY-MM of a MM-DD-YYYY date.
std::string MonthOfDate(std::string_view date);
bool IsLeagueName(std::string_view text);

}  // namespace zq::league
