/*
 * Keeps the sections that divide a list, each with a sort position, an archive mark and a
 * soft-delete mark. Adding puts a section last in its list, reorder_section moves it among the
 * live sections of the same list, and deleting first releases the tasks that point at it. Deleted
 * sections drop out of listings and of the search for the next position, but lookups by id or uuid
 * still return them.
 */
#include "calyra_core/models/section.h"

#include "calyra_core/text.h"
#include "calyra_core/uuid.h"
#include "models/planning_support.h"

namespace calyra_core::models::section {
namespace {

constexpr std::string_view kSelectSection =
    "SELECT id, uuid, list_id, name, position, created_at, updated_at, deleted_at, archived_at "
    "FROM sections";

Section read_section(const sql::Row& r) {
  return Section{
      .id = r.get<std::int64_t>("id"),
      .uuid = r.get<std::string>("uuid"),
      .list_id = r.get<std::int64_t>("list_id"),
      .name = r.get<std::string>("name"),
      .position = r.get<std::int64_t>("position"),
      .created_at = r.get<std::string>("created_at"),
      .updated_at = r.get<std::string>("updated_at"),
      .deleted_at = r.get<std::optional<std::string>>("deleted_at"),
      .archived_at = r.get<std::optional<std::string>>("archived_at"),
  };
}

// Does not test deleted_at, so a deleted section still yields its list.
CoreResult<std::int64_t> list_of(const sql::Connection& conn, std::int64_t id) {
  return conn.query_row<std::int64_t>("SELECT list_id FROM sections WHERE id = ?1", {id});
}

}  // namespace

CoreResult<std::int64_t> add_section(const sql::Connection& conn, std::int64_t list_id,
                                     std::string_view name) {
  std::string uuid = new_uuid();
  // Positions are counted per list. Where the live sections stand at 1000 and 2000 the new one
  // gets 3000; a list without live sections starts at 1000, since MAX is NULL there and COALESCE
  // makes it 0.
  auto position = conn.query_row<std::int64_t>(
      "SELECT COALESCE(MAX(position), 0) + 1000 FROM sections WHERE list_id = ?1 AND deleted_at IS NULL",
      {list_id});
  if (!position) return fail(position.error());
  return insert(conn, "INSERT INTO sections (uuid, list_id, name, position) VALUES (?1, ?2, ?3, ?4)",
                {uuid, list_id, trim_ws(name), *position});
}

CoreResult<Section> get_section(const sql::Connection& conn, std::int64_t id) {
  return conn.query_one(std::string(kSelectSection) + " WHERE id = ?1", {id}, read_section);
}

CoreResult<Section> get_section_by_uuid(const sql::Connection& conn, std::string_view uuid) {
  return conn.query_one(std::string(kSelectSection) + " WHERE uuid = ?1", {uuid}, read_section);
}

CoreResult<std::vector<Section>> list_sections(const sql::Connection& conn, std::int64_t list_id) {
  // Archived sections stay in the result but sort after the others, whatever their position.
  return conn.query_map(std::string(kSelectSection) +
                            " WHERE list_id = ?1 AND deleted_at IS NULL "
                            "ORDER BY (archived_at IS NOT NULL) ASC, position ASC, id ASC",
                        {list_id}, read_section);
}

CoreResult<void> rename_section(const sql::Connection& conn, std::int64_t id, std::string_view name,
                                std::string_view ts) {
  return write(conn, "UPDATE sections SET name = ?1, updated_at = ?3 WHERE id = ?2", {trim_ws(name), id, ts});
}

CoreResult<void> set_section_archived(const sql::Connection& conn, std::int64_t id, bool archived,
                                      std::string_view ts) {
  // Both texts take the same two parameters. archived_at comes from SQLite's clock, updated_at
  // from ts.
  return write(conn,
                 archived ? "UPDATE sections SET archived_at = datetime('now'), updated_at = ?2 WHERE id = ?1"
                          : "UPDATE sections SET archived_at = NULL, updated_at = ?2 WHERE id = ?1",
                 {id, ts});
}

CoreResult<void> delete_section(const sql::Connection& conn, std::int64_t id, std::string_view ts) {
  // The section is marked only after its tasks are released; a failure there returns before the
  // mark is set.
  return in_transaction(conn, [&]() -> CoreResult<void> {
    // Its tasks, deleted ones too, leave it keeping their own update times,
    // as on the devices that apply the delete: the ungrouping is no edit of
    // theirs. The tombstone keeps no name.
    if (auto r = write(conn, "UPDATE tasks SET section_id = NULL WHERE section_id = ?1", {id}); !r) return r;
    return write(conn,
                "UPDATE sections SET deleted_at = ?2, updated_at = ?2, name = '' WHERE id = ?1 AND deleted_at IS NULL",
                {id, ts});
  });
}

CoreResult<void> reorder_section(const sql::Connection& conn, std::int64_t moved_id,
                                 std::int64_t target_id, bool before) {
  // Moving a section onto itself succeeds before anything is read, so the ids are not looked up.
  if (moved_id == target_id) return {};
  auto moved_list = list_of(conn, moved_id);
  if (!moved_list) return fail(moved_list.error());
  auto target_list = list_of(conn, target_id);
  if (!target_list) return fail(target_list.error());
  // Positions have meaning only within one list, so a move across lists is refused rather than
  // mixing two orders.
  if (*moved_list != *target_list) {
    return fail(CoreError::invalid_arg("reorder_section: sections are in different lists"));
  }
  // The sibling query takes archived sections as well, and sorts by position and then id as
  // list_sections does within each of its groups. The UPDATE sets position alone and leaves
  // updated_at as it was.
  return reorder_siblings(conn,
                          "SELECT id FROM sections WHERE list_id = ?1 AND deleted_at IS NULL "
                          "ORDER BY position ASC, id ASC",
                          {*target_list}, "UPDATE sections SET position = ?1 WHERE id = ?2",
                          moved_id, target_id, before, "target section not found");
}

}  // namespace calyra_core::models::section
