#include "league/digest.h"

#include <sodium.h>

#include <array>
#include <cstdint>

#include "league/failure.h"
#include "text/hex.h"

namespace zq::league {

std::string Digest(std::string_view bytes) {
  // libsodium asks to be started before any of its calls; starting it again is harmless.
  if (sodium_init() < 0) throw LeagueFailure("libsodium could not start");
  std::array<std::uint8_t, 16> digest{};
  crypto_generichash(digest.data(), digest.size(),
                     reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), nullptr,
                     0);
  return HexText(digest);
}

}  // namespace zq::league
