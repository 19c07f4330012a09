/*
 * Stores vaults and the encrypted blobs that belong to them. Nothing is encrypted or decrypted
 * here: salts, wrapped keys and ciphertext are saved and returned as given. Full records are read
 * through a strict row reader that turns an unexpected storage class into an error, and small
 * helpers then fold the query's result and the row's result into one. Deleting keeps the rows as
 * tombstones, which the list functions leave out but the lookups of a full record by id or uuid
 * still return.
 */
#include "calyra_core/models/vault.h"

#include <fmt/format.h>

#include "calyra_core/text.h"
#include "models/model_support.h"

namespace calyra_core::models::vault {
namespace {

// Ends in a space because `select` joins the two pieces directly. The row readers look columns up
// by name, so the order is free, but each name they ask for has to be listed.
constexpr std::string_view kVaultColumns =
    "SELECT id, uuid, name, kdf_params, salt_pw, wrapped_key_pw, salt_rc, wrapped_key_rc, auto_relock_secs, apps, "
    "position, created_at, updated_at, deleted_at FROM vaults ";
constexpr std::string_view kBlobColumns =
    "SELECT id, uuid, vault_id, ciphertext, created_at, updated_at, deleted_at FROM vault_blobs ";

std::string select(std::string_view columns, std::string_view rest) { return std::string(columns).append(rest); }

const char* kind_name(const sql::Value& v) {
  // Indexed by the alternative the value holds, so the names have to stay in the order of the
  // alternatives of sql::Value.
  static constexpr const char* kNames[] = {"Null", "Integer", "Real", "Text", "Blob"};
  return kNames[v.index()];
}

// Reads columns by name, insisting on their storage class, so that a row a
// peer or a bug left malformed fails the query instead of reading as 0 or "".
class StrictRow {
 public:
  explicit StrictRow(const sql::Row& r) : r_(r) {}

  template <class T>
  void read(T& out, std::string_view name) {
    // The first error sticks and later reads do nothing. That lets from_row list its columns
    // without a test after each one and leave the reporting to done().
    if (error_) return;
    const int index = r_.index_of(name);
    sql::Value v = r_.value(index);
    // Matches only the exact alternative, with no conversion. Text in the position column of a
    // vault gives "Invalid column type Text at index: 10, name: position".
    if (auto* p = std::get_if<T>(&v)) {
      out = std::move(*p);
    } else {
      error_ = CoreError::sqlite(SQLITE_MISMATCH, fmt::format("Invalid column type {} at index: {}, name: {}",
                                                              kind_name(v), index, name));
    }
  }
  // Chosen over the template for optional text, being the more specific overload. NULL leaves
  // `out` as it was, which is empty in a new record; anything else has to be text, or the nested
  // read records the error.
  void read(std::optional<std::string>& out, std::string_view name) {
    if (error_ || r_.is_null(r_.index_of(name))) return;
    std::string text;
    read(text, name);
    out = std::move(text);
  }

  // The only way the error gets out: a record filled in after a failed read is dropped here, so
  // from_row has to end with this call.
  template <class T>
  CoreResult<T> done(T record) {
    if (error_) return fail(*error_);
    return record;
  }

