// Ed25519 signatures (libsodium) and the key files. The secret key lives only in its
// file (mode 0600) and in memory while a command runs; nothing prints or logs it.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <string_view>

#include "league/packet.h"

namespace zq::league {

class SecretKey {
 public:
  SecretKey();
  ~SecretKey();
  SecretKey(const SecretKey&) = delete;
  SecretKey& operator=(const SecretKey&) = delete;
  // The moved-from key is wiped.
  SecretKey(SecretKey&& other) noexcept;

  // A new key pair from the system's random source.
  static SecretKey Generate();
  // Reads a key file keygen wrote. Refuses one that others may read or that is a link.
  static SecretKey Load(const std::filesystem::path& path);
  // Creates the key file with mode 0600; never replaces one that exists.
  void Save(const std::filesystem::path& path) const;

  PublicKey Public() const;
  Signature Sign(std::string_view bytes) const;

 private:
  std::array<std::uint8_t, 64> bytes_{};
};

bool VerifySignature(std::string_view bytes, const Signature& signature, const PublicKey& key);

}  // namespace zq::league
