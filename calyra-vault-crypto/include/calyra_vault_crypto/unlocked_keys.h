// The process-wide map of unlocked vault keys: a vault is unlocked exactly
// while its key is held here. The map starts empty (every vault is locked
// when the process starts) and is never written to disk or sent anywhere.
//
// Each operation takes the map's own lock for one step and releases it before
// returning, so it may be called from any thread; callers that also hold the
// database slot's lock take that lock first. Keys leaving the map are wiped.
#pragma once

#include <optional>
#include <string_view>

#include "calyra_vault_crypto/secret_key.h"

namespace calyra_vault_crypto::vaults {

// Stores the key of a vault, replacing any key stored for that uuid.
void remember_key(std::string_view vault_uuid, const SecretKey& key);

// Forgets the key of a vault; nothing happens when there is none.
void remove_key(std::string_view vault_uuid);

// Whether the vault's key is held.
bool is_unlocked(std::string_view vault_uuid);

// A copy of the vault's key, or none while it is locked.
std::optional<SecretKey> unlocked_key(std::string_view vault_uuid);

}  // namespace calyra_vault_crypto::vaults
