// Ed25519 over the packet's bytes, and the key file that keeps the secret half.
#include "league/signing.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "league/failure.h"
#include "tests/support/fakes.h"

namespace zq::league {
namespace {

namespace fs = std::filesystem;

// The first loop covers each byte of the text in turn, so a check that skipped some position, the
// last newline included, would fail here.
TEST(LeagueSigningTest, ASignatureHoldsForItsBytesAndItsKeyOnly) {
  const SecretKey key = SecretKey::Generate();
  const SecretKey other = SecretKey::Generate();
  const std::string bytes = "ZQLEAGUE\t1\nkind\tscores\nend\n";
  const Signature signature = key.Sign(bytes);
  EXPECT_TRUE(VerifySignature(bytes, signature, key.Public()));
  EXPECT_FALSE(VerifySignature(bytes, signature, other.Public()));
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    std::string changed = bytes;
    // XOR with 1 flips the lowest bit, so the byte differs from before whatever it was.
    changed[i] = static_cast<char>(changed[i] ^ 1);
    EXPECT_FALSE(VerifySignature(changed, signature, key.Public())) << "byte " << i;
  }
  EXPECT_FALSE(VerifySignature(bytes + "x", signature, key.Public()));
  Signature flipped = signature;
  flipped[10] ^= 0x80;
  EXPECT_FALSE(VerifySignature(bytes, flipped, key.Public()));
}

TEST(LeagueSigningTest, TheKeyFileIsPrivateAndReadsBack) {
  test::TempDir dir;
  const fs::path path = dir.Path() / "bbs.key";
  const SecretKey key = SecretKey::Generate();
  key.Save(path);
  struct stat info {};
  ASSERT_EQ(::stat(path.c_str(), &info), 0);
  // The mask drops the file-type bits of st_mode and leaves the permissions: read and write for
  // the owner, nothing for others.
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  const SecretKey loaded = SecretKey::Load(path);
  EXPECT_EQ(loaded.Public(), key.Public());
  EXPECT_TRUE(VerifySignature("x", loaded.Sign("x"), key.Public()));

  // Never replaced: a second keygen would orphan every member's copy of the public key.
  const std::string before = dir.Read("bbs.key");
  EXPECT_THROW(SecretKey::Generate().Save(path), LeagueFailure);
  EXPECT_EQ(dir.Read("bbs.key"), before);
}

TEST(LeagueSigningTest, KeyFilesThatCannotBeTrustedAreRefused) {
  test::TempDir dir;
  const fs::path path = dir.Path() / "bbs.key";
  SecretKey::Generate().Save(path);
  const std::string good = dir.Read("bbs.key");

  ::chmod(path.c_str(), 0640);
  EXPECT_THROW(SecretKey::Load(path), LeagueFailure);
  ::chmod(path.c_str(), 0600);

  // The link points at a key file whose mode is 0600 again, so only the link itself can be the
  // reason for the refusal.
  const fs::path link = dir.Path() / "link.key";
  fs::create_symlink(path, link);
  EXPECT_THROW(SecretKey::Load(link), LeagueFailure);

  // Needs a text of at least 28 characters, or substr throws. Mode 0600 rules out a refusal over
  // permissions, so what is left to refuse is the content.
  const auto refused = [&](std::string text) {
    const fs::path bad = dir.Path() / "bad.key";
    fs::remove(bad);
    std::ofstream(bad, std::ios::binary) << text;
    ::chmod(bad.c_str(), 0600);
    try {
      SecretKey::Load(bad);
    } catch (const LeagueFailure& failure) {
      // The message never quotes the file's bytes.
      return std::string(failure.what()).find(text.substr(28, 16)) == std::string::npos;
    }
    return false;
  };
  std::string damaged = good;
  damaged[100] = damaged[100] == '0' ? '1' : '0';  // the public half no longer matches
  EXPECT_TRUE(refused(damaged));
  // Drops the last two characters and puts a newline back, which leaves the text one character
  // short.
  EXPECT_TRUE(refused(good.substr(0, good.size() - 2) + "\n"));
  // The new prefix is 23 characters long, so the 16 characters looked for in the message start at
  // offset 33 of the good file.
  EXPECT_TRUE(refused("ssh-ed25519-secret-key " + good.substr(28)));
  EXPECT_THROW(SecretKey::Load(dir.Path() / "missing.key"), LeagueFailure);
}

}  // namespace
}  // namespace zq::league
