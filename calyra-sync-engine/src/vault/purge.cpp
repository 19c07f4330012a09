#include "calyra_sync_engine/vault/purge.h"

#include <array>
#include <iterator>
#include <vector>

#include "appliers/try.h"
#include "calyra_core/json/writer.h"

namespace calyra_sync_engine::vault {
namespace {

// A member table and the "id NOT IN (...)" tests of every column that refers
// to its rows: each selects the referring ids (NULLs left out, as NOT IN
// over a NULL is never true; a row referring to itself does not hold
// itself back).
struct MemberTable {
  std::string_view table;
  std::string_view unreferenced;
};

constexpr auto kMemberTables = std::to_array<MemberTable>({
    {"tasks", "id NOT IN (SELECT parent_id FROM tasks WHERE parent_id IS NOT NULL AND parent_id <> id)"},
    {"sections", "id NOT IN (SELECT section_id FROM tasks WHERE section_id IS NOT NULL)"},
    {"lists",
     "id NOT IN (SELECT list_id FROM tasks) AND id NOT IN (SELECT list_id FROM sections) AND "
     "id NOT IN (SELECT parent_id FROM lists WHERE parent_id IS NOT NULL AND parent_id <> id)"},
    {"saved_pages", "1"},
    {"reading_lists", "id NOT IN (SELECT reading_list_id FROM saved_pages)"},
    {"events", "1"},
    {"calendars", "id NOT IN (SELECT calendar_id FROM events)"},
    {"project_links", "1"},
    {"project_items",
     "id NOT IN (SELECT parent_id FROM project_items WHERE parent_id IS NOT NULL AND parent_id <> id) AND "
     "id NOT IN (SELECT pred_id FROM project_links) AND id NOT IN (SELECT succ_id FROM project_links)"},
    {"projects", "id NOT IN (SELECT project_id FROM project_items)"},
    {"note_page_tags", "1"},
    {"note_attachments", "1"},
    {"note_blocks", "1"},
    {"note_pages",
     "id NOT IN (SELECT parent_id FROM note_pages WHERE parent_id IS NOT NULL AND parent_id <> id) AND "
     "id NOT IN (SELECT page_id FROM note_blocks) AND id NOT IN (SELECT page_id FROM note_attachments) AND "
     "id NOT IN (SELECT page_id FROM note_page_tags) AND id NOT IN (SELECT page_id FROM note_db_tables) AND "
     "id NOT IN (SELECT page_id FROM note_db_views)"},
});

// What a note database deleted under a purged page leaves: its tables,
// fields, rows and views, deleted with it (their texts blanked), still
// refer to the page and would keep it and the pages above it. They are no
// members and never go through a cascade either: a deleted table goes once
// no field or row refers to it, so one that still holds a live row stays.
#define DELETED_UNDER_PURGED_PAGES                                               \
  "WHERE deleted_at IS NOT NULL AND page_id IN (SELECT id FROM note_pages WHERE " \
  "uuid IN (SELECT value FROM json_each(?1)))"

constexpr std::string_view kDeletedDatabaseRows[] = {
    "DELETE FROM note_db_fields WHERE deleted_at IS NOT NULL AND table_id IN (SELECT id FROM note_db_tables "
    DELETED_UNDER_PURGED_PAGES ")",
    "DELETE FROM note_db_rows WHERE deleted_at IS NOT NULL AND table_id IN (SELECT id FROM note_db_tables "
    DELETED_UNDER_PURGED_PAGES ")",
    "DELETE FROM note_db_views " DELETED_UNDER_PURGED_PAGES,
    "DELETE FROM note_db_tables " DELETED_UNDER_PURGED_PAGES
    " AND id NOT IN (SELECT table_id FROM note_db_fields) AND id NOT IN (SELECT table_id FROM note_db_rows)",
};

#undef DELETED_UNDER_PURGED_PAGES

// A column of a member table that refers to a row of a member table.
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
});

// The uuids `members` selects, with those of the deleted rows that lie
// under them and are no vault's members, as one JSON array. Only live rows
// are sealed, so a row deleted before its container was secured is no
// member, yet it still refers to the container and would keep it (its name
// or title in the clear) past every relock. A deleted member of another
// vault is left to that vault's own purge or prune.
std::string purged_set(std::string_view members) {
  std::string sql = "WITH RECURSIVE purged(uuid) AS (" + std::string(members);
  for (const Reference& r : kReferences) {
    sql += " UNION SELECT c.uuid FROM " + std::string(r.table) + " c JOIN " + std::string(r.parent) +
           " p ON p.id = c." + std::string(r.column) + " JOIN purged s ON s.uuid = p.uuid WHERE c.deleted_at " +
           "IS NOT NULL AND NOT EXISTS (SELECT 1 FROM vault_blobs b WHERE b.uuid = c.uuid)";
  }
  return sql + ") SELECT json_group_array(uuid) FROM purged";
}

// Deletes the rows whose uuid `members` selects, and the deleted rows under
// them (a deleted note database's among them), leaves first, until a round over the tables deletes nothing. Every
// round but the last deletes a row, so it ends.
EngineResult<void> purge(SqlConn& conn, std::string_view members, std::initializer_list<SqlValue> params) {
  LET(set, conn.query_opt(purged_set(members), params));
  const SqlValue uuids = set ? set->at(0) : SqlValue(std::string("[]"));
  std::vector<std::string> statements(std::begin(kDeletedDatabaseRows), std::end(kDeletedDatabaseRows));
  for (const MemberTable& t : kMemberTables) {
    statements.push_back("DELETE FROM " + std::string(t.table) +
                         " WHERE uuid IN (SELECT value FROM json_each(?1)) AND " + std::string(t.unreferenced));
  }
  for (;;) {
    std::int64_t deleted = 0;
    for (const std::string& sql : statements) {
      LET(n, conn.execute(sql, {uuids}));
      deleted += n;
    }
    if (deleted == 0) return {};
  }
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
