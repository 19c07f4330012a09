/*
 * Checks key derivation at two levels: the bare Argon2id function against a published vector, and
 * derive_kek, which also judges its parameters and salt. The comparison test varies one input at a
 * time from a base derivation, so a changed key points to that input. The table of refusals fixes
 * the error texts and which complaint wins when several values are bad, and the final test covers
 * the accepted side of those limits.
 */
#include "calyra_vault_crypto/kdf.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "argon2id.h"
#include "support/bytes.h"

namespace calyra_vault_crypto {
namespace {

using testing::to_hex;

// Cheap parameters so the tests that only need some derivation stay fast.
KdfParams cheap(std::uint32_t m_kib = 8, std::uint32_t t = 1, std::uint32_t p = 1) {
  return KdfParams{"argon2id", m_kib, t, p};
}

const std::vector<std::uint8_t> kSalt(16, 0x02);

// The published vector uses a secret and associated data, which derive_kek takes no arguments for,
// so this test calls the inner function directly.
TEST(Argon2id, MatchesTheKnownAnswerOfRfc9106) {
  const std::vector<std::uint8_t> password(32, 0x01), salt(16, 0x02), secret(8, 0x03), ad(12, 0x04);
  std::vector<std::uint8_t> tag(32);
  const detail::Argon2idInput in{.password = password, .salt = salt, .secret = secret,
                                 .associated_data = ad, .m_kib = 32, .passes = 3, .lanes = 4};
  ASSERT_TRUE(detail::argon2id(in, tag).has_value());
  EXPECT_EQ(to_hex(tag), "0d640df58d78766c08c037a34a8b53c9d01ef0452d75b65eb52520e96b01e659");
}

TEST(DeriveKek, GivesTheArgon2idTagOfPasswordAndSalt) {
  // Argon2id v19, t=2, m=64 MiB, p=1 of "password" under "somesalt".
  const std::string salt = "somesalt";
  const auto kek = derive_kek(bytes_of("password"), bytes_of(salt), cheap(65536, 2, 1));
  ASSERT_TRUE(kek.has_value()) << kek.error().display();
  EXPECT_EQ(to_hex(kek->bytes()), "09316115d5cf24ed5a15a31a3ba326e5cf32edc24702987c02b6566f61913cf7");
}

TEST(DeriveKek, EveryCostParameterChangesTheKey) {
  // The base uses 16 KiB because Argon2 needs 8 KiB per lane: the two-lane case below would be
  // refused with less.
  const auto base = derive_kek(bytes_of("pw"), kSalt, cheap(16, 1, 1)).value();
  EXPECT_NE(derive_kek(bytes_of("pw"), kSalt, cheap(32, 1, 1)).value(), base);
  EXPECT_NE(derive_kek(bytes_of("pw"), kSalt, cheap(16, 2, 1)).value(), base);
  EXPECT_NE(derive_kek(bytes_of("pw"), kSalt, cheap(16, 1, 2)).value(), base);  // lanes = p
  EXPECT_NE(derive_kek(bytes_of("pw "), kSalt, cheap(16, 1, 1)).value(), base);  // no trimming
  // Repeating the base inputs gives the base key, so the differences above come from the inputs
  // and not from randomness.
  EXPECT_EQ(derive_kek(bytes_of("pw"), kSalt, cheap(16, 1, 1)).value(), base);
}

TEST(DeriveKek, DefaultsAreTheParametersOfANewVault) {
  EXPECT_EQ(KdfParams::defaults(), (KdfParams{"argon2id", 19456, 2, 1}));
  EXPECT_EQ(default_algo(), "argon2id");
}

TEST(DeriveKek, RefusesBadParametersBeforeDeriving) {
  struct Case {
    KdfParams params;
    std::size_t salt_size;
    const char* text;
  };
  // The rows also fix the order of the checks. Zero passes with zero lanes reports the time cost,
  // and 16777216 lanes with the largest memory value reports the threads. The memory minimum grows
  // with the lanes: 15 KiB is enough for one lane but not for two, which need 16.
  const Case cases[] = {
      {{"Argon2id", 8, 1, 1}, 16, "unsupported KDF algo Argon2id"},
      {{"argon2i", 8, 1, 1}, 16, "unsupported KDF algo argon2i"},
      {{"", 8, 1, 1}, 16, "unsupported KDF algo "},
      {{"argon2id", 1, 2, 1}, 16, "memory cost is too small"},
      {{"argon2id", 7, 1, 1}, 16, "memory cost is too small"},
      {{"argon2id", 15, 1, 2}, 16, "memory cost is too small"},
      {{"argon2id", 8, 0, 1}, 16, "time cost is too small"},
      {{"argon2id", 8, 0, 0}, 16, "time cost is too small"},
      {{"argon2id", 8, 1, 0}, 16, "not enough threads"},
      {{"argon2id", 0xFFFFFFFF, 1, 16777216}, 16, "too many threads"},
      {{"argon2id", 1024 * 1024 + 1, 1, 1}, 16, "memory cost is too large"},
      {{"argon2id", 0xFFFFFFFF, 0xFFFFFFFF, 1}, 16, "memory cost is too large"},
      {{"argon2id", 8, 17, 1}, 16, "time cost is too large"},
      {{"argon2id", 8, 0xFFFFFFFF, 1}, 16, "time cost is too large"},
      {{"argon2id", 1024, 1, 17}, 16, "too many lanes"},
      {{"argon2id", 8, 1, 1}, 7, "salt is too short"},
      {{"argon2id", 8, 1, 1}, 0, "salt is too short"},
  };
  for (const auto& c : cases) {
    const std::vector<std::uint8_t> salt(c.salt_size, 0x02);
    const auto got = derive_kek(bytes_of("pw"), salt, c.params);
    ASSERT_FALSE(got.has_value()) << c.text;
    EXPECT_EQ(got.error(), VaultCryptoError::kdf(c.text));
    EXPECT_EQ(got.error().display(), std::string("key derivation failed: ") + c.text);
  }
}

TEST(DeriveKek, AcceptsTheLargestPassAndLaneCounts) {
  EXPECT_TRUE(derive_kek(bytes_of("pw"), kSalt, cheap(8, kMaxPasses, 1)).has_value());
  // Memory is set to 8 KiB per lane, the least this lane count allows, so the lane limit is tested
  // without a memory error.
  EXPECT_TRUE(derive_kek(bytes_of("pw"), kSalt, cheap(8 * kMaxLanes, 1, kMaxLanes)).has_value());
  EXPECT_TRUE(derive_kek(bytes_of("pw"), std::vector<std::uint8_t>(8, 1), cheap()).has_value());
  EXPECT_TRUE(derive_kek(bytes_of(""), kSalt, cheap()).has_value());
}

}  // namespace
}  // namespace calyra_vault_crypto
