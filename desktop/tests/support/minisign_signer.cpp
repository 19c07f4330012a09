/*
 * Produces public key and signature files in the minisign text format, signed with a key pair made
 * fresh for each signer. A signature file therefore verifies against the public key file of the
 * same object and not against another signer's. Both files come from the same byte layout, encoded
 * as base64 between comment lines.
 */
#include "support/minisign_signer.h"

#include <sodium.h>

#include <span>
#include <stdexcept>
#include <vector>

#include "calyra_core/base64.h"

namespace app_lib::commands::testing {

namespace {

std::span<const std::uint8_t> as_bytes(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// Lays the parts end to end with no separators, as minisign does. A public key is 2 + 8 + 32 = 42
// bytes and a signature 2 + 8 + 64 = 74 bytes before encoding.
std::vector<std::uint8_t> joined(std::string_view algorithm, std::span<const std::uint8_t> id,
                                 std::span<const std::uint8_t> rest) {
  std::vector<std::uint8_t> out(algorithm.begin(), algorithm.end());
  out.insert(out.end(), id.begin(), id.end());
  out.insert(out.end(), rest.begin(), rest.end());
  return out;
}

}  // namespace

MinisignSigner::MinisignSigner() {
  // Has to come before the key and random calls. A repeated start returns 1, which is fine for a
  // second signer, so only a negative result is an error.
  if (sodium_init() < 0) throw std::runtime_error("libsodium could not start");
  crypto_sign_keypair(public_key_.data(), secret_key_.data());
  randombytes_buf(key_id_.data(), key_id_.size());
}

std::string MinisignSigner::public_key_file() const {
  return "untrusted comment: minisign public key of a test\n" +
         calyra_core::base64::encode(joined("Ed", key_id_, public_key_)) + "\n";
}

std::string MinisignSigner::signature_file(std::string_view bytes, bool prehashed,
                                           std::string_view trusted_comment) const {
  // Declared outside the branch because `message` may end up pointing into it and is read after
  // the branch ends.
  std::array<std::uint8_t, 64> digest{};
  auto message = as_bytes(bytes);
  if (prehashed) {
    // An unkeyed 64-byte BLAKE2b hash, which is then signed in place of the content itself.
    crypto_generichash(digest.data(), digest.size(), message.data(), message.size(), nullptr, 0);
    message = digest;
  }
  std::array<std::uint8_t, 64> signature{};
  crypto_sign_detached(signature.data(), nullptr, message.data(), message.size(), secret_key_.data());
  // The second signature covers the first one followed by the trusted comment, so changing either
  // breaks it. The comment goes in without its "trusted comment: " label or line break.
  std::vector<std::uint8_t> global_message(signature.begin(), signature.end());
  global_message.insert(global_message.end(), trusted_comment.begin(), trusted_comment.end());
  std::array<std::uint8_t, 64> global{};
  crypto_sign_detached(global.data(), nullptr, global_message.data(), global_message.size(), secret_key_.data());
  // The two letters tell a verifier which form to check: "ED" for the hashed content, "Ed" for the
  // content as it is. The untrusted first line is covered by neither signature.
  return "untrusted comment: signature from a test key\n" +
         calyra_core::base64::encode(joined(prehashed ? "ED" : "Ed", key_id_, signature)) + "\ntrusted comment: " +
         std::string(trusted_comment) + "\n" + calyra_core::base64::encode(global) + "\n";
}

std::string base64_text(std::string_view text) { return calyra_core::base64::encode(as_bytes(text)); }

}  // namespace app_lib::commands::testing
