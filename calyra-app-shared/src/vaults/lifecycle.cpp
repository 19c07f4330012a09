/*
 * Creates, unlocks, relocks, changes and deletes vaults, each of which has one random key that is
 * stored only wrapped: once under a key derived from the password, once under one derived from the
 * recovery code. Unlocking unwraps that key, brings the members back as plaintext rows and then
 * remembers the key; relocking forgets the key and purges those rows. Which vaults count as
 * unlocked is shared state outside the database, so the order of remembering or removing a key and
 * touching the rows matters. Changes to a vault row are also recorded as local operations, which
 * carry them to other devices.
 */
#include "calyra_app_shared/vaults/lifecycle.h"

#include "calyra_app_shared/vaults/rehydrate.h"
#include "calyra_core/base64.h"
#include "calyra_core/db.h"
#include "calyra_core/json/reader.h"
#include "calyra_core/json/writer.h"
#include "calyra_core/models/vault.h"
#include "calyra_core/sync/oplog.h"
#include "calyra_core/text.h"
#include "calyra_core/try.h"
#include "calyra_core/uuid.h"
#include "calyra_sync_engine/vault/purge.h"
#include "calyra_vault_crypto/kdf_params_json.h"
#include "calyra_vault_crypto/key_wrap.h"
#include "calyra_vault_crypto/random_keys.h"
#include "calyra_vault_crypto/recovery_code.h"

