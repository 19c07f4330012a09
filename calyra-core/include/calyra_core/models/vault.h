// The vault tables: `vaults`, one row per password-protected vault, and
// `vault_blobs`, one row per sealed member of a vault.
//
// A vault row holds only what may leave the device: its name, the key
// derivation parameters, the vault key wrapped under the password and under
// the recovery code (base64 texts), the auto-relock setting, the modules that
// show it and its position. A member of a vault exists, while the vault is
// locked, only as a blob row whose uuid is the member's own uuid and whose
// ciphertext is its sealed snapshot.
//
// Vaults and blobs are never hard-deleted here: deleting is a tombstone, and
// a blob tombstone also empties its ciphertext (X''). Times written here are
// SQLite's datetime('now'); only the change applier writes operation times
// into these tables. Lists (list, list_blobs, blob_uuids, vault_id_of_blob)
// see live rows only; reads by key (get, get_by_uuid, get_blob_by_uuid) see
// tombstones too and fail with "Query returned no rows" when there is none.
//
// Every failure is CoreError::Sqlite with SQLite's error. Nothing here
// touches keys, plaintext member rows or the operation log, and only
// soft_delete takes a transaction of its own.
//
// Every change takes `ts`, the timestamp of the operation the caller records
// for it (sync::next_op_timestamp): the rows it writes take it as their
// update time, and those it deletes as their delete time; a row a cascade
// reaches keeps a later update time it already holds.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "calyra_core/error.h"
#include "calyra_core/sqlite.h"

namespace calyra_core::models::vault {

// One row of `vaults`.
struct Vault {
  std::int64_t id = 0;
  std::string uuid;
  std::string name;
  std::string kdf_params;      // JSON text of the key-derivation parameters
  std::string salt_pw;         // base64
  std::string wrapped_key_pw;  // base64
  std::string salt_rc;         // base64
  std::string wrapped_key_rc;  // base64
  std::int64_t auto_relock_secs = 300;
  std::string apps;  // JSON array of module ids
  std::int64_t position = 0;
  std::string created_at;
  std::string updated_at;
  std::optional<std::string> deleted_at;

  // Reads a row selected with every column above, each by name. A NULL in a
  // column that is not optional, or a value of another storage class, is
  // SQLite's type-mismatch error.
  static CoreResult<Vault> from_row(const sql::Row& r);
};

// One row of `vault_blobs`.
struct VaultBlob {
  std::int64_t id = 0;
  std::string uuid;  // the sealed member's own uuid
  std::int64_t vault_id = 0;
  sql::Blob ciphertext;  // nonce, ciphertext, tag; empty in a tombstone
  std::string created_at;
  std::string updated_at;
  std::optional<std::string> deleted_at;

  // As Vault::from_row; the ciphertext is accepted only as a BLOB.
  static CoreResult<VaultBlob> from_row(const sql::Row& r);
};

// ---- vaults

// Live vaults by position, ties by uuid.
CoreResult<std::vector<Vault>> list(const sql::Connection& conn);

// The vault with `id` / `uuid` in any state.
CoreResult<Vault> get(const sql::Connection& conn, std::int64_t id);
CoreResult<Vault> get_by_uuid(const sql::Connection& conn, std::string_view uuid);

// Inserts a live vault after every live vault (position: the largest live
// position plus 1000), its name trimmed of white space. Returns the row id.
// A uuid that exists fails on the UNIQUE constraint.
CoreResult<std::int64_t> insert(const sql::Connection& conn, std::string_view uuid, std::string_view name,
                                std::string_view kdf_params, std::string_view salt_pw,
                                std::string_view wrapped_key_pw, std::string_view salt_rc,
                                std::string_view wrapped_key_rc, std::int64_t auto_relock_secs,
                                std::string_view apps);

// Replaces the password slot of the vault with `id` (any state).
CoreResult<void> update_password_wrap(const sql::Connection& conn, std::int64_t id, std::string_view salt_pw,
                                      std::string_view wrapped_key_pw, std::string_view ts);

// Sets the given settings of the vault with `id` (any state; a name is
// trimmed) and always renews its update time; absent ones keep their value.
CoreResult<void> update_settings(const sql::Connection& conn, std::int64_t id, std::optional<std::string_view> name,
                                 std::optional<std::int64_t> auto_relock_secs, std::optional<std::string_view> apps,
                                     std::string_view ts);

// Tombstones the vault's live blobs (emptying their ciphertext) and then the
// vault, in one transaction; tombstones already there keep their times.
CoreResult<void> soft_delete(const sql::Connection& conn, std::int64_t id, std::string_view ts);

// ---- blobs

// The vault of the live blob with `uuid`: whether an entity is vaulted.
CoreResult<std::optional<std::int64_t>> vault_id_of_blob(const sql::Connection& conn, std::string_view uuid);

// The live blobs of a vault / their uuids, by uuid.
CoreResult<std::vector<VaultBlob>> list_blobs(const sql::Connection& conn, std::int64_t vault_id);
CoreResult<std::vector<std::string>> blob_uuids(const sql::Connection& conn, std::int64_t vault_id);

// The blob with `uuid` in any state.
CoreResult<VaultBlob> get_blob_by_uuid(const sql::Connection& conn, std::string_view uuid);

// Stores the blob of a member: a new uuid inserts a live blob; an existing
// one, live or tombstoned, takes the vault and ciphertext, is made live again
// and gets a fresh update time (its created_at stays).
CoreResult<void> upsert_blob(const sql::Connection& conn, std::string_view uuid, std::int64_t vault_id,
                             std::span<const std::uint8_t> ciphertext, std::string_view ts);

// Tombstones the live blob with `uuid` and empties it; none changes nothing.
CoreResult<void> tombstone_blob(const sql::Connection& conn, std::string_view uuid, std::string_view ts);

}  // namespace calyra_core::models::vault
