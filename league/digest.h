// The digest that names packets apart.
#pragma once

#include <string>
#include <string_view>

namespace zq::league {

// 32 hex digits of a BLAKE2b digest.
std::string Digest(std::string_view bytes);

}  // namespace zq::league
