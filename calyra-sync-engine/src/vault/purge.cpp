#include "calyra_sync_engine/vault/purge.h"

#include <array>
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

// Deletes the rows whose uuid `members` selects, leaves first, until a
// round over the tables deletes nothing. Every round but the last deletes a
// row, so it ends.
EngineResult<void> purge(SqlConn& conn, std::string_view members, std::initializer_list<SqlValue> params) {
  std::vector<std::string> statements;
  for (const MemberTable& t : kMemberTables) {
    statements.push_back("DELETE FROM " + std::string(t.table) + " WHERE uuid IN (" + std::string(members) +
                         ") AND " + std::string(t.unreferenced));
  }
  for (;;) {
    std::int64_t deleted = 0;
    for (const std::string& sql : statements) {
      LET(n, conn.execute(sql, params));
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

EngineResult<void> purge_entity_uuid(SqlConn& conn, std::string_view uuid) { return purge(conn, "?1", {uuid}); }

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
