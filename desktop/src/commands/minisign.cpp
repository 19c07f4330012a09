/*
 * Reads minisign public key and signature files and checks data against them with libsodium's
 * Ed25519 and BLAKE2b. Both parsers go through read_head, which fixes the line count and the size
 * of the decoded second line, so the fixed offsets used afterwards stay in range. Their results
 * meet in verify, which compares key ids, then checks the signature over the data and last the one
 * over the trusted comment. Failures come back as text in std::expected.
 */
#include "app_lib/commands/minisign.h"

#include <sodium.h>

#include <algorithm>
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "calyra_core/base64.h"

namespace app_lib::commands::minisign {

namespace {

constexpr std::string_view kUntrustedPrefix = "untrusted comment: ";
constexpr std::string_view kTrustedPrefix = "trusted comment: ";
constexpr std::string_view kLegacyAlgorithm = "Ed";
constexpr std::string_view kPrehashedAlgorithm = "ED";
constexpr std::size_t kAlgorithmSize = 2;
// Algorithm, key id and Ed25519 public key lie back to back: 2 + 8 + 32 = 42 bytes once decoded.
constexpr std::size_t kKeyLineSize = kAlgorithmSize + sizeof(KeyId) + 32;
// The same layout with a 64-byte signature in place of the key: 2 + 8 + 64 = 74 bytes.
constexpr std::size_t kSignatureLineSize = kAlgorithmSize + sizeof(KeyId) + 64;

// The file's lines without their "\n" or "\r\n"; one final line feed ends
// the last line rather than starting an empty one.
std::vector<std::string_view> lines_of(std::string_view text) {
  // The views point into the text, which has to outlive them. Empty text gives no lines, and
  // "a\r\nb\n" gives "a" and "b", but "a\n\n" gives "a" and an empty line.
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const auto end = text.find('\n');
    auto line = text.substr(0, end);
    if (line.ends_with('\r')) line.remove_suffix(1);
    lines.push_back(line);
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return lines;
}

std::optional<std::vector<std::uint8_t>> decode_sized(std::string_view line, std::size_t size) {
  auto bytes = calyra_core::base64::decode(line);
  // Text that does not decode and text of the wrong length both end as nullopt; the callers word
  // the error.
  if (!bytes || bytes->size() != size) return std::nullopt;
  return std::move(*bytes);
}

// What both files begin with: their lines, `count` of them, the first an
// untrusted comment, and the bytes of the second, `size` of them.
struct FileHead {
  std::vector<std::string_view> lines;
  std::vector<std::uint8_t> bytes;
};

std::expected<FileHead, std::string> read_head(std::string_view text, std::size_t count, std::size_t size) {
  auto lines = lines_of(text);
  // An exact count, checked before lines are indexed here and in parse_signature, so a surplus
  // line is refused as well.
  if (lines.size() != count) return std::unexpected("expected " + std::to_string(count) + " lines");
  if (!lines[0].starts_with(kUntrustedPrefix)) return std::unexpected(std::string("line 1 is no untrusted comment"));
  auto bytes = decode_sized(lines[1], size);
  if (!bytes) return std::unexpected("line 2 is not the base64 of " + std::to_string(size) + " bytes");
  return FileHead{std::move(lines), std::move(*bytes)};
}

// The view points into the bytes and is valid only as long as they are. There must be at least
// two, which the size check in read_head ensures.
std::string_view algorithm_of(std::span<const std::uint8_t> bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), kAlgorithmSize};
}

template <std::size_t N>
std::array<std::uint8_t, N> take(std::span<const std::uint8_t> bytes, std::size_t offset) {
  std::array<std::uint8_t, N> out{};
  // There is no bounds check here: offset + N must not pass the end of the bytes.
  std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(offset), N, out.begin());
  return out;
}

// The id as minisign prints it: the little-endian number in upper-case hex.
std::string key_id_text(const KeyId& id) {
  constexpr char kDigits[] = "0123456789ABCDEF";
  std::string text;
  // Last byte first: the bytes 01 02 03 04 05 06 07 08 print as 0807060504030201.
  for (auto it = id.rbegin(); it != id.rend(); ++it) {
    text += kDigits[*it >> 4];
    text += kDigits[*it & 0xF];
  }
  return text;
}

