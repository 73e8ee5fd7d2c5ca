/*
 * Repeats a byte, clamping negative counts that would otherwise become huge sizes.
 */
#include "text/glyphs.h"

namespace zq {

std::string Run(unsigned char glyph, int n) {
  return std::string(n > 0 ? static_cast<std::size_t>(n) : 0, static_cast<char>(glyph));
}

std::string Blanks(int n) {
  return Run(' ', n);
}

}  // namespace zq
