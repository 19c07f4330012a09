/*
 * Applies synced creates, updates and deletes of vaults and their encrypted blobs to the vaults
 * and vault_blobs tables. An operation enters through apply_vault or apply_vault_blob, which hand
 * apply_op the three handlers for that entity; creates and most updates read their JSON through
 * read_value, driven by a table of keys. Malformed values come back as errors, while well-formed
 * operations that no longer fit the stored rows end quietly without a write. A blob's row needs
 * its vault's id, so the vault's create has to be applied before the creates of its blobs. Deletes
 * leave rows behind as tombstones, and for blobs the tombstone's time decides whether a later
 * create brings the row back.
 */
#include "calyra_sync_engine/appliers/vault.h"

#include <array>
#include <functional>
#include <vector>

#include "calyra_core/base64.h"
#include "calyra_core/json/reader.h"
#include "calyra_core/json/writer.h"
#include "calyra_vault_crypto/kdf_params_json.h"
#include "try.h"

namespace calyra_sync_engine::vault {
namespace {

namespace json = calyra_core::json;
using calyra_core::parse::parse_obj;

// ---- the value forms

// What a vault or blob value may carry; a key that is absent stays empty.
struct VaultValue {
  // The salts and wrapped keys stay base64 text here and in the table; kdf_params and apps hold
  // compact JSON text.
  std::optional<std::string> name, kdf_params, salt_pw, wrapped_key_pw, salt_rc, wrapped_key_rc, apps;
  std::optional<std::int64_t> auto_relock_secs, position;
  // The ciphertext is still base64 at this point; decode_ciphertext turns it into the bytes that
  // are stored.
  std::optional<std::string> vault_uuid, ciphertext;
};

// Text and Base64 are read alike as strings; Base64 adds a trial decode once the whole object has
// been read.
enum class Kind { Text, Integer, Base64, Kdf, Apps };

// Each row sets exactly one member pointer, and it must fit the kind: Integer is written through
// integer, every other kind through text. read_value dereferences the pointer by kind without
// checking it, so a mismatched row would go through a null member pointer.
struct Key {
  std::string_view name;
  Kind kind;
  std::optional<std::string> VaultValue::*text = nullptr;
  std::optional<std::int64_t> VaultValue::*integer = nullptr;
};

using enum Kind;

constexpr auto kCreateKeys = std::to_array<Key>({
    {"name", Text, &VaultValue::name},
    {"kdf_params", Kdf, &VaultValue::kdf_params},
    {"salt_pw", Base64, &VaultValue::salt_pw},
    {"wrapped_key_pw", Base64, &VaultValue::wrapped_key_pw},
    {"salt_rc", Base64, &VaultValue::salt_rc},
    {"wrapped_key_rc", Base64, &VaultValue::wrapped_key_rc},
    {"auto_relock_secs", Integer, nullptr, &VaultValue::auto_relock_secs},
    {"apps", Apps, &VaultValue::apps},
    {"position", Integer, nullptr, &VaultValue::position},
});
// The only two columns a rewrap may change; set_rewrap needs both.
constexpr auto kRewrapKeys = std::to_array<Key>({
    {"salt_pw", Base64, &VaultValue::salt_pw},
    {"wrapped_key_pw", Base64, &VaultValue::wrapped_key_pw},
});
constexpr auto kSettingsKeys = std::to_array<Key>({
    {"name", Text, &VaultValue::name},
    {"auto_relock_secs", Integer, nullptr, &VaultValue::auto_relock_secs},
    {"apps", Apps, &VaultValue::apps},
});
// The ciphertext is listed as Text, so read_value does not check its base64. The callers decode it
// anyway to get the bytes, and a bad encoding surfaces there.
constexpr auto kBlobKeys = std::to_array<Key>({
    {"vault_uuid", Text, &VaultValue::vault_uuid},
    {"ciphertext", Text, &VaultValue::ciphertext},
});

// The compact text of an array of module ids.
json::Result<std::string> read_apps(json::Reader& in) {
  // Reading the list and writing it again drops the sender's spacing, so [ "a", "b" ] is stored as
  // ["a","b"]. An element that is not a string fails the read.
  std::vector<std::string> apps;
  if (auto r = json::assign_list(apps, in, &json::Reader::read_string); !r) return calyra::unexpected(r.error());
  json::Writer w;
  w.begin_array();
  for (const std::string& app : apps) w.string(app);
  w.end_array();
  return w.take();
}

// Parameters no key derivation would take can never open the vault: the
// reader's text or the derivation's.
std::optional<std::string> kdf_fault(const std::string& text) {
  auto params = calyra_vault_crypto::kdf_params_from_json(text);
  if (!params) return params.error().display();
  if (auto ok = calyra_vault_crypto::check_kdf_params(*params); !ok) return ok.error().display();
  return std::nullopt;
}

// The decoded bytes are dropped; only whether the text decodes matters, since the columns keep the
// text itself.
std::optional<std::string> base64_fault(const std::string& text) {
  auto bytes = calyra_core::base64::decode(text);
  if (!bytes) return bytes.error().message();
  return std::nullopt;
}

// Gives "vault name: why", or "vault: why" when the key is empty because the read failed before
// reaching one.
EngineError refused(std::string_view entity, std::string_view key, std::string_view why) {
  std::string text(entity);
  if (!key.empty()) text.append(" ").append(key);
  return EngineError::invalid_argument(text.append(": ").append(why));
}

// Reads the keys of `value` strictly by their kind. A value that is not a
// JSON object has no keys; one that is not JSON is the reader's error.
EngineResult<VaultValue> read_value(std::string_view entity, OptText value, std::span<const Key> keys) {
  // The first parse only settles the shape of the value; the strict read below goes over the text
  // again. Null and non-object values return with all fields empty, and the callers decide whether
  // that means defaults or no write.
  LET(parsed, parse_obj(value));
  VaultValue out;
  if (!value || !parsed.is_object()) return out;

  // Built in the order of keys, because the index the reader passes back is used to pick keys[i].
  std::vector<json::Field> fields;
  for (const Key& k : keys) fields.push_back({k.name, json::Need::Optional});
  std::string_view failed_key;
  auto read = json::parse(*value, [&](json::Reader& in) {
    return in.read_struct({"vault value", fields}, [&](std::size_t i, json::Reader& r) -> json::Result<void> {
      const Key& k = keys[i];
      // Set before the key is read, so an error names the last key begun.
      failed_key = k.name;
      switch (k.kind) {
        case Integer:
          return json::assign(out.*k.integer, r.read_i64());
        case Text:
        case Base64:
          return json::assign(out.*k.text, r.read_string());
        case Kdf: {
          // Any JSON value is accepted here and kept as compact text; kdf_fault judges its content
          // after the read.
          auto v = r.read_value();
          if (!v) return calyra::unexpected(v.error());
          out.*k.text = json::to_compact(*v);
          return {};
        }
        case Apps:
          return json::assign(out.*k.text, read_apps(r));
      }
      return {};
    });
  });
  if (!read) return engine_fail(refused(entity, failed_key, read.error().display()));

  // The content checks run in table order, so if both salt_pw and salt_rc are bad, salt_pw is
  // reported wherever it stands in the JSON. Integers and absent keys have nothing to check.
  for (const Key& k : keys) {
    if (!k.text || !(out.*k.text)) continue;
    const std::string& text = *(out.*k.text);
    if (k.kind == Kdf) {
      if (auto why = kdf_fault(text)) return engine_fail(refused(entity, k.name, *why));
    } else if (k.kind == Base64) {
      if (auto why = base64_fault(text)) return engine_fail(refused(entity, std::string(k.name) + " base64", *why));
    }
  }
  return out;
}

// The bytes of a blob's base64 ciphertext.
EngineResult<calyra_core::sql::Blob> decode_ciphertext(const std::string& text) {
  auto bytes = calyra_core::base64::decode(text);
  if (!bytes) return engine_fail(EngineError::invalid_argument("vault_blob base64: " + bytes.error().message()));
  return std::move(*bytes);
}

SqlValue text_or_null(const std::optional<std::string>& v) { return v ? SqlValue(*v) : SqlValue(); }

// ---- vaults

EngineResult<void> create_vault(SqlConn& conn, std::string_view uuid, OptText value, std::string_view ts) {
  // The value is read before the lookup, so a malformed create is an error even when the vault
  // already exists.
  LET(v, read_value("vault", value, kCreateKeys));
  LET(found, calyra_core::util::exists(conn, "SELECT 1 FROM vaults WHERE uuid = ?1", uuid));
  // The lookup does not filter on deleted_at, so a deleted vault counts as existing: unlike a
  // blob, a vault is never revived by a create.
  if (found) return {};
  // Absent keys get defaults here: a value of {"name":"A"} stores 300 for auto_relock_secs, [] for
  // apps, {} for kdf_params and 0 for position.
  return run(conn,
             "INSERT INTO vaults (uuid, name, kdf_params, salt_pw, wrapped_key_pw, salt_rc, wrapped_key_rc, "
             "auto_relock_secs, apps, position, updated_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11)",
             {uuid, v.name.value_or(""), v.kdf_params.value_or("{}"), v.salt_pw.value_or(""),
              v.wrapped_key_pw.value_or(""), v.salt_rc.value_or(""), v.wrapped_key_rc.value_or(""),
              v.auto_relock_secs.value_or(300), v.apps.value_or("[]"), v.position.value_or(0), ts});
}

// The salt and the key wrapped under it only work as a pair, so a value lacking either one changes
// nothing, updated_at included. Writing one beside the old other would leave a wrapped key that
// its salt does not fit.
EngineResult<void> set_rewrap(SqlConn& conn, const FieldUpdate& u) {
  LET(v, read_value("vault", u.value, kRewrapKeys));
  if (!v.salt_pw || !v.wrapped_key_pw) return {};
  return run(conn, "UPDATE vaults SET salt_pw = ?1, wrapped_key_pw = ?2, updated_at = ?3 WHERE uuid = ?4",
             {*v.salt_pw, *v.wrapped_key_pw, u.ts, u.uuid});
}

// An absent key is bound as NULL and COALESCE keeps the column, so {"name":"A"} changes the name
// and updated_at and leaves auto_relock_secs and apps as they were.
EngineResult<void> set_settings(SqlConn& conn, const FieldUpdate& u) {
  LET(v, read_value("vault", u.value, kSettingsKeys));
  return run(conn,
             "UPDATE vaults SET name = COALESCE(?1, name), auto_relock_secs = COALESCE(?2, auto_relock_secs), "
             "apps = COALESCE(?3, apps), updated_at = ?4 WHERE uuid = ?5",
             {text_or_null(v.name), or_null(v.auto_relock_secs), text_or_null(v.apps), u.ts, u.uuid});
}

EngineResult<void> set_position(SqlConn& conn, const FieldUpdate& u) {
  return set_i64(conn, "UPDATE vaults SET position = ?1, updated_at = ?2 WHERE uuid = ?3", u);
}

// The fields a vault update can name. kdf_params, salt_rc and wrapped_key_rc have no arm; only the
// insert in create_vault writes them.
constexpr auto kVaultArms = std::to_array<FieldArm>({
    {"rewrap", set_rewrap},
    {"settings", set_settings},
    {"position", set_position},
});

// None of the arms touches deleted_at, so an update cannot bring a deleted vault back. Each arm
// stores the operation's time in updated_at, the column this query reads for the next update.
EngineResult<void> update_vault(SqlConn& conn, std::string_view uuid, OptText field, OptText value,
                                std::string_view ts) {
  return apply_update(conn, "SELECT updated_at FROM vaults WHERE uuid = ?1", Gate::Standard, "vault", kVaultArms,
                      uuid, field, value, ts);
}

// Both statements share the parameters, ?1 the time and ?2 the vault's uuid. The blobs lose their
// ciphertext but keep their rows, which create_blob needs to compare times. Rows already deleted
// keep their first deletion time.
EngineResult<void> delete_vault(SqlConn& conn, std::string_view uuid, std::string_view ts) {
  return run_all(conn,
                 {"UPDATE vault_blobs SET deleted_at = ?1, updated_at = ?1, ciphertext = X'' WHERE deleted_at IS NULL "
                  "AND vault_id IN (SELECT id FROM vaults WHERE uuid = ?2)",
                  "UPDATE vaults SET deleted_at = ?1, updated_at = ?1 WHERE uuid = ?2 AND deleted_at IS NULL"},
                 {ts, uuid});
}

// ---- blobs

// A create of a uuid whose blob is tombstoned revives it when the create is
// newer than the tombstone: the sealer sealed the member again after the
// delete, and every other device must follow it.
EngineResult<void> create_blob(SqlConn& conn, std::string_view uuid, OptText value, std::string_view ts) {
  LET(v, read_value("vault_blob", value, kBlobKeys));
  if (!v.ciphertext) return {};
  // Decoded before the vault is looked up, so bad base64 is an error even if the vault is gone.
  LET(bytes, decode_ciphertext(*v.ciphertext));
  if (!v.vault_uuid) return {};
  LET(vault_id, calyra_core::util::query_id(conn, "SELECT id FROM vaults WHERE uuid = ?1 AND deleted_at IS NULL",
                                            *v.vault_uuid));
  // A vault that is unknown or deleted takes no blobs; the create is dropped without an error.
  if (!vault_id) return {};
  // Finds live and tombstoned rows alike, which leaves three cases: no row is inserted, a live row
  // is left alone, and a tombstone is weighed against the create's time.
  LET(existing, conn.query_opt("SELECT deleted_at FROM vault_blobs WHERE uuid = ?1", {uuid}));
  if (!existing) {
    return run(conn, "INSERT INTO vault_blobs (uuid, vault_id, ciphertext, updated_at) VALUES (?1, ?2, ?3, ?4)",
               {uuid, *vault_id, SqlValue(std::move(bytes)), ts});
  }
  const std::string* tombstone = existing->empty() ? nullptr : (*existing)[0].text();
  // With a tombstone at 10:00, a create from 10:05 goes on to revive the blob and one from 09:55
  // is dropped.
  if (!tombstone || !calyra_core::util::older_than(*tombstone, ts)) return {};
  // The vault is written again too, so a member deleted from one vault can come back under the
  // same uuid in another. The delete emptied the ciphertext, so it has to come from this create.
  return run(conn,
             "UPDATE vault_blobs SET vault_id = ?1, ciphertext = ?2, deleted_at = NULL, updated_at = ?3 "
             "WHERE uuid = ?4 AND deleted_at IS NOT NULL",
             {*vault_id, SqlValue(std::move(bytes)), ts, uuid});
}

EngineResult<bool> blob_in_vault(SqlConn& conn, std::string_view uuid, const std::string& vault_uuid) {
  LET(row, conn.query_opt("SELECT 1 FROM vault_blobs b JOIN vaults v ON v.id = b.vault_id WHERE b.uuid = ?1 AND "
                          "v.uuid = ?2",
                          {uuid, vault_uuid}));
  return row.has_value();
}

// The new ciphertext of a "content" update: a bare base64 string, or the
// blob object. An update never moves a blob; one sealed for another vault
// than the blob's was made before the member moved across, never opens in
// this vault, and would leave it unable to unlock, so it is not taken.
EngineResult<std::optional<calyra_core::sql::Blob>> content_of(SqlConn& conn, std::string_view uuid, OptText value) {
  LET(parsed, parse_obj(value));
  // A bare string names no vault, so there is nothing to compare and it is taken once it decodes.
  // The same holds for an object without vault_uuid.
  if (parsed.is_string()) return decode_ciphertext(parsed.get<std::string>());
  if (!parsed.is_object()) return std::optional<calyra_core::sql::Blob>();
  LET(v, read_value("vault_blob", value, kBlobKeys));
  if (!v.ciphertext) return std::optional<calyra_core::sql::Blob>();
  LET(bytes, decode_ciphertext(*v.ciphertext));
  if (v.vault_uuid) {
    LET(same_vault, blob_in_vault(conn, uuid, *v.vault_uuid));
    if (!same_vault) return std::optional<calyra_core::sql::Blob>();
  }
  return std::optional<calyra_core::sql::Blob>(std::move(bytes));
}

EngineResult<void> update_blob(SqlConn& conn, std::string_view uuid, OptText field, OptText value,
                               std::string_view ts) {
  LET(passes, calyra_core::util::lww_passes(
                  conn, "SELECT updated_at FROM vault_blobs WHERE uuid = ?1 AND deleted_at IS NULL", uuid, ts));
  // The time check comes first, so an update that loses it ends quietly even if its field is
  // missing; only one that passes can fail for that.
  if (!passes) return {};
  if (!field) return engine_fail(update_requires_field());
  if (*field != "content" || !value) return {};
  LET(bytes, content_of(conn, uuid, value));
  // Nothing to take, so updated_at must stay as well: moving it would let a refused update beat a
  // valid one with an earlier time that arrives later.
  if (!bytes) return {};
  return run(conn, "UPDATE vault_blobs SET ciphertext = ?1, updated_at = ?2 WHERE uuid = ?3",
             {SqlValue(std::move(*bytes)), ts, uuid});
}

// The row stays as a tombstone without ciphertext. The deleted_at condition keeps a repeated
// delete from moving the time that create_blob compares with.
EngineResult<void> delete_blob(SqlConn& conn, std::string_view uuid, std::string_view ts) {
  return run(conn,
             "UPDATE vault_blobs SET deleted_at = ?1, updated_at = ?1, ciphertext = X'' WHERE uuid = ?2 "
             "AND deleted_at IS NULL",
             {ts, uuid});
}

}  // namespace

EngineResult<void> apply_vault(SqlConn& conn, std::string_view uuid, std::string_view op, OptText field,
                               OptText value, std::string_view ts) {
  return apply_op(conn, "vault", {create_vault, update_vault, delete_vault}, uuid, op, field, value, ts);
}

EngineResult<void> apply_vault_blob(SqlConn& conn, std::string_view uuid, std::string_view op, OptText field,
                                    OptText value, std::string_view ts) {
  return apply_op(conn, "vault_blob", {create_blob, update_blob, delete_blob}, uuid, op, field, value, ts);
}

}  // namespace calyra_sync_engine::vault
