/*
 * Holds an Ed25519 key pair and signs messages with it, giving signatures and the public key as
 * base64. A constructor makes the pair, either at random or from a 32-byte seed, and from_file()
 * gets that seed from a PEM key or a base64 text. OpenSSL only reads the PEM; libsodium derives
 * the pair and signs. sign_answer() goes through sign(), so both use the same secret key.
 */
#include "devserver/signer.h"

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <sodium.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <stdexcept>

#include "calyra_core/base64.h"

namespace devserver {
namespace {

// Each constructor calls this, which is fine: sodium_init() gives 0 at the first start, 1 when
// already started and -1 on failure, so only a negative result throws.
void start_sodium() {
  if (sodium_init() < 0) throw std::runtime_error("libsodium did not start");
}

std::string trimmed(std::string text) {
  const auto first = text.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return {};
  const auto last = text.find_last_not_of(" \t\r\n");
  return text.substr(first, last - first + 1);
}

std::expected<std::array<unsigned char, 32>, std::string> seed_of_pem(const std::string& pem) {
  using Bio = std::unique_ptr<BIO, decltype(&BIO_free)>;
  using Key = std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)>;
  // The BIO reads straight from the memory of pem without copying it, so pem has to outlive bio.
  Bio bio(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())), BIO_free);
  if (!bio) throw std::runtime_error("out of memory");
  Key key(PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, nullptr), EVP_PKEY_free);
  if (!key) return std::unexpected("not a readable PEM private key");
  if (EVP_PKEY_id(key.get()) != EVP_PKEY_ED25519) return std::unexpected("not an Ed25519 key");
  std::array<unsigned char, 32> seed{};
  std::size_t size = seed.size();
  // size goes in as the room in seed and comes out as the bytes written; both must be 32.
  if (EVP_PKEY_get_raw_private_key(key.get(), seed.data(), &size) != 1 || size != seed.size()) {
    return std::unexpected("the Ed25519 key cannot be read");
  }
  return seed;
}

}  // namespace

Signer::Signer() {
  start_sodium();
  crypto_sign_keypair(public_key_.data(), secret_key_.data());
}

Signer::Signer(const std::array<unsigned char, 32>& seed) {
  start_sodium();
  crypto_sign_seed_keypair(public_key_.data(), secret_key_.data(), seed.data());
}

std::expected<Signer, std::string> Signer::from_file(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::unexpected("cannot read " + file.string());
  std::stringstream text;
  text << in.rdbuf();
  const std::string content = trimmed(text.str());
  const auto fail = [&](const std::string& why) { return std::unexpected(file.string() + ": " + why); };
  if (content.starts_with("-----BEGIN")) {
    auto seed = seed_of_pem(content);
    if (!seed) return fail(seed.error());
    Signer signer(*seed);
    // The Signer reads the seed, so it is built before this copy is cleared. The compiler does not
    // drop sodium_memzero() as it may a plain memset.
    sodium_memzero(seed->data(), seed->size());
    return signer;
  }
  auto bytes = calyra_core::base64::decode(content);
  if (!bytes || bytes->size() != 32) {
    return fail("expected a PEM Ed25519 private key or the base64 of a 32-byte seed");
  }
  std::array<unsigned char, 32> seed{};
  std::copy(bytes->begin(), bytes->end(), seed.begin());
  sodium_memzero(bytes->data(), bytes->size());
  Signer signer(seed);
  sodium_memzero(seed.data(), seed.size());
  return signer;
}

std::string Signer::public_key_b64() const {
  return calyra_core::base64::encode(public_key_);
}

std::string Signer::sign(std::string_view message) const {
  unsigned char signature[crypto_sign_BYTES];
  // The length pointer may be null because a detached Ed25519 signature always has 64 bytes.
  crypto_sign_detached(signature, nullptr, reinterpret_cast<const unsigned char*>(message.data()),
                       message.size(), secret_key_.data());
  return calyra_core::base64::encode(signature);
}

std::string Signer::sign_answer(std::string_view nonce, std::uint16_t status, std::string_view body) const {
  return sign(calyra_app_shared::server_verify::signed_message(nonce, status, body));
}

}  // namespace devserver
