#include "calyra_sync_engine/appliers/task.h"

#include <array>

#include <fmt/format.h>

#include "calyra_core/tree_loops.h"
#include "calyra_sync_engine/appliers/list.h"
#include "calyra_sync_engine/field_clock.h"
#include "try.h"

namespace calyra_sync_engine::task {
namespace {

using calyra_core::parse::i64_member;
using calyra_core::parse::member;
using calyra_core::parse::parse_bool_value;
using calyra_core::parse::parse_obj;
using calyra_core::parse::parse_optional_string_value;
using calyra_core::parse::parse_string_value;
using calyra_core::parse::string_member;
using calyra_core::util::exists;
using calyra_core::util::query_id;
using calyra_core::value::opt_text;

// The task ?1 (by uuid) and every task below it as the tree reads, going
// below no task equal to the parameter `stop` (walk_stop's answer). UNION
// drops rows already seen, so a cycle in the parent links ends the walk.
#define TASK_SUBTREE_TO(stop)                                                                          \
  "WITH RECURSIVE subtree(id) AS ( SELECT id FROM tasks WHERE uuid = ?1 UNION SELECT t.id FROM tasks " \
  "t JOIN subtree s ON t.parent_id = s.id WHERE t.id IS NOT " stop " ) "

// Whether the fields `fields` (an SQL list of names) of the task being
// updated (a row of `tasks`) were last written before the parameter `ts`: by
// its own operations as the history records them, so that an edit of another
// field does not shield the row from a cascade; a row the history knows
// nothing of compares its updated_at. COMPLETION_OLDER_THAN is the test for
// the completion's fields.
#define GROUP_OLDER_THAN(fields, ts)                                                                           \
  "(CASE WHEN EXISTS (SELECT 1 FROM history_log h WHERE h.entity_uuid = tasks.uuid AND h.entity_type = "    \
  "'task') THEN NOT EXISTS (SELECT 1 FROM history_log h WHERE h.entity_uuid = tasks.uuid AND h.entity_type " \
  "= 'task' AND (h.operation = 'create' OR h.field IN (" fields ")) AND h.op_timestamp >= " ts             \
  ") ELSE updated_at < " ts " END)"
#define COMPLETION_OLDER_THAN(ts)                                                                              \
  GROUP_OLDER_THAN("'completed', 'completed_at', 'complete_cascade', 'complete_recurring', 'recurrence'", ts)

constexpr std::string_view kListByUuid = "SELECT id FROM lists WHERE uuid = ?1";
constexpr std::string_view kSectionByUuid = "SELECT id FROM sections WHERE uuid = ?1";
constexpr std::string_view kTaskByUuid = "SELECT id FROM tasks WHERE uuid = ?1";

// Where a walk down from the task stops, so that a loop of parent links is
// broken at the same row as on every other device (tree_loops.h); NULL when
// the walk needs no stop.
EngineResult<SqlValue> walk_stop(SqlConn& conn, std::string_view uuid) {
  LET(id, query_id(conn, kTaskByUuid, uuid));
  if (!id) return SqlValue();
  LET(stop, calyra_core::tree_loops::walk_down_stop(conn, "SELECT parent_id, uuid FROM tasks WHERE id = ?1", *id));
  return stop ? SqlValue(*stop) : SqlValue();
}
// The inbox the migrations seed; a create without a list goes there.
constexpr std::int64_t kInboxListId = 1;

// The task's list, parent task and section, each as (uuid, deleted_at).
constexpr std::string_view kTaskParents =
    "SELECT l.uuid, l.deleted_at, p.uuid, p.deleted_at, s.uuid, s.deleted_at FROM tasks t JOIN lists l ON l.id = "
    "t.list_id LEFT JOIN tasks p ON p.id = t.parent_id LEFT JOIN sections s ON s.id = t.section_id WHERE t.uuid = ?1";

// A task created or moved into a deleted list, under a deleted task or into
// a deleted section ends as that delete leaves the tasks it finds there:
// tombstoned with the list or the parent, ungrouped by the section.
EngineResult<void> follow_deleted_parents_of(SqlConn& conn, std::string_view uuid) {
  return follow_deleted_parents(conn, kTaskParents, uuid, {list::apply_list, apply_task, section::apply_section});
}

// The list of a create: the named list (deleted ones count), else the inbox
// while it is live; nothing when there is no such list.
EngineResult<std::optional<std::int64_t>> create_list(SqlConn& conn, const Json& obj) {
  if (const std::string* list_uuid = string_member(obj, "list_uuid")) {
    return query_id(conn, kListByUuid, *list_uuid);
  }
  LET(inbox, conn.query_opt("SELECT 1 FROM lists WHERE id = ?1 AND deleted_at IS NULL", {SqlValue(kInboxListId)}));
  return inbox ? std::optional<std::int64_t>(kInboxListId) : std::nullopt;
}

EngineResult<void> follow_parent_cascades(SqlConn& conn, std::string_view uuid, std::string_view ts);

// The parent a create names: its id, list and section.
struct ParentRow {
  SqlValue id;
  std::int64_t list_id = 0;
  SqlValue section_id;
};

EngineResult<std::optional<ParentRow>> resolve_parent(SqlConn& conn, const std::string* parent_uuid) {
  if (!parent_uuid) return std::optional<ParentRow>();
  LET(row, conn.query_opt("SELECT id, list_id, section_id FROM tasks WHERE uuid = ?1", {SqlValue(*parent_uuid)}));
  if (!row || row->size() < 3 || !(*row)[1].integer()) return std::optional<ParentRow>();
  return std::optional<ParentRow>(ParentRow{(*row)[0], *(*row)[1].integer(), (*row)[2]});
}

EngineResult<void> apply_task_create(SqlConn& conn, std::string_view uuid, OptText value, std::string_view ts) {
  LET(obj, parse_obj(value));
  LET(list_id, create_list(conn, obj));
  if (!list_id) return {};
  LET(found, exists(conn, "SELECT 1 FROM tasks WHERE uuid = ?1", uuid));
  if (found) return {};
  LET(parent_row, resolve_parent(conn, string_member(obj, "parent_uuid")));
  const SqlValue parent = parent_row ? parent_row->id : SqlValue();
  // A subtask lives where its parent lives, though the parent moved on
  // another device after the subtask was made.
  if (parent_row) list_id = parent_row->list_id;
  LET(position,
      create_position(conn, obj,
                      "SELECT COALESCE(MAX(position), 0) + 1000 FROM tasks WHERE list_id = ?1 AND parent_id IS ?2 AND "
                      "deleted_at IS NULL",
                      {SqlValue(*list_id), parent}));
  LET(section_found, resolve_id(conn, kSectionByUuid, string_member(obj, "section_uuid")));
  const SqlValue section_id = parent_row ? parent_row->section_id : or_null(section_found);
  TRY(run(conn,
          "INSERT INTO tasks (list_id, title, position, uuid, completed, due_date, completed_at, notes, "
          "archived_at, section_id, recurrence, parent_id, auto_completed, created_at, updated_at) VALUES "
          "(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, ?15)",
          {SqlValue(*list_id), SqlValue(text_or(obj, "title", "Untitled")), SqlValue(position), SqlValue(uuid),
           SqlValue(flag_or(obj, "completed", false)), text_or_null(obj, "due_date"),
           text_or_null(obj, "completed_at"), SqlValue(text_or(obj, "notes", "")), text_or_null(obj, "archived_at"),
           section_id, text_or_null(obj, "recurrence"), parent,
           SqlValue(flag_or(obj, "auto_completed", false)), SqlValue(ts), SqlValue(ts)}));
  if (parent_row) TRY(follow_parent_cascades(conn, uuid, ts));
  return follow_deleted_parents_of(conn, uuid);
}

// A subtask made before its parent's archive or completion cascade, which
// arrived here first, ends as the cascade would have left it had it come
// second: the parent's latest write of each, if later than the create, is
// applied again, and reaches the new row alone among rows it reached before.
EngineResult<void> follow_parent_cascades(SqlConn& conn, std::string_view uuid, std::string_view ts) {
  static constexpr std::string_view kLatest =
      "SELECT h.field, h.value, h.op_timestamp FROM history_log h JOIN tasks c ON c.uuid = ?1 JOIN tasks p ON "
      "p.id = c.parent_id WHERE h.entity_uuid = p.uuid AND h.entity_type = 'task' AND h.field IN ({}) AND "
      "h.op_timestamp > ?2 ORDER BY h.op_timestamp DESC LIMIT 1";
  static const std::string kArchive = fmt::format(kLatest, "'archived_at'");
  static const std::string kCompletion = fmt::format(
      kLatest, "'completed', 'completed_at', 'complete_cascade', 'complete_recurring', 'recurrence'");
  LET(archive, conn.query_opt(kArchive, {SqlValue(uuid), SqlValue(ts)}));
  if (archive && archive->size() >= 3) {
    LET(archived, parse_optional_string_value((*archive)[1].text() ? OptText(*(*archive)[1].text()) : OptText()));
    TRY(run(conn, "UPDATE tasks SET archived_at = ?1 WHERE uuid = ?2", {opt_text(archived), SqlValue(uuid)}));
  }
  LET(completion, conn.query_opt(kCompletion, {SqlValue(uuid), SqlValue(ts)}));
  if (!completion || completion->size() < 3 || !(*completion)[0].text() || !(*completion)[2].text()) return {};
  const std::string field = *(*completion)[0].text();
  const std::string at = *(*completion)[2].text();
  const OptText value = (*completion)[1].text() ? OptText(*(*completion)[1].text()) : OptText();
  if (field == "complete_cascade" || field == "complete_recurring") {
    LET(obj, parse_obj(value));
    const bool completes = field == "complete_recurring" || flag_or(obj, "completed", false);
    if (completes) {
      return run(conn,
                 "UPDATE tasks SET completed = 1, completed_at = COALESCE(?2, date(?3)), auto_completed = 1, "
                 "updated_at = " LATER_OF_UPDATED_AT_AND("?3") " WHERE uuid = ?1 AND completed = 0",
                 {SqlValue(uuid), text_or_null(obj, "completed_at"), SqlValue(at)});
    }
    return run(conn,
               "UPDATE tasks SET completed = 0, completed_at = NULL, auto_completed = 0, updated_at = "
               LATER_OF_UPDATED_AT_AND("?2") " WHERE uuid = ?1 AND auto_completed = 1",
               {SqlValue(uuid), SqlValue(at)});
  }
  return {};
}

// Fields that set one column of the task itself.

EngineResult<void> set_title(SqlConn& conn, const FieldUpdate& u) {
  // A value that is not a JSON string binds NULL, which the NOT NULL rule
  // of the column refuses with SQLite's message.
  return set_string_or(conn, "UPDATE tasks SET title = ?1, updated_at = ?2 WHERE uuid = ?3", u, std::nullopt);
}

EngineResult<void> set_notes(SqlConn& conn, const FieldUpdate& u) {
  return set_string_or(conn, "UPDATE tasks SET notes = ?1, updated_at = ?2 WHERE uuid = ?3", u, "");
}

EngineResult<void> set_due_date(SqlConn& conn, const FieldUpdate& u) {
  return set_string_or(conn, "UPDATE tasks SET due_date = ?1, updated_at = ?2 WHERE uuid = ?3", u, std::nullopt);
}

EngineResult<void> set_completed_at(SqlConn& conn, const FieldUpdate& u) {
  return set_string_or(conn, "UPDATE tasks SET completed_at = ?1, updated_at = ?2 WHERE uuid = ?3", u, std::nullopt);
}

EngineResult<void> set_recurrence(SqlConn& conn, const FieldUpdate& u) {
  return set_string_or(conn, "UPDATE tasks SET recurrence = ?1, updated_at = ?2 WHERE uuid = ?3", u, std::nullopt);
}

EngineResult<void> set_position(SqlConn& conn, const FieldUpdate& u) {
  return set_i64(conn, "UPDATE tasks SET position = ?1, updated_at = ?2 WHERE uuid = ?3", u);
}

EngineResult<void> set_completed(SqlConn& conn, const FieldUpdate& u) {
  // Only JSON true completes; anything else (1, "true", null) reopens.
  LET(completed, parse_bool_value(u.value));
  return run(conn,
             completed ? "UPDATE tasks SET completed = 1, completed_at = date(?1), auto_completed = 0, "
                         "updated_at = ?1 WHERE uuid = ?2"
                       : "UPDATE tasks SET completed = 0, completed_at = NULL, auto_completed = 0, "
                         "updated_at = ?1 WHERE uuid = ?2",
             {SqlValue(u.ts), SqlValue(u.uuid)});
}

// The descendants take the archive time without a change of their own.
EngineResult<void> set_archived_at(SqlConn& conn, const FieldUpdate& u) {
  LET(archived, parse_optional_string_value(u.value));
  LET(stop, walk_stop(conn, u.uuid));
  TRY(run(conn,
          TASK_SUBTREE_TO("?3") "UPDATE tasks SET archived_at = ?2 WHERE id IN (SELECT id FROM subtree) AND uuid != ?1 "
                                "AND " GROUP_OLDER_THAN("'archived_at'", "?4"),
          {SqlValue(u.uuid), opt_text(archived), stop, SqlValue(u.ts)}));
  return run(conn, "UPDATE tasks SET archived_at = ?1, updated_at = ?2 WHERE uuid = ?3",
             {opt_text(archived), SqlValue(u.ts), SqlValue(u.uuid)});
}

// The task alone moves to another list, leaving its section.
EngineResult<void> set_list(SqlConn& conn, const FieldUpdate& u) {
  LET(list_uuid, parse_string_value(u.value));
  if (!list_uuid) return {};
  LET(list_id, query_id(conn, kListByUuid, *list_uuid));
  if (!list_id) return {};
  TRY(run(conn, "UPDATE tasks SET list_id = ?1, section_id = NULL, updated_at = ?2 WHERE uuid = ?3",
          {SqlValue(*list_id), SqlValue(u.ts), SqlValue(u.uuid)}));
  return follow_deleted_parents_of(conn, u.uuid);
}

EngineResult<void> set_section(SqlConn& conn, const FieldUpdate& u) {
  LET(section_uuid, parse_optional_string_value(u.value));
  if (!section_uuid) {
    return run(conn, "UPDATE tasks SET section_id = NULL, updated_at = ?1 WHERE uuid = ?2",
               {SqlValue(u.ts), SqlValue(u.uuid)});
  }
  LET(section_id, query_id(conn, kSectionByUuid, *section_uuid));
  if (!section_id) return {};
  TRY(run(conn, "UPDATE tasks SET section_id = ?1, updated_at = ?2 WHERE uuid = ?3",
          {SqlValue(*section_id), SqlValue(u.ts), SqlValue(u.uuid)}));
  return follow_deleted_parents_of(conn, u.uuid);
}

// The task becomes a root of another list, without section; its subtree
// follows into the list, keeping its parent links.
EngineResult<void> move_to_list(SqlConn& conn, const FieldUpdate& u) {
  LET(obj, parse_obj(u.value));
  LET(list_id, resolve_id(conn, kListByUuid, string_member(obj, "list_uuid")));
  if (!list_id) return {};
  LET(stop, walk_stop(conn, u.uuid));
  TRY(run(conn,
          TASK_SUBTREE_TO("?3") "UPDATE tasks SET list_id = ?2, section_id = NULL WHERE id IN (SELECT id FROM "
                                "subtree) AND uuid != ?1",
          {SqlValue(u.uuid), SqlValue(*list_id), stop}));
  TRY(run(conn,
          "UPDATE tasks SET list_id = ?1, section_id = NULL, position = ?2, parent_id = NULL, updated_at = ?3 "
          "WHERE uuid = ?4",
          {SqlValue(*list_id), SqlValue(i64_member(obj, "position").value_or(0)), SqlValue(u.ts),
           SqlValue(u.uuid)}));
  return follow_deleted_parents_of(conn, u.uuid);
}

// Under another task of the same list (its section follows the parent's),
// or out to the root with a null parent. Under a deleted parent the task
// and its subtree are tombstoned as the parent's delete would have done.
EngineResult<void> move_into(SqlConn& conn, const FieldUpdate& u) {
  LET(obj, parse_obj(u.value));
  const Json* parent_uuid = member(obj, "parent_uuid");
  if (!parent_uuid) return {};
  const SqlValue position(i64_member(obj, "position").value_or(0));
  if (parent_uuid->is_null()) {
    return run(conn,
               "UPDATE tasks SET parent_id = NULL, position = ?1, auto_completed = 0, updated_at = ?2 WHERE "
               "uuid = ?3",
               {position, SqlValue(u.ts), SqlValue(u.uuid)});
  }
  // A task under itself is refused (field_clock.h, SELF_PARENT_MOVE).
  if (!parent_uuid->is_string() || parent_uuid->get_ref<const std::string&>() == u.uuid) return {};
  LET(parent, conn.query_opt("SELECT id, list_id, section_id FROM tasks WHERE uuid = ?1",
                              {SqlValue(parent_uuid->get_ref<const std::string&>())}));
  if (!parent || parent->size() < 3) return {};
  const SqlRow& p = *parent;
  // A parent that another device moved to another list meanwhile takes the
  // task there too: a move that ran here only while both shared a list would
  // leave this device with another tree than one that saw the moves the
  // other way round.
  LET(stop, walk_stop(conn, u.uuid));
  TRY(run(conn,
          TASK_SUBTREE_TO("?3") "UPDATE tasks SET section_id = ?2, list_id = ?4 WHERE id IN (SELECT id FROM subtree) "
                                "AND uuid != ?1",
          {SqlValue(u.uuid), p[2], stop, p[1]}));
  TRY(run(conn,
          "UPDATE tasks SET parent_id = ?1, position = ?2, section_id = ?3, list_id = ?6, auto_completed = 0, "
          "updated_at = ?4 WHERE uuid = ?5",
          {p[0], position, p[2], SqlValue(u.ts), SqlValue(u.uuid), p[1]}));
  return follow_deleted_parents_of(conn, u.uuid);
}

// Into a section of its list (or out of any, with null), as a root; the
// subtree takes the same section.
EngineResult<void> move_to_section(SqlConn& conn, const FieldUpdate& u) {
  LET(obj, parse_obj(u.value));
  const Json* section_uuid = member(obj, "section_uuid");
  if (!section_uuid || !(section_uuid->is_null() || section_uuid->is_string())) return {};
  SqlValue section;
  if (section_uuid->is_string()) {
    LET(id, query_id(conn, kSectionByUuid, section_uuid->get_ref<const std::string&>()));
    if (!id) return {};
    section = SqlValue(*id);
  }
  LET(stop, walk_stop(conn, u.uuid));
  TRY(run(conn,
          TASK_SUBTREE_TO("?3") "UPDATE tasks SET section_id = ?2 WHERE id IN (SELECT id FROM subtree) AND uuid != ?1",
          {SqlValue(u.uuid), section, stop}));
  TRY(run(conn,
          "UPDATE tasks SET section_id = ?1, position = ?2, parent_id = NULL, updated_at = ?3 WHERE uuid = ?4",
          {section, SqlValue(i64_member(obj, "position").value_or(0)), SqlValue(u.ts), SqlValue(u.uuid)}));
  return follow_deleted_parents_of(conn, u.uuid);
}

// Completes this occurrence and ends its recurrence; the open live
// descendants older than the operation are completed by cascade.
EngineResult<void> complete_recurring(SqlConn& conn, const FieldUpdate& u) {
  LET(obj, parse_obj(u.value));
  const SqlValue completed_at = text_or_null(obj, "completed_at");
  TRY(run(conn,
          "UPDATE tasks SET completed = 1, completed_at = COALESCE(?1, date(?2)), recurrence = NULL, "
          "auto_completed = 0, updated_at = ?2 WHERE uuid = ?3",
          {completed_at, SqlValue(u.ts), SqlValue(u.uuid)}));
  LET(stop, walk_stop(conn, u.uuid));
  return run(conn,
             TASK_SUBTREE_TO("?4")
             "UPDATE tasks SET completed = 1, completed_at = COALESCE(?2, date(?3)), auto_completed "
             "= 1, updated_at = " LATER_OF_UPDATED_AT_AND("?3") " WHERE id IN (SELECT id FROM subtree) AND "
             "uuid != ?1 AND completed = 0 AND deleted_at IS NULL AND " COMPLETION_OLDER_THAN("?3"),
             {SqlValue(u.uuid), completed_at, SqlValue(u.ts), stop});
}

constexpr auto kFieldArms = std::to_array<FieldArm>({
    {"title", set_title},
    {"notes", set_notes},
    {"due_date", set_due_date},
    {"completed_at", set_completed_at},
    {"recurrence", set_recurrence},
    {"position", set_position},
    {"completed", set_completed},
    {"archived_at", set_archived_at},
    {"list_id", set_list},
    {"section_id", set_section},
    {"move", move_to_list},
    {"move_into", move_into},
    {"section_move", move_to_section},
    {"complete_recurring", complete_recurring},
});

}  // namespace

EngineResult<void> apply_task(SqlConn& conn, std::string_view uuid, std::string_view op, OptText field, OptText value,
                              std::string_view ts) {
  return apply_op(conn, "task", {apply_task_create, apply_task_update, apply_task_delete}, uuid, op, field, value, ts);
}

// The field an update is tested as (field_clock::kTaskToRoot).
static std::string_view clock_field(const OptText& field, const OptText& value) {
  if (field != "move_into") return field ? std::string_view(*field) : std::string_view();
  auto obj = parse_obj(value);
  const Json* parent = obj ? member(*obj, "parent_uuid") : nullptr;
  return parent && parent->is_null() ? field_clock::kTaskToRoot : std::string_view(*field);
}

EngineResult<void> apply_task_update(SqlConn& conn, std::string_view uuid, OptText field, OptText value,
                                     std::string_view ts) {
  LET(stored, conn.query_opt("SELECT updated_at FROM tasks WHERE uuid = ?1", {SqlValue(uuid)}));
  const std::string* updated_at = stored && !stored->empty() ? (*stored)[0].text() : nullptr;
  if (!updated_at) return {};
  // The cascade tests each row it touches instead of the task once.
  if (field == "complete_cascade") return apply_task_complete_cascade(conn, uuid, value, ts);
  LET(verdict, field_clock::test_update(conn, "task", uuid, clock_field(field, value), ts, false));
  if (!verdict.passes) return {};
  if (!field) return engine_fail(update_requires_field());
  TRY(apply_field(conn, kFieldArms, "task", *field, FieldUpdate{uuid, value, ts}));
  return field_clock::keep_latest_updated_at(conn, "task", uuid, verdict, ts);
}

// The task and its subtree as the tree reads, tombstoned at `ts`; an
// earlier delete's time stays. A task's delete leaves updated_at, but a
// task that a list's delete reached later took that delete's time, which
// this earlier delete takes back (TOMBSTONE_TIMES), as where it came first.
static EngineResult<void> tombstone_subtree(SqlConn& conn, std::string_view uuid, std::string_view ts) {
  LET(stop, walk_stop(conn, uuid));
  return run(conn,
             TASK_SUBTREE_TO("?3")
             "UPDATE tasks SET deleted_at = MIN(COALESCE(deleted_at, ?2), ?2), updated_at = CASE WHEN deleted_at > ?2 "
             "AND updated_at <= deleted_at THEN MIN(updated_at, " OWN_WRITES_OF("tasks", "task") ") ELSE updated_at "
             "END, title = '', notes = '' WHERE id IN (SELECT id FROM subtree) AND (deleted_at IS NULL OR deleted_at "
             "> ?2)",
             {SqlValue(uuid), SqlValue(ts), stop});
}

EngineResult<void> apply_task_delete(SqlConn& conn, std::string_view uuid, std::string_view ts) {
  TRY(tombstone_subtree(conn, uuid, ts));
  // A task moved (or made) under one of the deleted tasks after the delete,
  // or under one of them by its last move before the delete, goes with them.
  static const std::string kMovedAway = moved_under_deleted_sql("task", "tasks", "tasks", "'move_into'", "'$.parent_uuid'",
                              "'list_id', 'section_id', 'move', 'move_into', 'section_move'");
  return reach_moved_away(conn, kMovedAway, ts, tombstone_subtree);
}

EngineResult<void> tombstone_with_list(SqlConn& conn, std::string_view uuid, std::string_view ts) {
  LET(stop, walk_stop(conn, uuid));
  return run(conn,
             TASK_SUBTREE_TO("?3") "UPDATE tasks SET " TOMBSTONE_TIMES("tasks", "task", "?2") ", title = '', notes = '' "
                                   "WHERE id IN (SELECT id FROM subtree) AND (deleted_at IS NULL OR deleted_at > ?2)",
             {SqlValue(uuid), SqlValue(ts), stop});
}

EngineResult<void> apply_task_complete_cascade(SqlConn& conn, std::string_view uuid, OptText value,
                                               std::string_view ts) {
  LET(obj, parse_obj(value));
  LET(stop, walk_stop(conn, uuid));
  if (flag_or(obj, "completed", false)) {
    const SqlValue completed_at = text_or_null(obj, "completed_at");
    TRY(run(conn,
            "UPDATE tasks SET completed = 1, completed_at = COALESCE(?2, date(?3)), auto_completed = 0, "
            "updated_at = " LATER_OF_UPDATED_AT_AND("?3") " WHERE uuid = ?1 AND " COMPLETION_OLDER_THAN("?3"),
            {SqlValue(uuid), completed_at, SqlValue(ts)}));
    return run(conn,
               TASK_SUBTREE_TO("?4")
               "UPDATE tasks SET completed = 1, completed_at = COALESCE(?2, date(?3)), "
               "auto_completed = 1, updated_at = " LATER_OF_UPDATED_AT_AND("?3") " WHERE id IN (SELECT id FROM "
               "subtree) AND uuid != ?1 AND completed = 0 AND deleted_at IS NULL AND " COMPLETION_OLDER_THAN("?3"),
               {SqlValue(uuid), completed_at, SqlValue(ts), stop});
  }
  TRY(run(conn,
          "UPDATE tasks SET completed = 0, completed_at = NULL, auto_completed = 0, updated_at = "
          LATER_OF_UPDATED_AT_AND("?2") " WHERE uuid = ?1 AND " COMPLETION_OLDER_THAN("?2"),
          {SqlValue(uuid), SqlValue(ts)}));
  return run(conn,
             TASK_SUBTREE_TO("?3")
             "UPDATE tasks SET completed = 0, completed_at = NULL, auto_completed = 0, updated_at = "
             LATER_OF_UPDATED_AT_AND("?2") " WHERE id IN (SELECT id FROM subtree) AND uuid != ?1 AND "
             "auto_completed = 1 AND deleted_at IS NULL AND " COMPLETION_OLDER_THAN("?2"),
             {SqlValue(uuid), SqlValue(ts), stop});
}

}  // namespace calyra_sync_engine::task
