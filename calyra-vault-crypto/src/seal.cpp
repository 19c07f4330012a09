/*
 * Seals and opens byte strings with libsodium. seal draws a nonce and passes it to
 * detail::seal_with_nonce, which builds the whole layout in one buffer; open checks the length,
 * splits that layout and decrypts. Both directions go through ensure_sodium before they call the
 * cipher.
 */
#include "calyra_vault_crypto/seal.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>

#include <sodium.h>

#include "calyra_core/random.h"
#include "seal_with_nonce.h"

namespace calyra_vault_crypto {
namespace {

// The header spells these sizes out as numbers; a mismatch with libsodium stops the build instead
// of shifting the layout.
static_assert(crypto_aead_xchacha20poly1305_ietf_NPUBBYTES == kNonceSize);
static_assert(crypto_aead_xchacha20poly1305_ietf_ABYTES == kTagSize);
static_assert(crypto_aead_xchacha20poly1305_ietf_KEYBYTES == SecretKey::kSize);

// libsodium selects its implementations in sodium_init; without it the
// library is not ready, and there is no way on.
void ensure_sodium() {
  // The initialiser of a local static runs once, even when threads race here. sodium_init returns
  // 1 if the library was already set up, so only a negative result is a failure.
  static const bool ready = [] {
    if (sodium_init() < 0) {
      std::fprintf(stderr, "[vault] libsodium failed to initialise\n");
      std::abort();
    }
    return true;
  }();
  (void)ready;
}

}  // namespace

namespace detail {

CryptoResult<Bytes> seal_with_nonce(const SecretKey& key, std::span<const std::uint8_t> associated_data,
                                    std::span<const std::uint8_t, kNonceSize> nonce,
                                    std::span<const std::uint8_t> plaintext) {
  ensure_sodium();
  // libsodium aborts the process on a longer message; testing first turns that into a returned
  // error.
  if (plaintext.size() > crypto_aead_xchacha20poly1305_ietf_MESSAGEBYTES_MAX) {
    return calyra::unexpected(VaultCryptoError::encrypt("plaintext too long"));
  }
  // A 32-byte vault key, for example, becomes 24 + 32 + 16 = 72 bytes.
  Bytes sealed(kNonceSize + plaintext.size() + kTagSize);
  std::copy(nonce.begin(), nonce.end(), sealed.begin());
  unsigned long long written = 0;
  // Writes the ciphertext and, right behind it, the tag, which fills the buffer from offset 24 to
  // its end. The null pointer is the secret nonce, which this cipher does not use.
  const int rc = crypto_aead_xchacha20poly1305_ietf_encrypt(
      sealed.data() + kNonceSize, &written, plaintext.data(), plaintext.size(),
      associated_data.data(), associated_data.size(), nullptr, nonce.data(), key.bytes().data());
  if (rc != 0) return calyra::unexpected(VaultCryptoError::encrypt("aead encryption refused its input"));
  return sealed;
}

}  // namespace detail

CryptoResult<Bytes> seal(const SecretKey& key, std::span<const std::uint8_t> associated_data,
                         std::span<const std::uint8_t> plaintext) {
  std::array<std::uint8_t, kNonceSize> nonce{};
  calyra_core::secure_random_bytes(nonce.data(), nonce.size());
  return detail::seal_with_nonce(key, associated_data, nonce, plaintext);
}

CryptoResult<Bytes> open(const SecretKey& key, std::span<const std::uint8_t> associated_data,
                         std::span<const std::uint8_t> sealed) {
  if (sealed.size() < kNonceSize) {
    return calyra::unexpected(VaultCryptoError::malformed("blob shorter than nonce"));
  }
  // Without this test the subtraction below would wrap: 30 sealed bytes leave a body of 6, and 6 -
  // 16 is a huge size. Exactly 40 bytes is valid and gives an empty plaintext.
  if (sealed.size() < kSealOverhead) return calyra::unexpected(VaultCryptoError::decrypt());
  ensure_sodium();
  const auto nonce = sealed.first<kNonceSize>();
  const auto body = sealed.subspan(kNonceSize);
  Bytes plaintext(body.size() - kTagSize);
  unsigned long long written = 0;
  const int rc = crypto_aead_xchacha20poly1305_ietf_decrypt(
      plaintext.data(), &written, nullptr, body.data(), body.size(), associated_data.data(),
      associated_data.size(), nonce.data(), key.bytes().data());
  if (rc != 0) return calyra::unexpected(VaultCryptoError::decrypt());
  return plaintext;
}

}  // namespace calyra_vault_crypto