namespace calyra_app_shared::vaults {
namespace {

namespace json = calyra_core::json;
namespace vault = calyra_core::models::vault;
namespace crypto = calyra_vault_crypto;
using calyra_core::sql::Connection;
using calyra_core::sql::Transaction;
using crypto::KeySlot;

// Builds the text form in which the row stores the list; {"a", "b"} becomes ["a","b"] and an empty
// list becomes [].
std::string apps_json(const std::vector<std::string>& apps) {
  json::Writer w;
  w.begin_array();
  for (const std::string& app : apps) w.string(app);
  w.end_array();
  return w.take();
}

// The create value, from the row as stored: kdf_params and apps travel as
// JSON values, the keys in ascending order.
VaultResult<std::string> create_value(const vault::Vault& v) {
  // Both columns hold JSON text and are parsed first, so that they go in as an object or array and
  // not as one quoted string. Text that does not parse fails the whole create.
  LET(kdf, json::parse_value(v.kdf_params));
  LET(apps, json::parse_value(v.apps));
  json::Writer w;
  w.begin_object();
  w.key("apps").value(apps);
  w.key("auto_relock_secs").integer(v.auto_relock_secs);
  w.key("kdf_params").value(kdf);
  w.member("name", v.name);
  w.key("position").integer(v.position);
  w.member("salt_pw", v.salt_pw);
  w.member("salt_rc", v.salt_rc);
  w.member("wrapped_key_pw", v.wrapped_key_pw);
  w.member("wrapped_key_rc", v.wrapped_key_rc);
  w.end_object();
  return w.take();
}

VaultResult<crypto::Bytes> decode(std::string_view text) {
  LET(bytes, calyra_core::base64::decode(text));
  return std::move(bytes);
}

// The slot picks the salt and the wrapped key that belong together, while the derivation
// parameters are shared by both slots. Only a failure of unwrap_key itself is reported as
// WrongSecret; a missing vault, unreadable parameters or bad base64 keep their own errors, so a
// caller can tell a mistyped secret from a row it cannot use.
VaultResult<SecretKey> unwrap(const Connection& conn, std::string_view vault_uuid, std::string_view secret,
                              KeySlot slot) {
  LET(v, vault::get_by_uuid(conn, vault_uuid));
  LET(params, crypto::kdf_params_from_json(v.kdf_params));
  const bool password = slot == KeySlot::Password;
  LET(salt, decode(password ? v.salt_pw : v.salt_rc));
  LET(kek, crypto::derive_kek(crypto::bytes_of(secret), salt, params));
  LET(wrapped, decode(password ? v.wrapped_key_pw : v.wrapped_key_rc));
  auto key = crypto::unwrap_key(kek, wrapped, vault_uuid, slot);
  if (!key) return calyra::unexpected(VaultError(WrongSecret{}));
  return std::move(*key);
}

// Takes the result of an unwrap, so a wrong secret passes straight through before any row is
// touched. The key is remembered only after rehydration succeeds; a failure there returns its
// error without marking the vault as unlocked.
VaultResult<SecretKey> unlock_with(const Connection& conn, std::string_view vault_uuid, VaultResult<SecretKey> key) {
  if (!key) return key;
  LET(count, rehydrate_vault(conn, vault_uuid, *key));
  (void)count;
  remember_key(vault_uuid, *key);
  return key;
}

// Runs a purge of plaintext rows, and removes what the deleted rows leave
// behind in the file: their words in the search indexes (merged in the same
// transaction, so that a failure leaves no purge without its merge behind),
// then the log's earlier versions of their pages.
template <class Purge>
VaultResult<void> purging(const Connection& conn, Purge&& purge) {
  LET(tx, Transaction::begin_immediate(conn));
  // Must be counted before the purge runs, since forget_deleted_words is given the count from
  // before the rows went.
  LET(before, calyra_core::db::count_indexed_rows(conn));
  TRY(purge());
  TRY(calyra_core::db::forget_deleted_words(conn, before));
  TRY(tx.commit());
  // Runs after the commit, outside the transaction. An error here is returned although the purge
  // itself is already permanent.
  TRY(calyra_core::db::truncate_log(conn));
  return {};
}

}  // namespace

VaultResult<CreatedVault> create_vault(const Connection& conn, std::string_view name, std::string_view password,
                                       const std::vector<std::string>& apps, const KdfParams& params) {
  CreatedVault out;
  out.key = crypto::generate_vault_key();
  const crypto::Bytes salt_pw = crypto::generate_salt();
  const crypto::Bytes salt_rc = crypto::generate_salt();
  out.recovery_code = crypto::generate_recovery_code();
  // The uuid has to exist before the key is wrapped: it goes into both wraps together with the
  // slot, and unwrap passes the same pair again to open them.
  out.uuid = calyra_core::new_uuid();

  LET(kek_pw, crypto::derive_kek(crypto::bytes_of(password), salt_pw, params));
  // Normalized just as in unwrap_with_recovery_code, so both derive the same key from the code.
  // The caller still gets the code as it was generated.
  const crypto::WipedString normalized = crypto::normalize_recovery_code(out.recovery_code);
  LET(kek_rc, crypto::derive_kek(crypto::bytes_of(normalized), salt_rc, params));
  LET(wrapped_pw, crypto::wrap_key(kek_pw, out.key, out.uuid, KeySlot::Password));
  LET(wrapped_rc, crypto::wrap_key(kek_rc, out.key, out.uuid, KeySlot::RecoveryCode));

  namespace b64 = calyra_core::base64;
  // The row and its create commit together: a row left without it (the
  // program killed in between) never reaches the server, and what is later
  // sealed into the vault would reach the other devices only as the deletes
  // of its plaintext rows.
  LET(tx, Transaction::begin_immediate(conn));
  LET(id, vault::insert(conn, out.uuid, name, crypto::kdf_params_to_json(params), b64::encode(salt_pw),
                        b64::encode(wrapped_pw), b64::encode(salt_rc), b64::encode(wrapped_rc), 300,
                        apps_json(apps)));
  out.id = id;
  // Read back so that the operation carries the row as stored, including values such as the
  // position, which is not passed to the insert above.
  LET(row, vault::get(conn, id));
  LET(value, create_value(row));
  TRY(calyra_core::sync::record_local_op(conn, "vault", out.uuid, "create", {}, value));
  TRY(tx.commit());
  // Only after the commit, so that no key is remembered for a vault whose row was rolled back.
  remember_key(out.uuid, out.key);
  return out;
}

VaultResult<CreatedVault> create_vault_default(const Connection& conn, std::string_view name,
                                               std::string_view password, const std::vector<std::string>& apps) {
  return create_vault(conn, name, password, apps, KdfParams::defaults());
}

VaultResult<SecretKey> unwrap_with_password(const Connection& conn, std::string_view vault_uuid,
                                            std::string_view password) {
  return unwrap(conn, vault_uuid, password, KeySlot::Password);
}

VaultResult<SecretKey> unwrap_with_recovery_code(const Connection& conn, std::string_view vault_uuid,
                                                 std::string_view recovery_code) {
  // The normalized code is a temporary that lives until unwrap has returned, so the view handed to
  // it stays valid for the whole call.
  return unwrap(conn, vault_uuid, crypto::normalize_recovery_code(recovery_code), KeySlot::RecoveryCode);
}

VaultResult<SecretKey> unlock_vault(const Connection& conn, std::string_view vault_uuid, std::string_view password) {
  return unlock_with(conn, vault_uuid, unwrap_with_password(conn, vault_uuid, password));
}

VaultResult<SecretKey> unlock_vault_with_recovery(const Connection& conn, std::string_view vault_uuid,
                                                  std::string_view recovery_code) {
  return unlock_with(conn, vault_uuid, unwrap_with_recovery_code(conn, vault_uuid, recovery_code));
}

// Replaces only the password's salt and wrap. The vault key stays the same, so nothing sealed
// under it has to be sealed again and the recovery code goes on working. The key is wrapped as
// given, without a check that it belongs to this vault: a caller must pass the one it unwrapped or
// created for it.
VaultResult<void> rewrap_password(const Connection& conn, std::string_view vault_uuid, const SecretKey& key,
                                  std::string_view new_password) {
  LET(v, vault::get_by_uuid(conn, vault_uuid));
  LET(params, crypto::kdf_params_from_json(v.kdf_params));
  const crypto::Bytes salt = crypto::generate_salt();
  LET(kek, crypto::derive_kek(crypto::bytes_of(new_password), salt, params));
  LET(wrapped, crypto::wrap_key(kek, key, vault_uuid, KeySlot::Password));
  const std::string salt_text = calyra_core::base64::encode(salt);
  const std::string wrapped_text = calyra_core::base64::encode(wrapped);
  // One timestamp serves both the row and the operation, so the local change and the one sent out
  // carry the same time.
  LET(ts, calyra_core::sync::next_op_timestamp(conn));
  TRY(vault::update_password_wrap(conn, v.id, salt_text, wrapped_text, ts));
  json::Writer value;
  value.begin_object().member("salt_pw", salt_text).member("wrapped_key_pw", wrapped_text).end_object();
  TRY(calyra_core::sync::record_local_op(conn, "vault", vault_uuid, "update", "rewrap", value.text(), ts));
  return {};
}

VaultResult<void> change_vault_password(const Connection& conn, std::string_view vault_uuid,
                                        std::string_view current_password, std::string_view new_password) {
  // Unwrapping is also the check of the current password: a wrong one returns here, before
  // anything is written.
  LET(key, unwrap_with_password(conn, vault_uuid, current_password));
  return rewrap_password(conn, vault_uuid, key, new_password);
}

VaultResult<void> change_vault_password_with_recovery(const Connection& conn, std::string_view vault_uuid,
                                                      std::string_view recovery_code, std::string_view new_password) {
  LET(key, unwrap_with_recovery_code(conn, vault_uuid, recovery_code));
  return rewrap_password(conn, vault_uuid, key, new_password);
}

// Fields that are not given are left out of the operation, so other devices change only what was
// set here. With just auto_relock_secs = 60 the value is {"auto_relock_secs":60}. An empty apps
// list is not the same as none: it is sent as [] and replaces the old list.
VaultResult<void> update_vault_settings(const Connection& conn, std::string_view vault_uuid,
                                        std::optional<std::string_view> name,
                                        std::optional<std::int64_t> auto_relock_secs,
                                        const std::optional<std::vector<std::string>>& apps) {
  LET(v, vault::get_by_uuid(conn, vault_uuid));
  std::optional<std::string> apps_text;
  if (apps) apps_text = apps_json(*apps);
  LET(ts, calyra_core::sync::next_op_timestamp(conn));
  TRY(vault::update_settings(conn, v.id, name, auto_relock_secs, apps_text, ts));
  json::Writer value;
  value.begin_object();
  if (apps_text) {
    LET(parsed, json::parse_value(*apps_text));
    value.key("apps").value(parsed);
  }
  if (auto_relock_secs) value.key("auto_relock_secs").integer(*auto_relock_secs);
  // Trimmed for the operation, so " Work " goes out as "Work".
  if (name) value.member("name", calyra_core::trim_ws(*name));
  value.end_object();
  TRY(calyra_core::sync::record_local_op(conn, "vault", vault_uuid, "update", "settings", value.text(), ts));
  return {};
}

// Collects the member uuids of every vault without a remembered key and purges them in one go. The
// query has no filter on deleted_at, so members with a tombstoned blob or a deleted vault are
// included. With no locked members the list is empty, but the purge and the cleanup after it still
// run.
VaultResult<void> purge_locked_members(const Connection& conn) {
  LET(blobs, conn.query_map("SELECT b.uuid, v.uuid FROM vault_blobs b JOIN vaults v ON v.id = b.vault_id", {},
                            [](const calyra_core::sql::Row& r) {
                              return std::pair{r.get<std::string>(0), r.get<std::string>(1)};
                            }));
  std::vector<std::string> locked;
  for (auto& [member, owner] : blobs) {
    if (!is_unlocked(owner)) locked.push_back(std::move(member));
  }
  return purging(conn, [&]() -> VaultResult<void> {
    TRY(calyra_sync_engine::vault::purge_entity_uuids(conn, locked));
    return {};
  });
}

VaultResult<void> relock_vault(const Connection& conn, std::string_view vault_uuid) {
  // Must come before the purge, which picks its rows by asking which vaults are unlocked. The key
  // stays removed even if the purge then fails.
  remove_key(vault_uuid);
  // With its key gone the vault is among the locked ones, so this purges
  // its members together with those that its rows held back.
  TRY(purge_locked_members(conn));
  return {};
}

VaultResult<void> relock_all(const Connection& conn) {
  LET(live, vault::list(conn));
  for (const vault::Vault& v : live) remove_key(v.uuid);
  // Does not go by uuids gathered from the blobs, as purge_locked_members does; the member rows
  // are purged without naming a vault.
  return purging(conn, [&]() -> VaultResult<void> {
    TRY(calyra_sync_engine::vault::purge_vault_member_rows(conn, std::nullopt));
    return {};
  });
}

VaultResult<void> delete_vault(const Connection& conn, std::string_view vault_uuid) {
  // Looked up first, so that an unknown uuid fails before a key is removed or a row purged.
  LET(v, vault::get_by_uuid(conn, vault_uuid));
  remove_key(vault_uuid);
  // Finished before the transaction below begins, because the purge opens one of its own and
  // SQLite does not nest them.
  TRY(purge_locked_members(conn));
  // The tombstones and the delete commit together: a vault deleted here
  // without it (the program killed in between) stays on every other device,
  // and is no longer listed here to be deleted again.
  LET(tx, Transaction::begin_immediate(conn));
  LET(ts, calyra_core::sync::next_op_timestamp(conn));
  TRY(vault::soft_delete(conn, v.id, ts));
  TRY(calyra_core::sync::record_local_op(conn, "vault", vault_uuid, "delete", {}, {}, ts));
  TRY(tx.commit());
  return {};
}

VaultResult<Connection> open_user_database(const std::string& path) {
  LET(conn, calyra_core::db::open(path));
  // Plaintext rows can still be in the file if the last run ended with a vault unlocked. They are
  // purged before the connection is handed out, and if that fails the caller gets the error and no
  // connection.
  TRY(relock_all(conn));
  return std::move(conn);
}

}  // namespace calyra_app_shared::vaults
