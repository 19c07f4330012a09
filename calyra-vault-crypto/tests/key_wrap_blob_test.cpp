/*
 * Checks the two users of the sealing layer, key wraps and member blobs, by sealing under one
 * context and opening under another. A wrap is bound to its vault and slot, a blob to its vault
 * and member, through the associated data. A wrong context or key must give the plain decrypt
 * error, while malformed is kept for input shorter than a nonce and for authentic plaintext that
 * is not a key's length.
 */
#include <gtest/gtest.h>

#include <string>

#include "calyra_vault_crypto/blob.h"
#include "calyra_vault_crypto/key_wrap.h"
#include "calyra_vault_crypto/random_keys.h"
#include "calyra_vault_crypto/seal.h"
#include "support/bytes.h"

namespace calyra_vault_crypto {
namespace {

constexpr std::string_view kVault = "7f0c2a8e-3b1d-4e6a-9c5f-2d8b1a0e4c37";
constexpr std::string_view kOtherVault = "0a9e5d1c-6f2b-4c8d-a3e7-91b4c2d0f5a6";
constexpr std::string_view kMember = "c3d1e2f4-5a6b-4c7d-8e9f-0a1b2c3d4e5f";
constexpr std::string_view kOtherMember = "d4e2f3a5-6b7c-4d8e-9fa0-1b2c3d4e5f60";

// The size is a 24-byte nonce, the 32-byte key and a 16-byte tag, 72 in all. Two wraps of the same
// key differ because a fresh nonce is drawn, yet both must unwrap to it.
TEST(KeyWrap, WrapsToSeventyTwoBytesThatDifferEachTimeAndUnwrap) {
  const SecretKey kek = testing::counting_key(9);
  const SecretKey vault_key = generate_vault_key();
  for (const KeySlot slot : {KeySlot::Password, KeySlot::RecoveryCode}) {
    const auto a = wrap_key(kek, vault_key, kVault, slot).value();
    const auto b = wrap_key(kek, vault_key, kVault, slot).value();
    EXPECT_EQ(a.size(), kWrappedKeySize);
    EXPECT_NE(a, b);
    EXPECT_EQ(unwrap_key(kek, a, kVault, slot).value(), vault_key);
    EXPECT_EQ(unwrap_key(kek, b, kVault, slot).value(), vault_key);
  }
}

TEST(KeyWrap, AWrapOpensOnlyForItsVaultSlotAndKek) {
  const SecretKey kek = testing::counting_key(9);
  const SecretKey vault_key = generate_vault_key();
  const auto wrapped = wrap_key(kek, vault_key, kVault, KeySlot::Password).value();
  // From here one input changes per line, so a failure names the binding that broke.
  EXPECT_EQ(unwrap_key(kek, wrapped, kVault, KeySlot::RecoveryCode).error(), VaultCryptoError::decrypt());
  EXPECT_EQ(unwrap_key(kek, wrapped, kOtherVault, KeySlot::Password).error(), VaultCryptoError::decrypt());
  EXPECT_EQ(unwrap_key(testing::counting_key(10), wrapped, kVault, KeySlot::Password).error(),
            VaultCryptoError::decrypt());
  // 20 bytes cannot hold the 24-byte nonce, so this is refused as malformed before decryption is
  // tried.
  const Bytes short_input(wrapped.begin(), wrapped.begin() + 20);
  EXPECT_EQ(unwrap_key(kek, short_input, kVault, KeySlot::Password).error(),
            VaultCryptoError::malformed("blob shorter than nonce"));
}

TEST(KeyWrap, RefusesAnAuthenticPlaintextOfTheWrongLength) {
  const SecretKey kek = testing::counting_key(9);
  // Sealing with the real key and associated data lets the tag verify. Otherwise unwrap_key would
  // stop with a decrypt error and the length check would not be reached.
  const std::string ad = key_wrap_associated_data(kVault, KeySlot::Password);
  // 31 and 33 sit on either side of the 32 bytes a key needs, and 0 covers an empty plaintext.
  for (const std::size_t size : {0u, 31u, 33u}) {
    const auto sealed = seal(kek, bytes_of(ad), Bytes(size, 7)).value();
    EXPECT_EQ(unwrap_key(kek, sealed, kVault, KeySlot::Password).error(),
              VaultCryptoError::malformed("unwrapped key has wrong length"));
  }
}

TEST(Blob, RoundTripsAndOpensOnlyForItsVaultAndMember) {
  const SecretKey key = generate_vault_key();
  const std::string plain = R"({"entity_type":"task","fields":{"title":"x"}})";
  const auto sealed = encrypt_blob(key, kVault, kMember, bytes_of(plain)).value();
  // The 40 extra bytes are the 24-byte nonce and the 16-byte tag; the ciphertext is as long as the
  // plaintext.
  EXPECT_EQ(sealed.size(), plain.size() + 40);
  EXPECT_NE(encrypt_blob(key, kVault, kMember, bytes_of(plain)).value(), sealed);
  const auto opened = decrypt_blob(key, kVault, kMember, sealed).value();
  EXPECT_EQ(std::string(opened.begin(), opened.end()), plain);
  EXPECT_EQ(decrypt_blob(key, kVault, kOtherMember, sealed).error(), VaultCryptoError::decrypt());
  EXPECT_EQ(decrypt_blob(key, kOtherVault, kMember, sealed).error(), VaultCryptoError::decrypt());
  EXPECT_EQ(decrypt_blob(generate_vault_key(), kVault, kMember, sealed).error(), VaultCryptoError::decrypt());
}

TEST(Blob, ABlobAndAKeyWrapNeverOpenAsEachOther) {
  // The labels keep the two roles apart even when the uuids line up.
  const SecretKey key = testing::counting_key(3);
  const SecretKey vault_key = generate_vault_key();
  const auto wrapped = wrap_key(key, vault_key, kVault, KeySlot::Password).value();
  EXPECT_EQ(decrypt_blob(key, kVault, kPasswordSlotTag, wrapped).error(), VaultCryptoError::decrypt());
  // The plaintext is 32 bytes, a valid key length, so unwrap_key can refuse it only through the
  // associated data, not through its length check.
  const auto blob = encrypt_blob(key, kVault, kPasswordSlotTag, vault_key.bytes()).value();
  EXPECT_EQ(unwrap_key(key, blob, kVault, KeySlot::Password).error(), VaultCryptoError::decrypt());
}

TEST(RandomKeys, SaltsAndVaultKeysAreFreshRandomBytes) {
  const Bytes salt = generate_salt();
  EXPECT_EQ(salt.size(), 16u);
  EXPECT_NE(generate_salt(), salt);
  EXPECT_NE(generate_vault_key(), generate_vault_key());
}

}  // namespace
}  // namespace calyra_vault_crypto
