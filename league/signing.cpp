/*
 * Makes, loads, saves and uses an Ed25519 secret key in libsodium's 64-byte form: a 32-byte seed,
 * then the 32-byte public key. A usable key comes from Generate or Load, and both start libsodium
 * first; Sign and Public rely on that, while VerifySignature, which needs no secret key, starts it
 * itself. Save and Load share one text format, and failures in them surface as LeagueFailure.
 */
#include "league/signing.h"

#include <fcntl.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "league/failure.h"
#include "league/league_files.h"
#include "os/unique_fd.h"

namespace zq::league {

namespace {

// The trailing space belongs to the tag. A whole file is 28 characters of tag, 128 hex digits and
// a newline: 157 bytes.
constexpr std::string_view kKeyFileTag = "zqleague-ed25519-secret-key ";

// sodium_init returns 1 when the library is already running, so repeated calls are fine and only a
// negative result is a failure.
void StartSodium() {
  if (sodium_init() < 0) throw LeagueFailure("libsodium could not start");
}

}  // namespace

SecretKey::SecretKey() = default;

// Moving an array copies its bytes, so without the wipe the secret would stay in both objects.
SecretKey::SecretKey(SecretKey&& other) noexcept : bytes_(other.bytes_) {
  sodium_memzero(other.bytes_.data(), other.bytes_.size());
}

SecretKey::~SecretKey() {
  // A plain memset just before the object dies could be optimized away; sodium_memzero is not.
  sodium_memzero(bytes_.data(), bytes_.size());
}

SecretKey SecretKey::Generate() {
  StartSodium();
  SecretKey key;
  // The public half is also the tail of the secret key, where Public finds it, so this copy is
  // dropped.
  PublicKey unused{};
  if (crypto_sign_keypair(unused.data(), key.bytes_.data()) != 0) {
    throw LeagueFailure("no key pair could be made");
  }
  return key;
}

SecretKey SecretKey::Load(const std::filesystem::path& path) {
  StartSodium();
  // Without blocking: a FIFO in the key's place is refused, never waited on.
  UniqueFd fd(RetryOnInterrupt([&] {
    return ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  }));
  if (!fd.Valid()) throw LeagueFailure(ErrnoText(path, "the key file cannot be opened"));
  struct stat info {};
  // Checked on the open descriptor, so the file examined is the one read even if the path is
  // renamed meanwhile.
  if (::fstat(fd.Get(), &info) != 0) throw LeagueFailure(ErrnoText(path, "fstat"));
  if (!S_ISREG(info.st_mode)) throw LeagueFailure(path.string() + ": the key file is not a file");
  // As ssh does with its keys: a secret others can read is a secret no more.
  if ((info.st_mode & 077) != 0) {
    throw LeagueFailure(path.string() +
                        ": the key file may be read by others; chmod 600 it (or make a new key)");
  }
  // Larger than the 157 bytes of a key file, so a longer file fails the size test instead of being
  // cut to fit.
  std::array<char, 256> buffer{};
  std::size_t got = 0;
  while (got < buffer.size()) {
    const ssize_t n = RetryOnInterrupt(
        [&] { return ::read(fd.Get(), buffer.data() + got, buffer.size() - got); });
    if (n < 0) throw LeagueFailure(ErrnoText(path, "the key file cannot be read"));
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  std::string_view text(buffer.data(), got);
  SecretKey key;
  // The size is tested first, so the later substr and back calls never touch a text that is too
  // short.
  const bool good = text.size() == kKeyFileTag.size() + 128 + 1 &&
                    text.substr(0, kKeyFileTag.size()) == kKeyFileTag && text.back() == '\n' &&
                    ParseHexInto(text.substr(kKeyFileTag.size(), 128), key.bytes_.data(), 64);
  sodium_memzero(buffer.data(), buffer.size());
  if (!good) throw LeagueFailure(path.string() + ": not a key file made by zqleague keygen");
  // The public half stored in the key must be the one its seed gives.
  PublicKey derived{};
  std::array<std::uint8_t, 64> check{};
  crypto_sign_seed_keypair(derived.data(), check.data(), key.bytes_.data());
  const bool consistent = sodium_memcmp(check.data(), key.bytes_.data(), 64) == 0;
  sodium_memzero(check.data(), check.size());
  if (!consistent) throw LeagueFailure(path.string() + ": the key file is damaged");
  return key;
}

void SecretKey::Save(const std::filesystem::path& path) const {
  UniqueFd fd(RetryOnInterrupt([&] {
    // O_EXCL makes the check for an existing file and the creation one step.
    return ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  }));
  if (!fd.Valid()) {
    if (errno == EEXIST) {
      throw LeagueFailure(path.string() + ": a key file is there already; it is not replaced");
    }
    throw LeagueFailure(ErrnoText(path, "the key file cannot be created"));
  }
  std::string text(kKeyFileTag);
  text += HexText(bytes_.data(), bytes_.size());
  text += '\n';
  std::string_view rest = text;
  bool written = true;
  while (!rest.empty()) {
    const ssize_t n = RetryOnInterrupt([&] { return ::write(fd.Get(), rest.data(), rest.size()); });
    // Zero counts as failure too, or the loop could spin without progress.
    if (n <= 0) {
      written = false;
      break;
    }
    rest.remove_prefix(static_cast<std::size_t>(n));
  }
  sodium_memzero(text.data(), text.size());
  if (!written || RetryOnInterrupt([&] { return ::fsync(fd.Get()); }) != 0) {
    // The message is built before unlink, which may change errno. The partial file must go, or the
    // next Save would find the name taken.
    const std::string failure = ErrnoText(path, "the key file cannot be written");
    ::unlink(path.c_str());
    throw LeagueFailure(failure);
  }
}

PublicKey SecretKey::Public() const {
  PublicKey key{};
  crypto_sign_ed25519_sk_to_pk(key.data(), bytes_.data());
  return key;
}

Signature SecretKey::Sign(std::string_view bytes) const {
  Signature signature{};
  crypto_sign_detached(signature.data(), nullptr,
                       reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
                       bytes_.data());
  return signature;
}

bool VerifySignature(std::string_view bytes, const Signature& signature, const PublicKey& key) {
  StartSodium();
  return crypto_sign_verify_detached(signature.data(),
                                     reinterpret_cast<const unsigned char*>(bytes.data()),
                                     bytes.size(), key.data()) == 0;
}

}  // namespace zq::league
