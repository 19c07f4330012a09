#include "calyra_sync_engine/appliers/list.h"

#include <array>

#include "calyra_sync_engine/appliers/task.h"
#include "try.h"

namespace calyra_sync_engine {
namespace {

using calyra_core::parse::parse_obj;
using calyra_core::parse::parse_optional_string_value;
using calyra_core::parse::string_member;
using calyra_core::util::exists;
using calyra_core::util::query_id;

constexpr std::string_view kListByUuid = "SELECT id FROM lists WHERE uuid = ?1";

// ---- Lists ----

// A list created or moved under a deleted list goes the way the parent's
// delete takes its subtree.
EngineResult<void> follow_deleted_parent_list(SqlConn& conn, std::string_view uuid) {
  return follow_deleted_parents(
      conn, "SELECT p.uuid, p.deleted_at FROM lists l JOIN lists p ON p.id = l.parent_id WHERE l.uuid = ?1", uuid,
      {list::apply_list});
}

EngineResult<void> create_list(SqlConn& conn, std::string_view uuid, OptText value, std::string_view ts) {
  LET(obj, parse_obj(value));
  LET(found, exists(conn, "SELECT 1 FROM lists WHERE uuid = ?1", uuid));
  if (found) return {};
  LET(parent_id, resolve_id(conn, kListByUuid, string_member(obj, "parent_uuid")));
  const SqlValue parent = or_null(parent_id);
  LET(position, create_position(
                    conn, obj,
                    "SELECT COALESCE(MAX(position), 0) + 1000 FROM lists WHERE parent_id IS ?1 AND deleted_at IS NULL",
                    {parent}));
  const std::string* kind = string_member(obj, "kind");
  TRY(run(conn,
          "INSERT INTO lists (name, parent_id, position, uuid, kind, updated_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6)",
          {SqlValue(text_or(obj, "name", "Untitled")), parent, SqlValue(position), SqlValue(uuid),
           SqlValue(kind && *kind == "group" ? "group" : "list"), SqlValue(ts)}));
  return follow_deleted_parent_list(conn, uuid);
}

EngineResult<void> set_list_name(SqlConn& conn, const FieldUpdate& u) {
  return set_string(conn, "UPDATE lists SET name = ?1, updated_at = ?2 WHERE uuid = ?3", u);
}

EngineResult<void> set_list_position(SqlConn& conn, const FieldUpdate& u) {
  return set_i64(conn, "UPDATE lists SET position = ?1, updated_at = ?2 WHERE uuid = ?3", u);
}

// Null or any value but a string moves the list to the top level.
EngineResult<void> set_list_parent(SqlConn& conn, const FieldUpdate& u) {
  LET(parent_uuid, parse_optional_string_value(u.value));
  SqlValue parent;
  if (parent_uuid) {
    // A list under itself is refused (field_clock.h, SELF_PARENT_MOVE).
    if (*parent_uuid == u.uuid) return {};
    LET(id, query_id(conn, kListByUuid, *parent_uuid));
    if (!id) return {};
    parent = SqlValue(*id);
  }
  TRY(run(conn, "UPDATE lists SET parent_id = ?1, updated_at = ?2 WHERE uuid = ?3",
          {parent, SqlValue(u.ts), SqlValue(u.uuid)}));
  return follow_deleted_parent_list(conn, u.uuid);
}

constexpr auto kListArms = std::to_array<FieldArm>({
    {"name", set_list_name},
    {"position", set_list_position},
    {"parent_uuid", set_list_parent},
});

// The list ?1 (by id) and every list below it, deleted ones included in the
// walk; UNION ends it on a loop.
#define LIST_SUBTREE                                                                                        \
  "WITH RECURSIVE subtree(id) AS ( SELECT id FROM lists WHERE id = ?1 UNION SELECT l.id FROM lists l JOIN " \
  "subtree s ON l.parent_id = s.id ) SELECT id FROM subtree"

EngineResult<void> delete_list(SqlConn& conn, std::string_view uuid, std::string_view ts);

// A move under a list deleted before it (or after it, with no move between)
// that lost to a later move still takes the list and what it holds with it.
EngineResult<void> update_list(SqlConn& conn, std::string_view uuid, OptText field, OptText value,
                               std::string_view ts) {
  static const std::string kStaleTarget = stale_move_target_sql("list", "lists", "$", "'parent_uuid'");
  static const StaleMove kStale{"parent_uuid", &kStaleTarget, delete_list};
  return apply_update(conn, Gate::Nullable, "list", kListArms, kStale, uuid, field, value, ts);
}
EngineResult<void> tombstone_list_subtree(SqlConn& conn, std::int64_t id, std::string_view ts);

// Lists and tasks moved out of a list tombstoned at ?1 after its delete's
// time, or out of it by their last move before that time, go with it, as
// where the delete came first (moved_under_deleted_sql). A task made as a
// subtask lives in its parent's list, whatever list its create names.
const std::string& lists_moved_away() {
  static const std::string sql = moved_under_deleted_sql(
      "list", "lists", "lists", "'parent_uuid'", "CASE WHEN h.field IS NULL THEN '$.parent_uuid' ELSE '$' END",
      "'parent_uuid'");
  return sql;
}
const std::string& tasks_moved_away() {
  static const std::string sql = moved_under_deleted_sql(
      "task", "tasks", "lists", "'list_id', 'move'",
      "CASE WHEN h.field IS NULL THEN (CASE WHEN json_extract(h.value, '$.parent_uuid') IS NULL THEN '$.list_uuid' "
      "END) WHEN h.field = 'list_id' THEN '$' ELSE '$.list_uuid' END",
      "'list_id', 'move', 'move_into'");
  return sql;
}

EngineResult<void> delete_list(SqlConn& conn, std::string_view uuid, std::string_view ts) {
  LET(id, query_id(conn, kListByUuid, uuid));
  if (!id) return {};
  TRY(tombstone_list_subtree(conn, *id, ts));
  TRY(reach_moved_away(conn, lists_moved_away(), ts, delete_list));
  TRY(reach_moved_away(conn, tasks_moved_away(), ts, task::tombstone_with_list));
  TRY(task::tombstone_moved_out_of_lists(conn, ts));
  // A subtask made under a task of the list after its time and moved out
  // since went with the list where the delete came first.
  return task::tombstone_placed_under_list_tasks(conn, ts);
}

// The list ?1 (by id) with its sublists, their sections and tasks,
// tombstoned at ?2; an earlier delete's time stays.
EngineResult<void> tombstone_list_subtree(SqlConn& conn, std::int64_t id, std::string_view ts) {
  return run_all(
      conn,
      {
          "UPDATE tasks SET " TOMBSTONE_TIMES("tasks", "task", "?2") ", title = '', notes = '' WHERE (deleted_at IS NULL OR deleted_at > ?2) AND "
          "list_id IN (" LIST_SUBTREE ")",
          "UPDATE sections SET " TOMBSTONE_TIMES("sections", "section", "?2") ", name = '' WHERE (deleted_at IS NULL OR deleted_at > ?2) AND list_id IN "
          "(" LIST_SUBTREE ")",
          "UPDATE lists SET " TOMBSTONE_TIMES("lists", "list", "?2") ", name = '' WHERE (deleted_at IS NULL OR deleted_at > ?2) AND id IN "
          "(" LIST_SUBTREE ")",
      },
      {SqlValue(id), SqlValue(ts)});
}

// ---- Sections ----

EngineResult<void> create_section(SqlConn& conn, std::string_view uuid, OptText value, std::string_view ts) {
  LET(obj, parse_obj(value));
  LET(list_id, resolve_id(conn, kListByUuid, string_member(obj, "list_uuid")));
  if (!list_id) return {};
  LET(found, exists(conn, "SELECT 1 FROM sections WHERE uuid = ?1", uuid));
  if (found) return {};
  LET(position, create_position(
                    conn, obj,
                    "SELECT COALESCE(MAX(position), 0) + 1000 FROM sections WHERE list_id = ?1 AND deleted_at IS NULL",
                    {SqlValue(*list_id)}));
  TRY(run(conn,
          "INSERT INTO sections (uuid, list_id, name, position, updated_at, deleted_at, archived_at) VALUES (?1, "
          "?2, ?3, ?4, ?5, ?6, ?7)",
          {SqlValue(uuid), SqlValue(*list_id), SqlValue(text_or(obj, "name", "Untitled")), SqlValue(position),
           SqlValue(ts), text_or_null(obj, "deleted_at"), text_or_null(obj, "archived_at")}));
  // In a deleted list the section is tombstoned as the list's delete does.
  return follow_deleted_parents(
      conn, "SELECT l.uuid, l.deleted_at FROM sections s JOIN lists l ON l.id = s.list_id WHERE s.uuid = ?1", uuid,
      {list::apply_list});
}

EngineResult<void> set_section_name(SqlConn& conn, const FieldUpdate& u) {
  return set_string(conn, "UPDATE sections SET name = ?1, updated_at = ?2 WHERE uuid = ?3", u);
}

EngineResult<void> set_section_position(SqlConn& conn, const FieldUpdate& u) {
  return set_i64(conn, "UPDATE sections SET position = ?1, updated_at = ?2 WHERE uuid = ?3", u);
}

// Anything but a string unarchives.
EngineResult<void> set_section_archived_at(SqlConn& conn, const FieldUpdate& u) {
  return set_string_or(conn, "UPDATE sections SET archived_at = ?1, updated_at = ?2 WHERE uuid = ?3", u, std::nullopt);
}

constexpr auto kSectionArms = std::to_array<FieldArm>({
    {"name", set_section_name},
    {"position", set_section_position},
    {"archived_at", set_section_archived_at},
});

EngineResult<void> update_section(SqlConn& conn, std::string_view uuid, OptText field, OptText value,
                                  std::string_view ts) {
  return apply_update(conn, "SELECT updated_at FROM sections WHERE uuid = ?1", Gate::Standard, "section", kSectionArms,
                      uuid, field, value, ts);
}

// The section's tasks stay in their list, ungrouped (tombstones too, as where
// the task's delete came second). Their own update
// times stay: the ungrouping is no edit of theirs, and a task that another
// device moved out of the section before the delete arrived here never had it.
EngineResult<void> delete_section(SqlConn& conn, std::string_view uuid, std::string_view ts) {
  LET(id, query_id(conn, "SELECT id FROM sections WHERE uuid = ?1", uuid));
  if (!id) return {};
  TRY(run(conn, "UPDATE tasks SET section_id = NULL WHERE section_id = ?1", {SqlValue(*id)}));
  return run(conn,
             "UPDATE sections SET " TOMBSTONE_TIMES("sections", "section", "?2") ", name = '' WHERE "
             "id = ?1 AND (deleted_at IS NULL OR deleted_at > ?2)",
             {SqlValue(*id), SqlValue(ts)});
}

}  // namespace

EngineResult<void> list::apply_list(SqlConn& conn, std::string_view uuid, std::string_view op, OptText field,
                                    OptText value, std::string_view ts) {
  return apply_op(conn, "list", {create_list, update_list, delete_list}, uuid, op, field, value, ts);
}

EngineResult<void> section::apply_section(SqlConn& conn, std::string_view uuid, std::string_view op, OptText field,
                                          OptText value, std::string_view ts) {
  return apply_op(conn, "section", {create_section, update_section, delete_section}, uuid, op, field, value, ts);
}

}  // namespace calyra_sync_engine
