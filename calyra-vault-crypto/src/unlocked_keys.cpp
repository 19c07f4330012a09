/*
 * Keeps the unlocked vault keys in one map behind one mutex. Each function locks, does its single
 * step and returns a copy or a plain answer, so no reference into the map outlives the lock.
 */
#include "calyra_vault_crypto/unlocked_keys.h"

#include <functional>
#include <map>
#include <mutex>
#include <string>

namespace calyra_vault_crypto::vaults {
namespace {

// std::mutex has no poisoned state: a fatal internal error aborts the
// process, so no later caller can meet a half-done map step.
struct UnlockedVaultKeys {
  std::mutex lock;
  // std::less<> lets lookups take a string_view without building a std::string.
  std::map<std::string, SecretKey, std::less<>> keys;
};

UnlockedVaultKeys& unlocked_vault_keys() {
  static UnlockedVaultKeys map;
  return map;
}

}  // namespace

void remember_key(std::string_view vault_uuid, const SecretKey& key) {
  auto& map = unlocked_vault_keys();
  std::lock_guard guard(map.lock);
  if (auto it = map.keys.find(vault_uuid); it != map.keys.end()) {
    it->second = key;
  } else {
    map.keys.emplace(std::string(vault_uuid), key);
  }
}

void remove_key(std::string_view vault_uuid) {
  auto& map = unlocked_vault_keys();
  std::lock_guard guard(map.lock);
  // Erasing runs the key's destructor, which wipes it; copies handed out earlier by unlocked_key
  // live on with their holders.
  if (auto it = map.keys.find(vault_uuid); it != map.keys.end()) map.keys.erase(it);
}

// The answer may be outdated once the lock is released; code that needs the key should call
// unlocked_key and test its result.
bool is_unlocked(std::string_view vault_uuid) {
  auto& map = unlocked_vault_keys();
  std::lock_guard guard(map.lock);
  return map.keys.contains(vault_uuid);
}

std::optional<SecretKey> unlocked_key(std::string_view vault_uuid) {
  auto& map = unlocked_vault_keys();
  std::lock_guard guard(map.lock);
  if (auto it = map.keys.find(vault_uuid); it != map.keys.end()) return it->second;
  return std::nullopt;
}

}  // namespace calyra_vault_crypto::vaults
