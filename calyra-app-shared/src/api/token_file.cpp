/*
 * Saves, loads and deletes the session tokens kept in a file for each store name. Saving builds
 * JSON text, gets a key from the SecretStore, seals the text with XChaCha20-Poly1305 and replaces
 * the file; if no key can be kept there, the JSON is written plain with owner-only access. Loading
 * tells the two forms apart by their first non-blank character, unseals if needed, then checks the
 * user id and the server. Key and text buffers are overwritten with sodium_memzero once they have
 * been used.
 */
#include "calyra_app_shared/api/token_file.h"

#include <fcntl.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <system_error>

#include "calyra_app_shared/whole_file.h"
#include "calyra_core/base64.h"
#include "calyra_core/json/reader.h"
#include "calyra_core/json/writer.h"
#include "calyra_core/paths.h"
#include "calyra_core/random.h"
#include "calyra_core/uuid.h"

namespace calyra_app_shared::api {
namespace {

namespace fs = std::filesystem;
namespace json = calyra_core::json;

// Both the format marker and the additional data of the encryption, so changing it makes existing
// sealed files unreadable. It must not begin with a blank or '{', or looks_plain could take a
// sealed file for JSON.
constexpr std::string_view kSealHeader = "QIRO-SEALED-1\n";
constexpr std::size_t kKeyBytes = crypto_aead_xchacha20poly1305_ietf_KEYBYTES;
constexpr std::size_t kNonceBytes = crypto_aead_xchacha20poly1305_ietf_NPUBBYTES;
constexpr std::size_t kTagBytes = crypto_aead_xchacha20poly1305_ietf_ABYTES;

using Key = std::array<unsigned char, kKeyBytes>;

// Wipes the key when it goes out of scope.
struct KeyHolder {
  // The destructor also runs on early returns, so callers need no wipe of their own for the key.
  Key key{};
  ~KeyHolder() { sodium_memzero(key.data(), key.size()); }
};

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Empty or all-blank input is not plain; the loader then passes it to unseal, which rejects it for
// lack of the header.
bool looks_plain(std::string_view bytes) {
  for (const char c : bytes) {
    if (!is_blank(c)) return c == '{';
  }
  return false;
}

bool decode_key(std::string_view text, Key& key) {
  auto bytes = calyra_core::base64::decode(text);
  // The exact length is checked before the copy into the fixed array; on failure `key` is left as
  // it was.
  if (!bytes || bytes->size() != kKeyBytes) return false;
  std::copy(bytes->begin(), bytes->end(), key.begin());
  sodium_memzero(bytes->data(), bytes->size());
  return true;
}

// The key kept under the store name, or a new one stored there; false when
// no Secret Service keeps one.
bool sealing_key(std::string_view store_name, const SecretStore& secrets, Key& key) {
  // A kept value that doesn't decode to a key falls through and is replaced by a new one. A file
  // sealed under an earlier key can't be opened after that, which the save that called this makes
  // up for by writing the file anew.
  if (auto kept = secrets.lookup(store_name)) {
    const bool usable = decode_key(*kept, key);
    sodium_memzero(kept->data(), kept->size());
    if (usable) return true;
  }
  calyra_core::secure_random_bytes(key.data(), key.size());
  std::string text = calyra_core::base64::encode(key);
  // If the store refuses the key, the caller must not seal with it, as no later load could get it
  // back.
  const bool stored = secrets.store(store_name, text);
  sodium_memzero(text.data(), text.size());
  return stored;
}

const unsigned char* bytes_of(std::string_view s) { return reinterpret_cast<const unsigned char*>(s.data()); }

// Lays out header, nonce, then ciphertext with its tag: 100 bytes of text become 14 + 24 + 100 +
// 16 = 154.
std::string seal(std::string_view plain, const Key& key) {
  std::array<unsigned char, kNonceBytes> nonce;
  // Each save needs a fresh nonce because the key is reused; repeating one under the same key
  // would break the encryption.
  calyra_core::secure_random_bytes(nonce.data(), nonce.size());
  std::string out(kSealHeader);
  out.append(reinterpret_cast<const char*>(nonce.data()), nonce.size());
  const std::size_t at = out.size();
  // Resized before the output pointer is taken, since growing the string may move its buffer.
  out.resize(at + plain.size() + kTagBytes);
  unsigned long long written = 0;
  crypto_aead_xchacha20poly1305_ietf_encrypt(reinterpret_cast<unsigned char*>(out.data() + at), &written,
                                             bytes_of(plain), plain.size(), bytes_of(kSealHeader),
                                             kSealHeader.size(), nullptr, nonce.data(), key.data());
  out.resize(at + written);
  return out;
}

// Reverses seal. The result is nullopt whether the header, the length, the key or the
// authentication fails.
std::optional<std::string> unseal(std::string_view sealed, std::string_view store_name,
                                  const SecretStore& secrets) {
  if (!sealed.starts_with(kSealHeader)) return std::nullopt;
  sealed.remove_prefix(kSealHeader.size());
  // Without this check the size of `plain` below would wrap around for short input. Exactly 40
  // bytes after the header is an empty text.
  if (sealed.size() < kNonceBytes + kTagBytes) return std::nullopt;
  // Only looks the key up and never makes one, since a new key could not open an existing file.
  auto kept = secrets.lookup(store_name);
  if (!kept) return std::nullopt;
  KeyHolder holder;
  const bool usable = decode_key(*kept, holder.key);
  sodium_memzero(kept->data(), kept->size());
  if (!usable) return std::nullopt;
  const std::string_view nonce = sealed.substr(0, kNonceBytes);
  const std::string_view cipher = sealed.substr(kNonceBytes);
  std::string plain(cipher.size() - kTagBytes, '\0');
  unsigned long long length = 0;
  // Fails if the key, nonce, ciphertext or header differs in any way from what seal used, so no
  // altered text gets through to the parser.
  if (crypto_aead_xchacha20poly1305_ietf_decrypt(reinterpret_cast<unsigned char*>(plain.data()), &length, nullptr,
                                                 bytes_of(cipher), cipher.size(), bytes_of(kSealHeader),
                                                 kSealHeader.size(), bytes_of(nonce), holder.key.data()) != 0) {
    return std::nullopt;
  }
  plain.resize(length);
  return plain;
}

// The position in this table is the index that parse_tokens switches on, so the rows and the cases
// must change together.
constexpr json::Field kFields[] = {
    {"user_id", json::Need::Required},
    {"email", json::Need::Required},
    {"access_token", json::Need::Required},
    {"refresh_token", json::Need::Required},
    {std::string_view(kServerMember), json::Need::Optional},
};

// The session as stored, with the server it was made for (none in a file of
// an older version).
struct StoredSession {
  AuthTokens tokens;
  // When empty, load_auth_file_for accepts the tokens for whichever server is asked for.
  std::optional<std::string> server;
};

std::optional<StoredSession> parse_tokens(std::string_view text) {
  // One object: the reader's array form of a record is not a token file.
  if (!looks_plain(text)) return std::nullopt;
  auto stored = json::parse_struct<StoredSession>(
      text, {"AuthTokens", kFields}, [](StoredSession& s, std::size_t index, json::Reader& in) -> json::Result<void> {
        auto& t = s.tokens;
        switch (index) {
          case 0: return json::assign(t.user_id, in.read_string());
          case 1: return json::assign(t.email, in.read_string());
          case 2: return json::assign(t.access_token, in.read_string());
          case 3: return json::assign(t.refresh_token, in.read_string());
          default: return json::assign(s.server, in.read_string());
        }
      });
  if (!stored) return std::nullopt;
  return std::move(*stored);
}

// Writes a sibling temporary file, flushes it and renames it over `path`.
ApiResult<void> replace_file(const fs::path& path, std::string_view bytes) {
  // The same folder keeps the rename within one filesystem, and the UUID keeps two saves at once
  // from writing to the same temporary file.
  const fs::path temp = path.parent_path() / ("." + path.filename().string() + "." + calyra_core::new_uuid() + ".tmp");
  auto replaced = replace_file_through(temp, path, bytes, 0600);
  if (!replaced) return calyra::unexpected(ApiError::message(std::move(replaced).error()));
  return {};
}

ApiResult<fs::path> auth_file_path(std::string_view store_name) {
  auto path = calyra_core::paths::data_file_path(store_name, kAuthFileName);
  if (!path) return calyra::unexpected(ApiError::message(path.error().display()));
  return std::move(*path);
}

}  // namespace

std::string auth_file_text(const AuthTokens& tokens, std::string_view server) {
  std::string out = "{\n";
  const std::string server_text(server);
  const std::pair<std::string_view, const std::string*> members[] = {
      {"user_id", &tokens.user_id},
      {"email", &tokens.email},
      {"access_token", &tokens.access_token},
      {"refresh_token", &tokens.refresh_token},
      {kServerMember, &server_text},
  };
  bool first = true;
  for (const auto& [key, value] : members) {
    // An empty server is left out instead of written as "", so it reads back as no server at all.
    if (key == kServerMember && server.empty()) continue;
    // The separator goes before each member but the first, so leaving out the last one leaves no
    // trailing comma.
    if (!first) out += ",\n";
    first = false;
    out += "  ";
    json::append_string(out, key);
    out += ": ";
    json::append_string(out, *value);
  }
  out += "\n}";
  return out;
}

std::optional<AuthTokens> load_auth_file(std::string_view store_name, const SecretStore& secrets) {
  // The empty server turns off the server check.
  return load_auth_file_for(store_name, {}, secrets);
}

// Returns nullopt for each kind of failure, so a caller can't tell a missing file from an
// unreadable or mismatched one.
std::optional<AuthTokens> load_auth_file_for(std::string_view store_name, std::string_view server,
                                             const SecretStore& secrets) {
  const auto path = auth_file_path(store_name);
  if (!path) return std::nullopt;
  auto bytes = read_whole_file(*path);
  if (!bytes) return std::nullopt;
  std::optional<StoredSession> stored;
  // The content decides, not whether a key exists, so a file once saved plain still loads when a
  // secret store is present; the next save then seals it.
  if (looks_plain(*bytes)) {
    stored = parse_tokens(*bytes);
  } else if (auto plain = unseal(*bytes, store_name, secrets)) {
    stored = parse_tokens(*plain);
    sodium_memzero(plain->data(), plain->size());
  }
  // `stored` has its own copies of the strings, so the file's bytes can go before the checks.
  sodium_memzero(bytes->data(), bytes->size());
  if (!stored || !calyra_core::paths::is_valid_user_id(stored->tokens.user_id)) return std::nullopt;
  // Tokens made for one server are never sent to another.
  if (!server.empty() && stored->server && *stored->server != server) return std::nullopt;
  return std::move(stored->tokens);
}

ApiResult<void> save_auth_file(std::string_view store_name, const AuthTokens& tokens, const SecretStore& secrets) {
  return save_auth_file_for(store_name, {}, tokens, secrets);
}

ApiResult<void> save_auth_file_for(std::string_view store_name, std::string_view server, const AuthTokens& tokens,
                                   const SecretStore& secrets) {
  const auto path = auth_file_path(store_name);
  if (!path) return calyra::unexpected(path.error());
  std::string text = auth_file_text(tokens, server);
  KeyHolder holder;
  ApiResult<void> saved;
  // False means no key could be kept, and the text is then written unsealed.
  if (sealing_key(store_name, secrets, holder.key)) {
    saved = replace_file(*path, seal(text, holder.key));
  } else {
    // No Secret Service: the file and its folder are kept from other users.
    ::chmod(path->parent_path().c_str(), 0700);
    saved = replace_file(*path, text);
  }
  // Wiped after both branches have finished with it, whether or not the write succeeded.
  sodium_memzero(text.data(), text.size());
  return saved;
}

// Removes only the file; the sealing key stays in the secret store. A file that isn't there counts
// as success.
ApiResult<void> delete_auth_file(std::string_view store_name) {
  const auto path = auth_file_path(store_name);
  if (!path) return calyra::unexpected(path.error());
  struct stat info;
  // lstat doesn't follow links, so a symlink with a missing target is still found, and unlink
  // removes the link itself.
  if (::lstat(path->c_str(), &info) != 0) return {};
  if (::unlink(path->c_str()) != 0) return calyra::unexpected(ApiError::message(system_message(errno)));
  return {};
}

}  // namespace calyra_app_shared::api
