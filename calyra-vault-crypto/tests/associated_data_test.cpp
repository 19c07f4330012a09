// The associated-data texts are part of every stored wrap and blob; these
// vectors fail if a label or slot tag ever changes.
#include "calyra_vault_crypto/associated_data.h"

#include <gtest/gtest.h>

#include "calyra_vault_crypto/blob.h"
#include "calyra_vault_crypto/key_wrap.h"
#include "seal_with_nonce.h"
#include "support/bytes.h"

namespace calyra_vault_crypto {
namespace {

using testing::counting_key;
using testing::from_hex;
using testing::to_hex;

constexpr std::string_view kVault = "7f0c2a8e-3b1d-4e6a-9c5f-2d8b1a0e4c37";
constexpr std::string_view kMember = "c3d1e2f4-5a6b-4c7d-8e9f-0a1b2c3d4e5f";

// The expected texts are written out in full rather than built from the label constants, so that a
// changed constant fails here.
TEST(AssociatedData, HasTheFixedTexts) {
  EXPECT_EQ(key_wrap_associated_data(kVault, KeySlot::Password),
            "calyra-vault-keywrap-v1:7f0c2a8e-3b1d-4e6a-9c5f-2d8b1a0e4c37:password");
  EXPECT_EQ(key_wrap_associated_data(kVault, KeySlot::RecoveryCode),
            "calyra-vault-keywrap-v1:7f0c2a8e-3b1d-4e6a-9c5f-2d8b1a0e4c37:recovery");
  EXPECT_EQ(blob_associated_data(kVault, kMember),
            "calyra-vault-blob-v1:7f0c2a8e-3b1d-4e6a-9c5f-2d8b1a0e4c37:"
            "c3d1e2f4-5a6b-4c7d-8e9f-0a1b2c3d4e5f");
}

struct PinnedVector {
  std::string ad;
  std::string sealed_hex;  // nonce, ciphertext, tag
};

// Pins three sealed values byte for byte. It calls seal_with_nonce because seal() draws a new
// nonce each time and its output could not be compared. The first two cases wrap the vault key
// under the kek, the third seals a small JSON text under the vault key, and the stored bytes are
// then opened again.
TEST(AssociatedData, SealsToTheCommittedVectors) {
  const SecretKey kek = counting_key(0x00);
  const SecretKey vault_key = counting_key(0x80);
  const auto nonce = from_hex("00409c63d0243109bd5b24f2db8e7218a2f4230f377e400e");
  const std::string plain = R"({"title":"pinned"})";
  // The two wraps share key, nonce and plaintext, so their ciphertexts are equal and only the last
  // 16 bytes differ: associated data affects the tag alone. The sizes are 24 + 32 + 16 = 72 bytes
  // for a wrap and 24 + 18 + 16 = 58 for the blob.
  const PinnedVector cases[] = {
      {key_wrap_associated_data(kVault, KeySlot::Password), "00409c63d0243109bd5b24f2db8e7218a2f4230f377e400e"
       "1e438dfc14570b29bbcdac4547df2667dbd6ba3669438b7ce783a52da1306bc6"
       "be8f58cf856924b1c1fef6bc1289d701"},
      {key_wrap_associated_data(kVault, KeySlot::RecoveryCode), "00409c63d0243109bd5b24f2db8e7218a2f4230f377e400e"
       "1e438dfc14570b29bbcdac4547df2667dbd6ba3669438b7ce783a52da1306bc6"
       "26ccabcab6437e3d04fbccb71f90f200"},
      {blob_associated_data(kVault, kMember), "00409c63d0243109bd5b24f2db8e7218a2f4230f377e400e"
       "1bc0fee6fdc19712e0890945fab18e834490"
       "ba4f18cc21bf7dce03120ca0ce8d02a3"},
  };
  for (std::size_t i = 0; i < 3; ++i) {
    // The position selects key and input, so a further wrap case has to go before the blob case,
    // with this bound and the loop's raised.
    const bool is_wrap = i < 2;
    const SecretKey& key = is_wrap ? kek : vault_key;
    const auto input = is_wrap ? Bytes(vault_key.bytes().begin(), vault_key.bytes().end())
                               : Bytes(plain.begin(), plain.end());
    const auto sealed =
        detail::seal_with_nonce(key, bytes_of(cases[i].ad), std::span<const std::uint8_t, 24>(nonce), input)
            .value();
    EXPECT_EQ(to_hex(sealed), cases[i].sealed_hex) << cases[i].ad;
  }
  // The committed bytes open through the public calls.
  EXPECT_EQ(unwrap_key(kek, from_hex(cases[0].sealed_hex), kVault, KeySlot::Password).value(), vault_key);
  // The slot must match the one sealed: asking for Password here would rebuild another text, and
  // the tag would not verify.
  EXPECT_EQ(unwrap_key(kek, from_hex(cases[1].sealed_hex), kVault, KeySlot::RecoveryCode).value(), vault_key);
  EXPECT_EQ(decrypt_blob(vault_key, kVault, kMember, from_hex(cases[2].sealed_hex)).value(),
            Bytes(plain.begin(), plain.end()));
}

}  // namespace
}  // namespace calyra_vault_crypto
