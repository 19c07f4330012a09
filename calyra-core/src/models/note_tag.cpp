/*
 * Stores note tags and their links to pages in SQLite, deleting by setting deleted_at so that the
 * rows stay behind as tombstones. Readers select a fixed column list and map rows by column name;
 * writers hand numbered SQL and values to the shared detail helpers. A page gets a new link when
 * it has no live one for that tag, and deleting a tag marks its links along with it. Changes and
 * deletions take their time from the caller as ts, while inserts bind none.
 */
#include "calyra_core/models/note_tag.h"

#include "calyra_core/text.h"
#include "models/model_support.h"

// Macros, because adjacent string literals join at compile time and each query stays one literal.
// A field that from_row reads by name has to be listed here too.
#define TAG_COLUMNS "id, uuid, name, color, position, created_at, updated_at, deleted_at"
#define PAGE_TAG_COLUMNS "id, uuid, page_id, tag_id, created_at, updated_at, deleted_at"

namespace calyra_core::models::note_tag {

NoteTag NoteTag::from_row(const sql::Row& row) {
  return NoteTag{
      .id = row.get<std::int64_t>("id"),
      .uuid = row.get<std::string>("uuid"),
      .name = row.get<std::string>("name"),
      .color = row.get<std::optional<std::string>>("color"),
      .position = row.get<std::int64_t>("position"),
      .created_at = row.get<std::string>("created_at"),
      .updated_at = row.get<std::string>("updated_at"),
      .deleted_at = row.get<std::optional<std::string>>("deleted_at"),
  };
}

NotePageTag NotePageTag::from_row(const sql::Row& row) {
  return NotePageTag{
      .id = row.get<std::int64_t>("id"),
      .uuid = row.get<std::string>("uuid"),
      .page_id = row.get<std::int64_t>("page_id"),
      .tag_id = row.get<std::int64_t>("tag_id"),
      .created_at = row.get<std::string>("created_at"),
      .updated_at = row.get<std::string>("updated_at"),
      .deleted_at = row.get<std::optional<std::string>>("deleted_at"),
  };
}

// The new tag goes after the live ones: with none the position is 0 + 1000 = 1000, and with 3000
// as the largest it is 4000. Deleted tags do not count.
CoreResult<std::int64_t> add(const sql::Connection& conn, std::string_view name,
                             std::optional<std::string_view> color) {
  auto position =
      conn.query_row<std::int64_t>("SELECT COALESCE(MAX(position), 0) + 1000 FROM note_tags WHERE deleted_at IS NULL");
  if (!position) return fail(position.error());
  return detail::insert(conn, "INSERT INTO note_tags (uuid, name, color, position) VALUES (?1, ?2, ?3, ?4)",
                        {new_uuid(), trim_ws(name), color, *position});
}

// Deleted tags are found as well, since the query does not test deleted_at; delete_tag leaves them
// with an empty name.
CoreResult<NoteTag> get(const sql::Connection& conn, std::int64_t id) {
  return conn.query_one("SELECT " TAG_COLUMNS " FROM note_tags WHERE id = ?1", {id}, NoteTag::from_row);
}

CoreResult<NoteTag> get_by_uuid(const sql::Connection& conn, std::string_view uuid) {
  return conn.query_one("SELECT " TAG_COLUMNS " FROM note_tags WHERE uuid = ?1", {uuid}, NoteTag::from_row);
}

CoreResult<std::vector<NoteTag>> list(const sql::Connection& conn) {
  return conn.query_map("SELECT " TAG_COLUMNS " FROM note_tags WHERE deleted_at IS NULL ORDER BY position ASC, uuid ASC",
                        {}, NoteTag::from_row);
}

CoreResult<void> update(const sql::Connection& conn, std::int64_t id, std::string_view name,
                        std::optional<std::string_view> color, std::string_view ts) {
  // The values follow the parameter numbers, not the SQL text: id is ?3 and ts is ?4. An absent
  // color overwrites the stored one with NULL.
  return detail::write(conn, "UPDATE note_tags SET name = ?1, color = ?2, updated_at = ?4 WHERE id = ?3",
                                  {trim_ws(name), color, id, ts});
}

CoreResult<void> delete_tag(const sql::Connection& conn, std::int64_t id, std::string_view ts) {
  return detail::in_transaction(conn, [&]() -> CoreResult<void> {
    // Links go first and the tag last, in one transaction, stopping at the first error. MAX keeps
    // updated_at from moving back: a row stamped 2024-05-02 and deleted with ts 2024-05-01 keeps
    // 2024-05-02. SQLite's MAX over several arguments is NULL if one of them is, hence the
    // COALESCE.
    for (std::string_view mark : {
             "UPDATE note_page_tags SET deleted_at = ?1, updated_at = MAX(COALESCE(updated_at, ''), ?1) WHERE "
             "tag_id = ?2 AND deleted_at IS NULL",
             "UPDATE entity_tags SET deleted_at = ?1, updated_at = MAX(COALESCE(updated_at, ''), ?1) WHERE "
             "tag_id = ?2 AND deleted_at IS NULL",
             "UPDATE note_tags SET deleted_at = ?1, updated_at = MAX(COALESCE(updated_at, ''), ?1), name = '' "
             "WHERE id = ?2 AND deleted_at IS NULL",
         }) {
      if (auto r = detail::write(conn, mark, {ts, id}); !r) return r;
    }
    return {};
  });
}

CoreResult<std::optional<std::int64_t>> tag_page(const sql::Connection& conn, std::int64_t page_id,
                                                 std::int64_t tag_id) {
  // A deleted link does not count as existing, so tagging the page again adds a new row beside the
  // tombstone.
  return detail::link_once(conn,
                          "SELECT EXISTS(SELECT 1 FROM note_page_tags WHERE page_id = ?1 AND tag_id = ?2 "
                          "AND deleted_at IS NULL)",
                          "INSERT INTO note_page_tags (uuid, page_id, tag_id) VALUES (?1, ?2, ?3)", {page_id, tag_id});
}

CoreResult<std::optional<std::string>> untag_page(const sql::Connection& conn, std::int64_t page_id,
                                                  std::int64_t tag_id, std::string_view ts) {
  // One pair can have several live links. The select picks the smallest uuid, while the update has
  // no limit and marks them all, with ts as ?3.
  return detail::unlink_all(conn,
                           "SELECT uuid FROM note_page_tags WHERE page_id = ?1 AND tag_id = ?2 "
                           "AND deleted_at IS NULL ORDER BY uuid LIMIT 1",
                           "UPDATE note_page_tags SET deleted_at = ?3, updated_at = MAX(updated_at, ?3) "
                           "WHERE page_id = ?1 AND tag_id = ?2 AND deleted_at IS NULL",
                           {page_id, tag_id}, ts);
}

CoreResult<NotePageTag> get_page_tag(const sql::Connection& conn, std::int64_t id) {
  return conn.query_one("SELECT " PAGE_TAG_COLUMNS " FROM note_page_tags WHERE id = ?1", {id},
                        NotePageTag::from_row);
}

CoreResult<std::vector<NotePageTag>> list_page_tags(const sql::Connection& conn) {
  return conn.query_map("SELECT " PAGE_TAG_COLUMNS " FROM note_page_tags WHERE deleted_at IS NULL ORDER BY uuid ASC",
                        {}, NotePageTag::from_row);
}

}  // namespace calyra_core::models::note_tag
