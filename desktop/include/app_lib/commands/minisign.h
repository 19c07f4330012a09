// Minisign signatures: the check that a downloaded update is the one its
// publisher signed.
//
// A public-key file has two lines: "untrusted comment: ..." and the
// standard base64 of 42 bytes, the algorithm "Ed", an 8-byte key id and the
// 32-byte Ed25519 key. A signature file has four: "untrusted comment: ...",
// the base64 of 74 bytes (the algorithm, the signer's key id, the 64-byte
// signature), "trusted comment: <text>" and the base64 of the 64-byte global
// signature over the signature followed by <text>. The algorithm "Ed" signs
// the bytes themselves; "ED" (prehashed) signs their BLAKE2b-512 digest.
// Lines may end in "\r\n"; a file may end with or without a line feed.
//
// Nothing here reads a file or the network: every function takes the texts
// and bytes themselves. Errors are texts for the updater's answers.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

namespace app_lib::commands::minisign {

using KeyId = std::array<std::uint8_t, 8>;

struct PublicKey {
  KeyId key_id{};
  std::array<std::uint8_t, 32> key{};
};

struct Signature {
  bool prehashed = false;
  KeyId key_id{};
  std::array<std::uint8_t, 64> signature{};
  std::string trusted_comment;  // the text after "trusted comment: "
  std::array<std::uint8_t, 64> global_signature{};
};

// The key of a public-key file's text. Fails with "invalid minisign public
// key: " and the reason.
std::expected<PublicKey, std::string> parse_public_key(std::string_view file_text);

// The signature of a signature file's text. Fails with "invalid minisign
// signature: " and the reason.
std::expected<Signature, std::string> parse_signature(std::string_view file_text);

// Whether `signature` is `key`'s over `bytes`: the same key id ("signature
// was made with another key, id <hex>"), the signature over the bytes or
// their digest ("signature does not match the data"), and the global
// signature over the signature and the trusted comment ("trusted comment
// does not match its signature").
std::expected<void, std::string> verify(std::string_view bytes, const Signature& signature, const PublicKey& key);

}  // namespace app_lib::commands::minisign