 private:
  // A reference, so the reader must not outlive the row it was made for.
  const sql::Row& r_;
  std::optional<CoreError> error_;
};

// Mapped rows, or the first row that failed to map.
template <class T>
CoreResult<std::vector<T>> all_or_first_error(CoreResult<std::vector<CoreResult<T>>> rows) {
  // The outer result is the query's, the inner ones belong to the rows. One malformed row fails
  // the whole list instead of silently shortening it, and no rows give an empty vector.
  if (!rows) return fail(rows.error());
  std::vector<T> out;
  out.reserve(rows->size());
  for (auto& r : *rows) {
    if (!r) return fail(r.error());
    out.push_back(std::move(*r));
  }
  return out;
}

template <class T>
CoreResult<T> one(CoreResult<CoreResult<T>> row) {
  // The same two layers for a single row: a failed query is reported first, then the mapping
  // result is passed on as it is.
  if (!row) return fail(row.error());
  return std::move(*row);
}

}  // namespace

CoreResult<Vault> Vault::from_row(const sql::Row& r) {
  Vault v;
  StrictRow s(r);
  s.read(v.id, "id");
  s.read(v.uuid, "uuid");
  s.read(v.name, "name");
  s.read(v.kdf_params, "kdf_params");
  s.read(v.salt_pw, "salt_pw");
  s.read(v.wrapped_key_pw, "wrapped_key_pw");
  s.read(v.salt_rc, "salt_rc");
  s.read(v.wrapped_key_rc, "wrapped_key_rc");
  s.read(v.auto_relock_secs, "auto_relock_secs");
  s.read(v.apps, "apps");
  s.read(v.position, "position");
  s.read(v.created_at, "created_at");
  s.read(v.updated_at, "updated_at");
  s.read(v.deleted_at, "deleted_at");
  return s.done(std::move(v));
}

CoreResult<VaultBlob> VaultBlob::from_row(const sql::Row& r) {
  VaultBlob b;
  StrictRow s(r);
  s.read(b.id, "id");
  s.read(b.uuid, "uuid");
  s.read(b.vault_id, "vault_id");
  s.read(b.ciphertext, "ciphertext");
  s.read(b.created_at, "created_at");
  s.read(b.updated_at, "updated_at");
  s.read(b.deleted_at, "deleted_at");
  return s.done(std::move(b));
}

CoreResult<std::vector<Vault>> list(const sql::Connection& conn) {
  // Ordering by uuid after position gives vaults with equal positions a fixed order.
  return all_or_first_error(conn.query_map(
      select(kVaultColumns, "WHERE deleted_at IS NULL ORDER BY position ASC, uuid ASC"), {}, Vault::from_row));
}

CoreResult<Vault> get(const sql::Connection& conn, std::int64_t id) {
  return one(conn.query_one(select(kVaultColumns, "WHERE id = ?1"), {id}, Vault::from_row));
}

CoreResult<Vault> get_by_uuid(const sql::Connection& conn, std::string_view uuid) {
  return one(conn.query_one(select(kVaultColumns, "WHERE uuid = ?1"), {uuid}, Vault::from_row));
}

CoreResult<std::int64_t> insert(const sql::Connection& conn, std::string_view uuid, std::string_view name,
                                std::string_view kdf_params, std::string_view salt_pw,
                                std::string_view wrapped_key_pw, std::string_view salt_rc,
                                std::string_view wrapped_key_rc, std::int64_t auto_relock_secs,
                                std::string_view apps) {
  // Tombstoned vaults do not count: the first live vault gets 1000.
  auto position =
      conn.query_row<std::int64_t>("SELECT COALESCE(MAX(position), 0) + 1000 FROM vaults WHERE deleted_at IS NULL");
  if (!position) return fail(position.error());
  // Qualified because the function being defined is itself called insert and would hide the
  // helper. Only the name is trimmed; the key material goes in unchanged.
  return detail::insert(conn,
                        "INSERT INTO vaults (uuid, name, kdf_params, salt_pw, wrapped_key_pw, salt_rc, "
                        "wrapped_key_rc, auto_relock_secs, apps, position) "
                        "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10)",
                        {uuid, trim_ws(name), kdf_params, salt_pw, wrapped_key_pw, salt_rc, wrapped_key_rc,
                         auto_relock_secs, apps, *position});
}

CoreResult<void> update_password_wrap(const sql::Connection& conn, std::int64_t id, std::string_view salt_pw,
                                      std::string_view wrapped_key_pw, std::string_view ts) {
  // Salt and wrapped key change in one statement, so the row never pairs a new salt with an old
  // key. salt_rc and wrapped_key_rc keep their values, and no blob is touched.
  return detail::write(conn,
                       "UPDATE vaults SET salt_pw = ?1, wrapped_key_pw = ?2, updated_at = ?4 "
                       "WHERE id = ?3",
                       {salt_pw, wrapped_key_pw, id, ts});
}

CoreResult<void> update_settings(const sql::Connection& conn, std::int64_t id, std::optional<std::string_view> name,
                                 std::optional<std::int64_t> auto_relock_secs, std::optional<std::string_view> apps,
                                     std::string_view ts) {
  // Stays empty when no name is given. It is then bound as NULL, and COALESCE keeps the stored
  // value: passing only auto_relock_secs = 300 leaves name and apps alone. updated_at is written
  // in either case.
  std::optional<std::string> trimmed;
  if (name) trimmed = trim_ws(*name);
  return detail::write(conn,
                       "UPDATE vaults SET name = COALESCE(?1, name), auto_relock_secs = COALESCE(?2, "
                       "auto_relock_secs), apps = COALESCE(?3, apps), updated_at = ?5 WHERE id = ?4",
                       {trimmed, auto_relock_secs, apps, id, ts});
}

CoreResult<void> soft_delete(const sql::Connection& conn, std::int64_t id, std::string_view ts) {
  // Both statements share one parameter list, so ?1 is the vault and ?2 the time in each. Blobs
  // deleted earlier keep their first deletion time, and the live ones lose their ciphertext along
  // with the vault.
  return detail::write_all(conn,
                           {"UPDATE vault_blobs SET deleted_at = ?2, updated_at = ?2, "
                            "ciphertext = X'' WHERE deleted_at IS NULL AND vault_id = ?1",
                            "UPDATE vaults SET deleted_at = ?2, updated_at = ?2 "
                            "WHERE deleted_at IS NULL AND id = ?1"},
                           {id, ts});
}

CoreResult<std::optional<std::int64_t>> vault_id_of_blob(const sql::Connection& conn, std::string_view uuid) {
  // The vault hook's first question about every operation recorded: compiled once.
  auto stmt = conn.prepare_cached("SELECT vault_id FROM vault_blobs WHERE uuid = ?1 AND deleted_at IS NULL");
  if (!stmt) return fail(stmt.error());
  if (auto bound = (*stmt)->bind({uuid}); !bound) return fail(bound.error());
  auto more = (*stmt)->step();
  if (!more) return fail(more.error());
  // An unknown uuid and a deleted blob both give an empty optional, which is not an error.
  if (!*more) return std::optional<std::int64_t>();
  return std::optional<std::int64_t>((*stmt)->row().get<std::int64_t>(0));
}

CoreResult<std::vector<VaultBlob>> list_blobs(const sql::Connection& conn, std::int64_t vault_id) {
  return all_or_first_error(conn.query_map(
      select(kBlobColumns, "WHERE vault_id = ?1 AND deleted_at IS NULL ORDER BY uuid ASC"), {vault_id},
      VaultBlob::from_row));
}

// Selects the uuids alone, so the ciphertext of a large vault is not loaded just to name its
// blobs.
CoreResult<std::vector<std::string>> blob_uuids(const sql::Connection& conn, std::int64_t vault_id) {
  return conn.query_map("SELECT uuid FROM vault_blobs WHERE vault_id = ?1 AND deleted_at IS NULL ORDER BY uuid ASC",
                        {vault_id}, [](const sql::Row& r) { return r.get<std::string>(0); });
}

CoreResult<VaultBlob> get_blob_by_uuid(const sql::Connection& conn, std::string_view uuid) {
  return one(conn.query_one(select(kBlobColumns, "WHERE uuid = ?1"), {uuid}, VaultBlob::from_row));
}

CoreResult<void> upsert_blob(const sql::Connection& conn, std::string_view uuid, std::int64_t vault_id,
                             std::span<const std::uint8_t> ciphertext, std::string_view ts) {
  // A uuid already present is overwritten: the blob moves to the given vault, takes the new
  // ciphertext and comes back to life if it was deleted, while id and created_at stay. `ts` is
  // used only on this path; a new row does not take its updated_at from it.
  return detail::write(conn,
                       "INSERT INTO vault_blobs (uuid, vault_id, ciphertext) VALUES (?1, ?2, ?3) "
                       "ON CONFLICT(uuid) DO UPDATE SET vault_id = excluded.vault_id, ciphertext = "
                       "excluded.ciphertext, deleted_at = NULL, updated_at = ?4",
                       {uuid, vault_id, ciphertext, ts});
}

CoreResult<void> tombstone_blob(const sql::Connection& conn, std::string_view uuid, std::string_view ts) {
  // Overwrites the ciphertext while keeping the row and its uuid. A blob already deleted does not
  // match, so its first deletion time stands.
  return detail::write(conn,
                       "UPDATE vault_blobs SET deleted_at = ?2, updated_at = ?2, "
                       "ciphertext = X'' WHERE uuid = ?1 AND deleted_at IS NULL",
                       {uuid, ts});
}

}  // namespace calyra_core::models::vault