bool ed25519_verifies(std::span<const std::uint8_t> signature, std::span<const std::uint8_t> message,
                      const PublicKey& key) {
  return crypto_sign_verify_detached(signature.data(), message.data(), message.size(), key.key.data()) == 0;
}

std::array<std::uint8_t, 64> blake2b_512(std::string_view bytes) {
  std::array<std::uint8_t, 64> digest{};
  // No key is passed, so this is unkeyed BLAKE2b with 64 bytes of output.
  crypto_generichash(digest.data(), digest.size(), reinterpret_cast<const unsigned char*>(bytes.data()),
                     bytes.size(), nullptr, 0);
  return digest;
}

std::span<const std::uint8_t> as_bytes(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

std::unexpected<std::string> bad_key(std::string_view why) {
  return std::unexpected("invalid minisign public key: " + std::string(why));
}

std::unexpected<std::string> bad_signature(std::string_view why) {
  return std::unexpected("invalid minisign signature: " + std::string(why));
}

}  // namespace

std::expected<PublicKey, std::string> parse_public_key(std::string_view file_text) {
  auto head = read_head(file_text, 2, kKeyLineSize);
  if (!head) return bad_key(head.error());
  // A key is marked "Ed" even if its signatures are prehashed; the signature file alone chooses
  // between the two ways.
  if (algorithm_of(head->bytes) != kLegacyAlgorithm) return bad_key("unknown algorithm");
  return PublicKey{.key_id = take<8>(head->bytes, kAlgorithmSize), .key = take<32>(head->bytes, kAlgorithmSize + 8)};
}

std::expected<Signature, std::string> parse_signature(std::string_view file_text) {
  auto head = read_head(file_text, 4, kSignatureLineSize);
  if (!head) return bad_signature(head.error());
  const auto algorithm = algorithm_of(head->bytes);
  if (algorithm != kLegacyAlgorithm && algorithm != kPrehashedAlgorithm) return bad_signature("unknown algorithm");
  const auto trusted = head->lines[2];
  if (!trusted.starts_with(kTrustedPrefix)) return bad_signature("line 3 is no trusted comment");
  const auto global = decode_sized(head->lines[3], 64);
  if (!global) return bad_signature("line 4 is not the base64 of 64 bytes");
  return Signature{
      .prehashed = algorithm == kPrehashedAlgorithm,
      .key_id = take<8>(head->bytes, kAlgorithmSize),
      .signature = take<64>(head->bytes, kAlgorithmSize + 8),
      .trusted_comment = std::string(trusted.substr(kTrustedPrefix.size())),
      .global_signature = take<64>(*global, 0),
  };
}

std::expected<void, std::string> verify(std::string_view bytes, const Signature& signature, const PublicKey& key) {
  // sodium_init returns 1 when it has already run, so calling it for each verification is fine and
  // only a negative value is a failure.
  if (sodium_init() < 0) return std::unexpected(std::string("libsodium could not start"));
  // Compared first so that a wrong key gets its own message rather than a plain mismatch.
  if (signature.key_id != key.key_id) {
    return std::unexpected("signature was made with another key, id " + key_id_text(signature.key_id));
  }
  // The digest is kept in a local because message may be a view of it during the check below.
  const auto digest = signature.prehashed ? std::optional(blake2b_512(bytes)) : std::nullopt;
  const auto message = digest ? std::span<const std::uint8_t>(*digest) : as_bytes(bytes);
  if (!ed25519_verifies(signature.signature, message, key)) {
    return std::unexpected(std::string("signature does not match the data"));
  }
  // The second signature covers the 64 bytes of the first followed by the comment without its
  // prefix, which ties the comment to this one signature.
  std::vector<std::uint8_t> global_message(signature.signature.begin(), signature.signature.end());
  global_message.insert(global_message.end(), signature.trusted_comment.begin(), signature.trusted_comment.end());
  if (!ed25519_verifies(signature.global_signature, global_message, key)) {
    return std::unexpected(std::string("trusted comment does not match its signature"));
  }
  return {};
}

}  // namespace app_lib::commands::minisign
