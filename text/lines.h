#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace zq {

// Splits bytes into lines. A line ends at CR (an LF right after it is skipped) or at a
// lone LF; the bytes are kept as they are. Text after the last line end is a last line.
std::vector<std::string> SplitLines(std::string_view bytes);

}  // namespace zq
