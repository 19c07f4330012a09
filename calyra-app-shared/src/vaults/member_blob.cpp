/*
 * Packs one vault member into an encrypted blob and unpacks it again, and stores a member's
 * current state as its blob in a vault. Sealing wraps the member's data, type and update time in a
 * JSON object and encrypts that text under the vault's key, with the vault and entity uuids passed
 * along; opening passes the same uuids. seal_member snapshots the entity, seals it, writes the
 * blob row and records the sync operations that carry the ciphertext.
 */
#include "calyra_app_shared/vaults/member_blob.h"

#include "calyra_core/base64.h"
#include "calyra_core/json/reader.h"
#include "calyra_core/json/writer.h"
#include "calyra_core/sync/oplog.h"
#include "calyra_core/try.h"
#include "calyra_sync_engine/vault/snapshot.h"
#include "calyra_vault_crypto/blob.h"

namespace calyra_app_shared::vaults {

namespace json = calyra_core::json;
namespace vault = calyra_core::models::vault;
using calyra_core::parse::Json;

VaultResult<Bytes> seal_member_blob(const SecretKey& key, std::string_view vault_uuid, std::string_view entity_uuid,
                                    std::string_view entity_type, std::string_view updated_at, const Json& data) {
  json::Writer w;
  w.begin_object();
  w.key("data").value(data);
  w.member("entity_type", entity_type);
  w.member("updated_at", updated_at);
  w.end_object();
  const std::string& text = w.text();
  LET(sealed, calyra_vault_crypto::encrypt_blob(key, vault_uuid, entity_uuid, calyra_vault_crypto::bytes_of(text)));
  return std::move(sealed);
}

VaultResult<OpenedMember> open_member_blob(const SecretKey& key, std::string_view vault_uuid,
                                           std::string_view entity_uuid, std::span<const std::uint8_t> sealed) {
  auto plain = calyra_vault_crypto::decrypt_blob(key, vault_uuid, entity_uuid, sealed);
  // Every decryption error becomes WrongSecret here; its own cause is dropped.
  if (!plain) return calyra::unexpected(VaultError(WrongSecret{}));
  const std::string_view text(reinterpret_cast<const char*>(plain->data()), plain->size());
  LET(value, json::parse_value(text));
  // The uuid comes from the caller, since the plaintext does not hold it. The other fields keep
  // these defaults when their key is missing or a text field is not a string, and JSON that is not
  // an object returns them all without an error.
  OpenedMember out{"", std::string(entity_uuid), "1970-01-01 00:00:00", "null"};
  if (!value.is_object()) return out;
  if (auto it = value.find("entity_type"); it != value.end() && it->is_string()) out.entity_type = *it;
  if (auto it = value.find("updated_at"); it != value.end() && it->is_string()) out.updated_at = *it;
  if (auto it = value.find("data"); it != value.end()) out.data = json::to_compact(*it);
  return out;
}

namespace {

calyra_core::CoreError engine_error(const calyra_core::EngineError& e) {
  return calyra_core::CoreError::from_engine_error(e);
}

}  // namespace

VaultResult<void> seal_member(const calyra_core::sql::Connection& conn, const vault::Vault& v, const SecretKey& key,
                              std::string_view entity_type, std::string_view entity_uuid) {
  calyra_core::SqlConnAdapter adapter(conn);
  auto snapshot = calyra_sync_engine::vault::snapshot_entity_json(adapter, entity_type, entity_uuid);
  if (!snapshot) return calyra::unexpected(VaultError(engine_error(snapshot.error())));
  // No snapshot means nothing to seal: success, with no blob or operation written.
  if (!*snapshot) return {};

  // Decided before anything is written.
  LET(existing, calyra_core::none_if_no_rows(vault::get_blob_by_uuid(conn, entity_uuid)));
  // With v.id 5, a live blob in vault 5 gives an update, a live one in vault 3 moves (a delete,
  // then a create), and a missing or tombstoned one gives a create.
  const bool live = existing && !existing->deleted_at;
  const bool moves = live && existing->vault_id != v.id;

  LET(sealed, seal_member_blob(key, v.uuid, entity_uuid, entity_type, (*snapshot)->updated_at, (*snapshot)->data));
  json::Writer value;
  // Raw bytes do not fit in JSON text, hence the base64. The operation names the vault by uuid,
  // while the blob row takes the database id.
  value.begin_object().member("ciphertext", calyra_core::base64::encode(sealed)).member("vault_uuid", v.uuid);
  value.end_object();
  if (moves) TRY(calyra_core::sync::record_local_op(conn, "vault_blob", entity_uuid, "delete", {}, {}));
  // The blob's new content carries the time of the operation that sends it.
  LET(ts, calyra_core::sync::next_op_timestamp(conn));
  TRY(vault::upsert_blob(conn, entity_uuid, v.id, sealed, ts));
  if (live && !moves) {
    TRY(calyra_core::sync::record_local_op(conn, "vault_blob", entity_uuid, "update", "content", value.text(), ts));
  } else {
    TRY(calyra_core::sync::record_local_op(conn, "vault_blob", entity_uuid, "create", {}, value.text(), ts));
  }
  return {};
}

}  // namespace calyra_app_shared::vaults
