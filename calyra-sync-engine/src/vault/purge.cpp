#include "calyra_sync_engine/vault/purge.h"

#include <array>
#include <vector>

#include "appliers/try.h"
#include "calyra_core/json/writer.h"

namespace calyra_sync_engine::vault {
namespace {

// A column that refers to a row of another table (or of its own), among
// the tables a purge visits.
struct Reference {
  std::string_view table;
  std::string_view column;
  std::string_view parent;
};

constexpr auto kReferences = std::to_array<Reference>({
    {"tasks", "parent_id", "tasks"},
    {"tasks", "section_id", "sections"},
    {"tasks", "list_id", "lists"},
    {"sections", "list_id", "lists"},
    {"lists", "parent_id", "lists"},
    {"saved_pages", "reading_list_id", "reading_lists"},
    {"events", "calendar_id", "calendars"},
    {"project_links", "pred_id", "project_items"},
    {"project_links", "succ_id", "project_items"},
    {"project_items", "parent_id", "project_items"},
    {"project_items", "project_id", "projects"},
    {"note_page_tags", "page_id", "note_pages"},
    {"note_attachments", "page_id", "note_pages"},
    {"note_blocks", "page_id", "note_pages"},
    {"note_pages", "parent_id", "note_pages"},
    {"note_db_tables", "page_id", "note_pages"},
    {"note_db_views", "page_id", "note_pages"},
    {"note_db_fields", "table_id", "note_db_tables"},
    {"note_db_rows", "table_id", "note_db_tables"},
});

// The tables a purge visits, each container's rows after the rows under it:
// the note database's four, whose rows reach the purge's set only as the
// deleted rows of a database deleted under a purged page, then the fourteen
// a member can live in.
constexpr std::string_view kPurgedTables[] = {
    "note_db_fields", "note_db_rows", "note_db_views", "note_db_tables",
    "tasks", "sections", "lists", "saved_pages", "reading_lists", "events", "calendars",
    "project_links", "project_items", "projects", "note_page_tags", "note_attachments", "note_blocks", "note_pages",
};

// The test that no row refers to a row of `table`, as "id NOT IN (...)" for
// every column that can (NULLs left out, as NOT IN over a NULL is never
// true; a row referring to itself does not hold itself back).
std::string unreferenced(std::string_view table) {
  std::string test = "1";
  for (const Reference& r : kReferences) {
    if (r.parent != table) continue;
    const std::string column(r.column);
    test += " AND id NOT IN (SELECT " + column + " FROM " + std::string(r.table) + " WHERE " + column +
            " IS NOT NULL" + (r.table == table ? " AND " + column + " <> id" : "") + ")";
  }
  return test;
}

// The uuids `members` selects, with those of the deleted rows that lie
// under them and are no vault's members, as one JSON array. Only live rows
// are sealed, so a row deleted before its container was secured is no
// member, yet it still refers to the container and would keep it (its name
// or title in the clear) past every relock; so do the tables, fields, rows
// and views of a note database deleted under a page. A deleted member of
// another vault is left to that vault's own purge or prune.
std::string purged_set(std::string_view members) {
  std::string sql = "WITH RECURSIVE purged(uuid) AS (" + std::string(members);
  for (const Reference& r : kReferences) {
    sql += " UNION SELECT c.uuid FROM " + std::string(r.table) + " c JOIN " + std::string(r.parent) +
           " p ON p.id = c." + std::string(r.column) + " JOIN purged s ON s.uuid = p.uuid WHERE c.deleted_at " +
           "IS NOT NULL AND NOT EXISTS (SELECT 1 FROM vault_blobs b WHERE b.uuid = c.uuid)";
  }
  return sql + ") SELECT json_group_array(uuid) FROM purged";
}

// The rows of the set ?1 that a row outside it hangs from, directly or
// through rows of the set, as the table `held(tbl, id)`: purging one of
// them would take that row along.
std::string held_rows() {
  std::string sql = "WITH RECURSIVE held(tbl, id) AS (SELECT NULL, NULL WHERE 0";
  for (const Reference& r : kReferences) {
    const std::string table(r.table), column(r.column), parent(r.parent);
    sql += " UNION SELECT '" + parent + "', c." + column + " FROM " + table + " c WHERE c." + column +
           " IN (SELECT id FROM " + parent + " WHERE uuid IN (SELECT value FROM json_each(?1))) AND c.uuid NOT IN " +
           "(SELECT value FROM json_each(?1))";
  }
  for (const Reference& r : kReferences) {
    const std::string table(r.table), column(r.column), parent(r.parent);
    sql += " UNION SELECT '" + parent + "', c." + column + " FROM " + table + " c JOIN held h ON h.tbl = '" + table +
           "' AND h.id = c.id WHERE c." + column + " IS NOT NULL";
  }
  return sql + ") ";
}

// Parent links that arrive from other devices can close a loop (two
// crossing moves), and a row of a loop is always referred to by the next
// one, so no round of leaves ever takes it. Once the rounds stall, the
// parent links of the set's rows that nothing outside the set hangs from are
// cut; every one of those rows is being purged anyway, and the rounds go on.
std::vector<std::string> loop_breakers() {
  std::vector<std::string> out;
  for (const Reference& r : kReferences) {
    if (r.table != r.parent) continue;
    const std::string table(r.table), column(r.column);
    out.push_back(held_rows() + "UPDATE " + table + " SET " + column + " = NULL WHERE " + column +
                  " IS NOT NULL AND uuid IN (SELECT value FROM json_each(?1)) AND id NOT IN (SELECT id FROM held " +
                  "WHERE tbl = '" + table + "')");
  }
  return out;
}

// Deletes the rows whose uuid `members` selects, and the deleted rows under
// them, leaves first, until a round over the tables deletes nothing; then
// cuts the loops among them and goes on. Every round but the last deletes a
// row or cuts a link, so it ends.
EngineResult<void> purge(SqlConn& conn, std::string_view members, std::initializer_list<SqlValue> params) {
  LET(set, conn.query_opt(purged_set(members), params));
  const SqlValue uuids = set ? set->at(0) : SqlValue(std::string("[]"));
  std::vector<std::string> statements;
  for (std::string_view table : kPurgedTables) {
    statements.push_back("DELETE FROM " + std::string(table) + " WHERE uuid IN (SELECT value FROM json_each(?1)) AND " +
                         unreferenced(table));
  }
  const std::vector<std::string> breakers = loop_breakers();
  for (;;) {
    std::int64_t changed = 0;
    for (const std::string& sql : statements) {
      LET(n, conn.execute(sql, {uuids}));
      changed += n;
    }
    if (changed > 0) continue;
    for (const std::string& sql : breakers) {
      LET(n, conn.execute(sql, {uuids}));
      changed += n;
    }
    if (changed == 0) return {};
  }
}

// The test that a row of a table the purge visits carries `b.uuid`.
std::string names_a_row() {
  std::string test;
  for (std::string_view table : kPurgedTables) {
    test += std::string(test.empty() ? "" : " OR ") + "EXISTS (SELECT 1 FROM " + std::string(table) +
            " WHERE uuid = b.uuid)";
  }
  return test;
}

template <class T>
calyra_core::CoreResult<T> as_core(EngineResult<T> r) {
  if (!r) return calyra_core::fail(calyra_core::CoreError::from_engine_error(r.error()));
  if constexpr (std::is_void_v<T>) {
    return {};
  } else {
    return std::move(*r);
  }
}

}  // namespace

EngineResult<void> purge_entity_uuid(SqlConn& conn, std::string_view uuid) { return purge(conn, "SELECT ?1", {uuid}); }

EngineResult<void> purge_entity_uuids(SqlConn& conn, std::span<const std::string> uuids) {
  if (uuids.empty()) return {};
  calyra_core::json::Writer list;
  list.begin_array();
  for (const std::string& u : uuids) list.string(u);
  list.end_array();
  return purge(conn, "SELECT value FROM json_each(?1)", {list.take()});
}

EngineResult<void> purge_vault_member_rows(SqlConn& conn, std::optional<std::string_view> vault_uuid) {
  if (!vault_uuid) return purge(conn, "SELECT uuid FROM vault_blobs", {});
  return purge(conn, "SELECT b.uuid FROM vault_blobs b JOIN vaults v ON v.id = b.vault_id WHERE v.uuid = ?1",
               {*vault_uuid});
}

calyra_core::CoreResult<std::vector<std::string>> purged_uuids(const calyra_core::sql::Connection& conn,
                                                               std::span<const std::string> uuids) {
  calyra_core::json::Writer list;
  list.begin_array();
  for (const std::string& u : uuids) list.string(u);
  list.end_array();
  return conn.query_map("SELECT value FROM json_each((" + purged_set("SELECT value FROM json_each(?1)") + "))",
                        {list.take()}, [](const calyra_core::sql::Row& r) { return r.get<std::string>(0); });
}

calyra_core::CoreResult<std::vector<std::string>> tombstones_with_rows(const calyra_core::sql::Connection& conn) {
  return conn.query_map("SELECT b.uuid FROM vault_blobs b WHERE b.deleted_at IS NOT NULL AND (" + names_a_row() + ")",
                        {}, [](const calyra_core::sql::Row& r) { return r.get<std::string>(0); });
}

calyra_core::CoreResult<void> purge_entity_uuid(const calyra_core::sql::Connection& conn, std::string_view uuid) {
  calyra_core::SqlConnAdapter adapter(conn);
  return as_core(purge_entity_uuid(static_cast<SqlConn&>(adapter), uuid));
}

calyra_core::CoreResult<void> purge_entity_uuids(const calyra_core::sql::Connection& conn,
                                                 std::span<const std::string> uuids) {
  calyra_core::SqlConnAdapter adapter(conn);
  return as_core(purge_entity_uuids(static_cast<SqlConn&>(adapter), uuids));
}

calyra_core::CoreResult<void> purge_vault_member_rows(const calyra_core::sql::Connection& conn,
                                                      std::optional<std::string_view> vault_uuid) {
  calyra_core::SqlConnAdapter adapter(conn);
  return as_core(purge_vault_member_rows(static_cast<SqlConn&>(adapter), vault_uuid));
}

}  // namespace calyra_sync_engine::vault
