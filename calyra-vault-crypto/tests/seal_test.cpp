/*
 * Checks the sealing layer that wraps and blobs rest on: seal output is nonce, ciphertext and tag
 * in one buffer, and open takes it apart again. A published vector fixes the layout and the
 * cipher, round trips cover fresh nonces, and damaged input shows how failures are reported. The
 * last test fixes the texts of the error type that carries those failures.
 */
#include "calyra_vault_crypto/seal.h"

#include <gtest/gtest.h>

#include <string>

#include "support/bytes.h"

namespace calyra_vault_crypto {
namespace {

using testing::counting_key;
using testing::from_hex;

// One text for a wrong key, wrong associated data and altered bytes, so a caller cannot tell from
// it which of them happened.
const std::string kDecryptText = "decryption failed (wrong secret or corrupted data)";

TEST(Open, OpensThePublishedXChaCha20Poly1305Vector) {
  // draft-irtf-cfrg-xchacha, A.3.1: nonce, ciphertext and tag in our layout.
  const SecretKey key = counting_key(0x80);
  const auto ad = from_hex("50515253c0c1c2c3c4c5c6c7");
  // The first row is the 24-byte nonce, the next four are 114 bytes of ciphertext and the last is
  // the 16-byte tag, 154 bytes in all.
  const auto sealed = from_hex(
      "404142434445464748494a4b4c4d4e4f5051525354555657"
      "bd6d179d3e83d43b9576579493c0e939572a1700252bfaccbed2902c21396cbb"
      "731c7f1b0b4aa6440bf3a82f4eda7e39ae64c6708c54c216cb96b72e1213b452"
      "2f8c9ba40db5d945b11b69b982c1bb9e3f3fac2bc369488f76b2383565d3fff9"
      "21f9664c97637da9768812f615c68b13b52e"
      "c0875924c1c7987947deafd8780acf49");
  const auto plain = open(key, ad, sealed);
  ASSERT_TRUE(plain.has_value()) << plain.error().display();
  EXPECT_EQ(std::string(plain->begin(), plain->end()),
            "Ladies and Gentlemen of the class of '99: If I could offer you only one tip for the "
            "future, sunscreen would be it.");
}

TEST(Seal, RoundTripsWithAFreshNonceEachTime) {
  const SecretKey key = counting_key(1);
  const auto ad = bytes_of("ad");
  // The sizes cover an empty text, a single byte and one longer than a 64-byte ChaCha20 block.
  for (const std::string& plain : {std::string(), std::string("x"), std::string(1000, 'q')}) {
    const auto a = seal(key, ad, bytes_of(plain)).value();
    const auto b = seal(key, ad, bytes_of(plain)).value();
    EXPECT_EQ(a.size(), plain.size() + kSealOverhead);
    EXPECT_NE(a, b);
    EXPECT_EQ(open(key, ad, a).value(), Bytes(plain.begin(), plain.end()));
    EXPECT_EQ(open(key, ad, b).value(), Bytes(plain.begin(), plain.end()));
  }
}

TEST(Open, TellsShortInputByItsLength) {
  const SecretKey key = counting_key(1);
  // 23 bytes are one short of a nonce and count as malformed. From 24 on the nonce is complete, so
  // a missing tag (24), a cut one (39) and a wrong one (40) are decrypt errors.
  EXPECT_EQ(open(key, {}, Bytes(23)).error(), VaultCryptoError::malformed("blob shorter than nonce"));
  EXPECT_EQ(open(key, {}, Bytes(0)).error().display(), "malformed input: blob shorter than nonce");
  EXPECT_EQ(open(key, {}, Bytes(24)).error(), VaultCryptoError::decrypt());
  EXPECT_EQ(open(key, {}, Bytes(39)).error(), VaultCryptoError::decrypt());
  EXPECT_EQ(open(key, {}, Bytes(40)).error(), VaultCryptoError::decrypt());  // tag does not verify
  // Sealing nothing still yields nonce and tag, so 40 bytes is the shortest input that can open.
  const auto empty = seal(key, {}, {}).value();
  ASSERT_EQ(empty.size(), 40u);
  EXPECT_TRUE(open(key, {}, empty).value().empty());
}

TEST(Open, EveryChangedBitWrongKeyOrOtherDataFails) {
  const SecretKey key = counting_key(1);
  const auto ad = bytes_of("vault-a:member-b");
  const auto sealed = seal(key, ad, bytes_of("hello")).value();
  // Every bit of nonce, ciphertext and tag.
  for (std::size_t bit = 0; bit < sealed.size() * 8; ++bit) {
    Bytes tampered = sealed;
    // Bit 13, for example, is bit 5 of byte 1, so the mask is 0x20. The copy is made anew for each
    // bit, so exactly one differs from the sealed bytes.
    tampered[bit / 8] ^= static_cast<std::uint8_t>(1u << (bit % 8));
    const auto got = open(key, ad, tampered);
    ASSERT_FALSE(got.has_value()) << "bit " << bit;
    EXPECT_EQ(got.error().display(), kDecryptText);
  }
  EXPECT_EQ(open(key, bytes_of("vault-a:member-c"), sealed).error().display(), kDecryptText);
  EXPECT_EQ(open(key, {}, sealed).error().display(), kDecryptText);
  EXPECT_EQ(open(counting_key(2), ad, sealed).error().display(), kDecryptText);
  // Dropping or adding a byte shifts where the tag is taken from, so verification fails although
  // the input still has room for nonce and tag.
  Bytes truncated(sealed.begin(), sealed.end() - 1);
  EXPECT_EQ(open(key, ad, truncated).error().display(), kDecryptText);
  Bytes extended = sealed;
  extended.push_back(0);
  EXPECT_EQ(open(key, ad, extended).error().display(), kDecryptText);
}

TEST(VaultCryptoError, DisplaysAndNamesEachVariant) {
  EXPECT_EQ(VaultCryptoError::kdf("time cost is too small").display(),
            "key derivation failed: time cost is too small");
  EXPECT_EQ(VaultCryptoError::encrypt("x").display(), "encryption failed: x");
  EXPECT_EQ(VaultCryptoError::decrypt().display(), kDecryptText);
  EXPECT_EQ(VaultCryptoError::malformed("y").display(), "malformed input: y");
  // The debug form quotes its detail and escapes quotes inside it, while display prints the detail
  // as it is.
  EXPECT_EQ(VaultCryptoError::kdf("a \"b\"").debug(), R"(Kdf("a \"b\""))");
  EXPECT_EQ(VaultCryptoError::encrypt("x").debug(), R"(Encrypt("x"))");
  EXPECT_EQ(VaultCryptoError::decrypt().debug(), "Decrypt");
  EXPECT_EQ(VaultCryptoError::malformed("y").debug(), R"(Malformed("y"))");
}

}  // namespace
}  // namespace calyra_vault_crypto
