// Characters as UTF-8.
#pragma once

#include <string>

namespace zq {

// Appends `character` in UTF-8: one to four bytes.
void AppendUtf8(std::string& out, char32_t character);

}  // namespace zq
