/*
 * Writes one page's offline copy through a temporary file, and recognises the names of such files.
 * The two sides must agree on the name's shape: the prune finds abandoned temporary files only by
 * that check, so a change to one needs the same change to the other.
 */
#include "calyra_app_shared/sync_engine/offline_copy.h"

#include <array>
#include <cstdint>
#include <string>

#include "calyra_app_shared/whole_file.h"
#include "calyra_core/paths.h"
#include "calyra_core/random.h"
#include "calyra_core/try.h"
#include "calyra_core/uuid.h"

namespace calyra_app_shared::sync_engine {
namespace {

namespace fs = std::filesystem;
using calyra_core::CoreError;

constexpr std::size_t kRandomBytes = 8;
constexpr std::size_t kRandomDigits = 2 * kRandomBytes;
constexpr std::string_view kTempSuffix = ".part";
constexpr std::size_t kUuidLength = 36;

std::string random_hex() {
  std::array<std::uint8_t, kRandomBytes> bytes{};
  calyra_core::secure_random_bytes(bytes.data(), bytes.size());
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  for (const std::uint8_t b : bytes) {
    // High half first, so the byte 0x3f gives "3f".
    out += kDigits[b >> 4];
    out += kDigits[b & 0xf];
  }
  return out;
}

bool is_lower_hex(std::string_view text) {
  for (const char c : text) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

}  // namespace

calyra_core::CoreResult<void> store_offline_copy(const fs::path& data_dir, std::string_view user_id,
                                                 std::string_view saved_page_uuid, std::string_view bytes) {
  LET(file, calyra_core::paths::saved_page_file(data_dir, user_id, saved_page_uuid));
  // The random digits keep two stores of the same page from writing to the same temporary file,
  // which lies in the same folder as the copy.
  const std::string temp_name = "." + std::string(saved_page_uuid) + "." + random_hex() + std::string(kTempSuffix);
  auto stored = replace_file_through(file.parent_path() / temp_name, file, bytes, 0644);
  if (!stored) return calyra_core::fail(CoreError::path(std::move(stored).error()));
  return {};
}

bool is_offline_copy_temp_name(std::string_view name) {
  // "." uuid "." digits ".part"
  if (name.size() != 1 + kUuidLength + 1 + kRandomDigits + kTempSuffix.size()) return false;
  if (name.front() != '.' || !name.ends_with(kTempSuffix)) return false;
  name.remove_prefix(1);
  if (!calyra_core::is_canonical_uuid(name.substr(0, kUuidLength)) || name[kUuidLength] != '.') return false;
  // Upper-case digits are refused, as random_hex() never writes them.
  return is_lower_hex(name.substr(kUuidLength + 1, kRandomDigits));
}

}  // namespace calyra_app_shared::sync_engine
