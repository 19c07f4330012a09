// The life of a vault: create, unlock with the password or the recovery
// code, relock, change the password, change the settings, delete; and the
// relock of every vault whenever a user's database is opened.
//
// A vault is unlocked exactly while its key is in the process-wide map of
// unlocked keys (calyra_vault_crypto/unlocked_keys.h, re-exported below);
// while it is locked its members exist only as blobs, and relocking removes
// their plaintext rows. Every operation takes the open connection of the
// caller, which holds the database slot's lock for the whole call; key
// derivations run inside it.
//
// Errors are VaultError (vault_error.h). A wrong password or recovery code,
// or a blob that does not open at unlock, is WrongSecret and changes
// nothing. Operations recorded for sync (entity type "vault"): "create"
// with the whole vault, "update" "rewrap" after a password change, "update"
// "settings" with the settings given, "delete".
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "calyra_app_shared/vaults/vault_error.h"
#include "calyra_core/sqlite.h"
#include "calyra_vault_crypto/kdf.h"
#include "calyra_vault_crypto/secret_key.h"
#include "calyra_vault_crypto/unlocked_keys.h"
#include "calyra_vault_crypto/wiped_string.h"

namespace calyra_app_shared::vaults {

using calyra_vault_crypto::KdfParams;
using calyra_vault_crypto::SecretKey;
using calyra_vault_crypto::vaults::is_unlocked;
using calyra_vault_crypto::vaults::remember_key;
using calyra_vault_crypto::vaults::remove_key;
using calyra_vault_crypto::vaults::unlocked_key;

struct CreatedVault {
  std::string uuid;
  calyra_vault_crypto::WipedString recovery_code;  // shown to the user once, stored nowhere
  std::int64_t id = 0;
  SecretKey key;
};

// A new vault, unlocked and empty, with the key wrapped under `password`
// (taken exactly as typed) and under a fresh recovery code, auto-relock 300
// seconds, after every live vault. Nothing is written when a derivation
// fails.
VaultResult<CreatedVault> create_vault(const calyra_core::sql::Connection& conn, std::string_view name,
                                       std::string_view password, const std::vector<std::string>& apps,
                                       const KdfParams& params);
// The same with KdfParams::defaults().
VaultResult<CreatedVault> create_vault_default(const calyra_core::sql::Connection& conn, std::string_view name,
                                               std::string_view password, const std::vector<std::string>& apps);

// The vault key, unwrapped with the password / the recovery code (typed in
// any case, with or without dashes and spaces). Writes nothing. A vault
// that does not exist is the row query's error; unreadable parameters, a
// salt or wrapped key that is not base64 and a failing derivation keep
// their own errors; every failure to unwrap is WrongSecret.
VaultResult<SecretKey> unwrap_with_password(const calyra_core::sql::Connection& conn, std::string_view vault_uuid,
                                            std::string_view password);
VaultResult<SecretKey> unwrap_with_recovery_code(const calyra_core::sql::Connection& conn,
                                                 std::string_view vault_uuid, std::string_view recovery_code);

// Unwraps, rebuilds the members' rows from the blobs (rehydrate_vault) and
// only then remembers the key. Unlocking an unlocked vault rebuilds it.
VaultResult<SecretKey> unlock_vault(const calyra_core::sql::Connection& conn, std::string_view vault_uuid,
                                    std::string_view password);
VaultResult<SecretKey> unlock_vault_with_recovery(const calyra_core::sql::Connection& conn,
                                                  std::string_view vault_uuid, std::string_view recovery_code);

// Wraps `key` under `new_password` with a fresh salt and the vault's own
// parameters, and records "rewrap". The recovery slot, the blobs and the
// locked state are untouched. change_vault_password and
// change_vault_password_with_recovery are the unwrap step followed by this.
VaultResult<void> rewrap_password(const calyra_core::sql::Connection& conn, std::string_view vault_uuid,
                                  const SecretKey& key, std::string_view new_password);
VaultResult<void> change_vault_password(const calyra_core::sql::Connection& conn, std::string_view vault_uuid,
                                        std::string_view current_password, std::string_view new_password);
VaultResult<void> change_vault_password_with_recovery(const calyra_core::sql::Connection& conn,
                                                      std::string_view vault_uuid, std::string_view recovery_code,
                                                      std::string_view new_password);

// Stores the given settings (the name trimmed; no value is tested) and
// records "settings" with exactly those keys ({} when none is given).
VaultResult<void> update_vault_settings(const calyra_core::sql::Connection& conn, std::string_view vault_uuid,
                                        std::optional<std::string_view> name,
                                        std::optional<std::int64_t> auto_relock_secs,
                                        const std::optional<std::vector<std::string>>& apps);

// Purges the plaintext rows of the members of every vault locked here. A
// member that a row of another, still open vault hangs under (a sub-list or
// sub-page secured into a vault of its own) outlives its own vault's relock;
// it goes once that vault is locked or deleted too, whatever the order.
VaultResult<void> purge_locked_members(const calyra_core::sql::Connection& conn);

// Forgets the key, then purges the members' plaintext rows. A uuid that
// names no vault succeeds.
VaultResult<void> relock_vault(const calyra_core::sql::Connection& conn, std::string_view vault_uuid);

// Forgets the key of every vault and purges every member's plaintext row.
// Run when a user's database is opened (open_user_database), at sign-out and
// before an account is deleted, so plaintext never outlives its session.
VaultResult<void> relock_all(const calyra_core::sql::Connection& conn);

// Locks the vault, purges its plaintext, tombstones it with its blobs and
// records "delete". Needs no password; a uuid without a vault fails first.
VaultResult<void> delete_vault(const calyra_core::sql::Connection& conn, std::string_view vault_uuid);

// db::open followed by relock_all: the way a user's database is opened.
VaultResult<calyra_core::sql::Connection> open_user_database(const std::string& path);

}  // namespace calyra_app_shared::vaults
