#include "calyra_sync_engine/appliers/task.h"

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "calyra_core/tree_loops.h"
#include "calyra_sync_engine/appliers/list.h"
#include "appliers/task_cascades.h"
#include "calyra_sync_engine/field_clock.h"
#include "crossed_delete.h"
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

// The list the task is in (0 for a missing task).
EngineResult<std::int64_t> list_of(SqlConn& conn, std::string_view uuid) {
  LET(row, conn.query_opt("SELECT list_id FROM tasks WHERE uuid = ?1", {SqlValue(uuid)}));
  return row && !row->empty() && (*row)[0].integer() ? *(*row)[0].integer() : 0;
}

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

// Whether the section `s` (an alias) was deleted by a delete of its own, as
// its history tells; one that went with its list keeps its tasks, as the
// list's delete leaves them. A section the history knows nothing of counts
// by its deleted_at.
#define SECTION_DELETED_ITSELF(s)                                                                           \
  "(" s ".deleted_at IS NOT NULL AND (EXISTS (SELECT 1 FROM history_log h WHERE h.entity_uuid = " s ".uuid " \
  "AND h.entity_type = 'section' AND h.operation = 'delete') OR NOT EXISTS (SELECT 1 FROM history_log h "   \
  "WHERE h.entity_uuid = " s ".uuid AND h.entity_type = 'section')))"

// The task's list, parent task and section, each as (uuid, deleted_at); the
// section's only where it was deleted by its own delete.
constexpr std::string_view kTaskParents =
    "SELECT l.uuid, l.deleted_at, p.uuid, p.deleted_at, s.uuid, CASE WHEN " SECTION_DELETED_ITSELF("s")
    " THEN s.deleted_at END FROM tasks t JOIN lists l ON l.id = t.list_id LEFT JOIN tasks p ON p.id = t.parent_id "
    "LEFT JOIN sections s ON s.id = t.section_id WHERE t.uuid = ?1";

EngineResult<void> tombstone_subtree(SqlConn& conn, std::string_view uuid, std::string_view ts);
EngineResult<void> tombstone_under_deleted_parent(SqlConn& conn, std::string_view uuid);
EngineResult<void> tombstone_as_deleted_at(SqlConn& conn, std::string_view uuid, std::string_view ts);

// A task created or moved into a deleted list, under a deleted task or into
// a deleted section ends as that delete leaves the tasks it finds there:
// tombstoned with the list or the parent, ungrouped by the section.
//
// A move under a task of its own subtree closes a loop of parent links, and
// the task that heads the loop reads as having no parent, so the parent's
// delete replayed here walks past it. Where the move came first, that
// delete reached the task all the same, through its placement under the
// deleted parent (moved_under_deleted_sql); so a task still live under a
// deleted parent goes with it here too, whichever arrived first.
EngineResult<void> follow_deleted_parents_of(SqlConn& conn, std::string_view uuid) {
  TRY(follow_deleted_parents(conn, kTaskParents, uuid, {list::apply_list, apply_task, section::apply_section}));
  // A section's own delete leaves no task in it, though another delete came
  // earlier (the replay above runs the earliest one only).
  LET(in_deleted_section, exists(conn, "SELECT 1 FROM tasks t JOIN sections s ON s.id = t.section_id WHERE t.uuid = "
                                      "?1 AND s.deleted_at IS NOT NULL", uuid));
  if (!in_deleted_section) return tombstone_under_deleted_parent(conn, uuid);
  LET(stop, walk_stop(conn, uuid));
  TRY(run(conn,
          TASK_SUBTREE_TO("?2") "UPDATE tasks SET section_id = NULL WHERE id IN (SELECT id FROM subtree) AND "
                                "section_id = (SELECT t.section_id FROM tasks t JOIN sections s ON s.id = t.section_id "
                                "WHERE t.uuid = ?1 AND " SECTION_DELETED_ITSELF("s") ")",
          {SqlValue(uuid), stop}));
  return tombstone_under_deleted_parent(conn, uuid);
}

// A task deleted later than the parent it is now under takes the parent's
// earlier time, as the parent's delete gives it where that comes last.
EngineResult<void> tombstone_under_deleted_parent(SqlConn& conn, std::string_view uuid) {
  LET(parent, conn.query_opt("SELECT p.deleted_at FROM tasks t JOIN tasks p ON p.id = t.parent_id WHERE t.uuid = ?1 "
                             "AND p.deleted_at IS NOT NULL AND (t.deleted_at IS NULL OR t.deleted_at > p.deleted_at)",
                             {SqlValue(uuid)}));
  if (!parent || parent->empty() || !(*parent)[0].text()) return {};
  return tombstone_as_deleted_at(conn, uuid, *(*parent)[0].text());
}

// The task and its subtree tombstoned as the delete at `ts` that took a
// task above them leaves its rows: where a list was deleted at that time,
// that task went with the list, whose delete reached these rows too where
// it came after them; else a task's delete did.
EngineResult<void> tombstone_as_deleted_at(SqlConn& conn, std::string_view uuid, std::string_view ts) {
  LET(with_list, exists(conn, "SELECT 1 FROM lists WHERE deleted_at = ?1", ts));
  return with_list ? tombstone_with_list(conn, uuid, ts) : tombstone_subtree(conn, uuid, ts);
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
  TRY(follow_deleted_parents_of(conn, uuid));
  return settle_cascades_after(conn, PendingOp{uuid, "", value ? *value : std::string_view(), ts});
}

// The subtree of the task takes its list and section.
EngineResult<void> subtree_follows(SqlConn& conn, std::string_view uuid) {
  LET(stop, walk_stop(conn, uuid));
  return run(conn,
             TASK_SUBTREE_TO("?2") "UPDATE tasks SET (list_id, section_id) = (SELECT list_id, section_id FROM tasks "
                                   "WHERE uuid = ?1) WHERE id IN (SELECT id FROM subtree) AND uuid != ?1",
             {SqlValue(uuid), stop});
}

// The uuids of a row of one text, joined by char(31) (group_concat).
std::vector<std::string> uuids_of(const std::optional<SqlRow>& row) {
  std::vector<std::string> out;
  const std::string* joined = row && !row->empty() ? (*row)[0].text() : nullptr;
  for (std::size_t at = 0; joined && at < joined->size();) {
    std::size_t end = joined->find('\x1f', at);
    if (end == std::string::npos) end = joined->size();
    out.push_back(joined->substr(at, end - at));
    at = end + 1;
  }
  return out;
}

// A task's list and section (local ids; a NULL section for none).
struct Placement {
  SqlValue list_id, section_id;
};

// An operation of a task being applied, which its history does not hold
// yet but which counts as held where a place is worked out from it.
struct Pending {
  std::string_view uuid, field, value, ts;
};

// The latest write of the task ?1 before ?2 of the fields in ?3 (a JSON
// array; "" for its create) after ?4, as (field, value, time): of those its
// history holds and the pending operation (?5 its task, ?6 field, ?7 value,
// ?8 time).
constexpr std::string_view kLatestPlacing =
    "SELECT f, v, t FROM (SELECT COALESCE(field, '') AS f, value AS v, op_timestamp AS t, id FROM history_log "
    "WHERE entity_uuid = ?1 AND entity_type = 'task' AND op_timestamp < ?2 AND op_timestamp > ?4 AND (operation = "
    "'update' OR (operation = 'create' AND field IS NULL)) AND COALESCE(field, '') IN (SELECT value FROM "
    "json_each(?3)) AND NOT " SELF_PARENT_MOVE("history_log") " UNION ALL SELECT ?6, ?7, ?8, 9e18 WHERE ?5 = ?1 AND "
    "?8 < ?2 AND ?8 > ?4 AND ?6 IN (SELECT value FROM json_each(?3))) ORDER BY t DESC, id DESC LIMIT 1";

// The deletion time of the container ?1 (of the table filled in) that a
// move of the task ?3 at ?2 names, where it was deleted before ?2, or after
// it with no move of the task (of the fields filled in) between the two.
constexpr std::string_view kStaleTarget =
    "SELECT deleted_at FROM {0} WHERE uuid = ?1 AND deleted_at IS NOT NULL AND (deleted_at < ?2 OR NOT EXISTS "
    "(SELECT 1 FROM history_log n WHERE n.entity_uuid = ?3 AND n.entity_type = 'task' AND n.field IN ({1}) AND "
    "n.op_timestamp > ?2 AND n.op_timestamp < {0}.deleted_at AND NOT " SELF_PARENT_MOVE("n") "))";

// Whether the move names the task as its own parent (SELF_PARENT_MOVE).
bool is_self_parent_move(const Pending& move) {
  if (move.field != "move" && move.field != "move_into") return false;
  auto obj = parse_obj(move.value);
  const std::string* parent = obj ? string_member(*obj, "parent_uuid") : nullptr;
  return parent && *parent == move.uuid;
}

EngineResult<std::optional<SqlRow>> latest_placing(SqlConn& conn, std::string_view uuid, std::string_view before,
                                                   std::string_view fields, std::string_view after,
                                                   const Pending* pending) {
  // A refused move under itself placed nothing, as in the history.
  if (pending && is_self_parent_move(*pending)) pending = nullptr;
  return conn.query_opt(kLatestPlacing,
                        {SqlValue(uuid), SqlValue(before), SqlValue(fields), SqlValue(after),
                         pending ? SqlValue(pending->uuid) : SqlValue(), pending ? SqlValue(pending->field) : SqlValue(),
                         pending ? SqlValue(pending->value) : SqlValue(), pending ? SqlValue(pending->ts) : SqlValue()});
}

// The local id of a row of `table` (lists or sections) named by `uuid`, or
// NULL.
EngineResult<SqlValue> id_of(SqlConn& conn, std::string_view sql, const std::string* uuid) {
  LET(id, resolve_id(conn, sql, uuid));
  return id ? SqlValue(*id) : SqlValue();
}

OptText text_cell(const SqlRow& row, std::size_t n) {
  return n < row.size() && row[n].text() ? OptText(*row[n].text()) : OptText();
}

// The task's own writes of its list or section between `after` and
// `before`, laid over `p` in their order (a list write leaves no section).
EngineResult<Placement> own_list_writes(SqlConn& conn, std::string_view uuid, std::string_view after,
                                        std::string_view before, Placement p, const Pending* pending) {
  LET(list, latest_placing(conn, uuid, before, R"(["list_id"])", after, pending));
  std::string list_at;
  if (list && list->size() >= 3 && (*list)[2].text()) {
    LET(named, parse_string_value(text_cell(*list, 1)));
    LET(id, id_of(conn, kListByUuid, named ? &*named : nullptr));
    if (!id.is_null()) p = Placement{id, SqlValue()};
    list_at = *(*list)[2].text();
  }
  LET(section, latest_placing(conn, uuid, before, R"(["section_id"])", list_at.empty() ? after : list_at, pending));
  if (section && section->size() >= 3) {
    LET(named, parse_optional_string_value(text_cell(*section, 1)));
    if (!named) {
      p.section_id = SqlValue();
    } else {
      LET(id, id_of(conn, kSectionByUuid, &*named));
      if (!id.is_null()) p.section_id = id;
    }
  }
  return p;
}

EngineResult<Placement> placement_at(SqlConn& conn, std::string_view uuid, std::string_view ts,
                                     const Pending* pending, std::vector<std::string>& chain);

// Where the task's move at `at` left it when the move named no list (a move
// to the top level or into a section, or one that made it the head of a
// loop of parent links): where it was just before, and in the section the
// move names. Its own list and section writes until `ts` are laid over.
EngineResult<Placement> kept_placement(SqlConn& conn, std::string_view uuid, std::string_view at,
                                       std::string_view ts, std::string_view field, const Json& obj,
                                       const Pending* pending) {
  std::vector<std::string> chain;
  LET(p, placement_at(conn, uuid, at, pending, chain));
  if (field == "section_move") {
    LET(section, id_of(conn, kSectionByUuid, string_member(obj, "section_uuid")));
    p.section_id = section;
  }
  return own_list_writes(conn, uuid, at, ts, p, pending);
}

// Where the task was just before `ts`, as its recorded history and its
// parents' tell, whatever order that history arrived in: a subtask is
// where its parent is; a root is where its last move made it one (a move to
// the top level or into a section keeps the list it had then), its own list
// and section writes since laid over. Where parent links close a loop, the
// loop's head (tree_loops.h) reads as a root that its last move left where
// it was. Where the history knows nothing, or a walk runs too deep, the
// row's present place. `chain` holds the tasks walked up through so far.
EngineResult<Placement> placement_at(SqlConn& conn, std::string_view uuid, std::string_view ts,
                                     const Pending* pending, std::vector<std::string>& chain) {
  LET(row, conn.query_opt("SELECT list_id, section_id FROM tasks WHERE uuid = ?1", {SqlValue(uuid)}));
  const Placement present = row && row->size() >= 2 ? Placement{(*row)[0], (*row)[1]} : Placement{};
  if (chain.size() > 64) return present;
  LET(last, latest_placing(conn, uuid, ts, R"(["", "move", "move_into", "section_move"])", "", pending));
  if (!last || last->size() < 3 || !(*last)[0].text() || !(*last)[2].text()) return present;
  const std::string field = *(*last)[0].text();
  const std::string at = *(*last)[2].text();
  auto obj = parse_obj(text_cell(*last, 1));
  if (!obj) return present;
  const Json* parent = member(*obj, "parent_uuid");
  if ((field.empty() || field == "move_into") && parent && parent->is_string()) {
    const std::string& parent_uuid = parent->get_ref<const std::string&>();
    chain.emplace_back(uuid);
    if (auto seen = std::find(chain.begin(), chain.end(), parent_uuid); seen != chain.end()) {
      const std::string head = *std::min_element(seen, chain.end());
      if (head != uuid) return placement_at(conn, head, ts, pending, chain);
      return kept_placement(conn, uuid, at, ts, field, *obj, pending);
    }
    LET(found, exists(conn, "SELECT 1 FROM tasks WHERE uuid = ?1", parent_uuid));
    if (!found) return present;
    return placement_at(conn, parent_uuid, ts, pending, chain);
  }
  if (field.empty()) {
    LET(list, create_list(conn, *obj));
    LET(section, id_of(conn, kSectionByUuid, string_member(*obj, "section_uuid")));
    return own_list_writes(conn, uuid, at, ts, list ? Placement{SqlValue(*list), section} : present, pending);
  }
  if (field == "move") {
    LET(list, id_of(conn, kListByUuid, string_member(*obj, "list_uuid")));
    return own_list_writes(conn, uuid, at, ts, list.is_null() ? present : Placement{list, SqlValue()}, pending);
  }
  return kept_placement(conn, uuid, at, ts, field, *obj, pending);
}

// Where the task is once the operation `pending` of it is applied, as its
// history and that operation tell (placement_at, after every known time).
EngineResult<Placement> placement_now(SqlConn& conn, const Pending& pending) {
  std::vector<std::string> chain;
  // "~" sorts after every timestamp.
  return placement_at(conn, pending.uuid, "~", &pending, chain);
}

// After the move `pending` of a task out of the list `old_list`: the tasks
// of that list moved after the move's time by moves that name no list (so
// took the list they had then from the tasks above them: made roots, or
// heads of a loop of parent links) take the place their history now gives
// them, with the move counted, and what hangs below them follows. Where the
// move came first, a row below the task then went along with it before it
// was moved.
EngineResult<void> carry_rows_of_list_made_roots_since(SqlConn& conn, const Pending& pending,
                                                       const SqlValue& old_list) {
  LET(roots, conn.query_opt("SELECT group_concat(t.uuid, char(31)) FROM tasks t WHERE t.list_id = ?1 AND t.uuid != ?3 "
                            "AND EXISTS (SELECT 1 FROM history_log a WHERE a.entity_uuid = t.uuid AND a.entity_type = "
                            "'task' AND a.op_timestamp > ?2 AND a.field IN ('move_into', 'section_move'))",
                            {old_list, SqlValue(pending.ts), SqlValue(pending.uuid)}));
  for (const std::string& uuid : uuids_of(roots)) {
    std::vector<std::string> chain;
    LET(place, placement_at(conn, uuid, "~", &pending, chain));
    TRY(run(conn, "UPDATE tasks SET list_id = ?1, section_id = ?2 WHERE uuid = ?3",
            {place.list_id, place.section_id, SqlValue(uuid)}));
    TRY(subtree_follows(conn, uuid));
    TRY(follow_deleted_parents_of(conn, uuid));
  }
  return {};
}

// The same for the list the task stood in before the move and for the one
// it stood in at the move's time: a later move of it or of its parents that
// came first here has taken it elsewhere since, while the rows made roots
// from under it keep the list it had then.
EngineResult<void> carry_rows_made_roots_since(SqlConn& conn, const Pending& pending, std::int64_t old_list) {
  TRY(carry_rows_of_list_made_roots_since(conn, pending, SqlValue(old_list)));
  std::vector<std::string> chain;
  LET(then, placement_at(conn, pending.uuid, pending.ts, nullptr, chain));
  if (then.list_id.is_null() || then.list_id == SqlValue(old_list)) return {};
  return carry_rows_of_list_made_roots_since(conn, pending, then.list_id);
}

Pending pending_of(const FieldUpdate& u, std::string_view field) {
  return Pending{u.uuid, field, u.value ? *u.value : std::string_view(), u.ts};
}

// The task and its subtree take the place its history gives it
// (placement_now). Where the task now lies on a loop of parent links below
// its head, the head takes its own place too, and the loop below it
// follows: the move that closed the loop made that row a root as read.
EngineResult<void> settle_placement(SqlConn& conn, const Pending& pending) {
  LET(place, placement_now(conn, pending));
  TRY(run(conn, "UPDATE tasks SET list_id = ?1, section_id = ?2 WHERE uuid = ?3",
          {place.list_id, place.section_id, SqlValue(pending.uuid)}));
  LET(head, walk_stop(conn, pending.uuid));
  LET(head_uuid, conn.query_opt("SELECT uuid FROM tasks WHERE id = ?1", {head}));
  if (head_uuid && !head_uuid->empty() && (*head_uuid)[0].text()) {
    const std::string uuid = *(*head_uuid)[0].text();
    std::vector<std::string> chain;
    // "~" sorts after every timestamp.
    LET(head_place, placement_at(conn, uuid, "~", &pending, chain));
    TRY(run(conn, "UPDATE tasks SET list_id = ?1, section_id = ?2 WHERE uuid = ?3",
            {head_place.list_id, head_place.section_id, SqlValue(uuid)}));
    TRY(subtree_follows(conn, uuid));
  } else {
    TRY(subtree_follows(conn, pending.uuid));
  }
  return follow_deleted_parents_of(conn, pending.uuid);
}

// When the task's move `move`, which lost to a later move of the task, put
// it into a deleted list or under a deleted task: that container's deletion
// time, where the delete was earlier than the move or no other move of the
// task came between the two (so the delete reaches the task where it comes
// after both moves, moved_under_deleted_sql).
EngineResult<std::optional<std::string>> stale_move_into_deleted(SqlConn& conn, const Pending& move) {
  // A list's delete reaches the task until a move takes it to another list;
  // a task's, until any move takes it from under the task.
  static const std::string kList = fmt::format(
      kStaleTarget, "lists", "'list_id', 'move', 'move_into'");
  static const std::string kTask = fmt::format(
      kStaleTarget, "tasks", "'list_id', 'section_id', 'move', 'move_into', 'section_move'");
  const std::string* sql = &kList;
  std::optional<std::string> target;
  if (move.field == "list_id") {
    LET(named, parse_string_value(move.value));
    target = named;
  } else {
    LET(obj, parse_obj(move.value));
    const bool under = move.field == "move_into";
    const std::string* named = string_member(obj, under ? "parent_uuid" : "list_uuid");
    if (named && !(under && *named == move.uuid)) target = *named;
    if (under) sql = &kTask;
  }
  if (!target) return std::optional<std::string>();
  LET(row, conn.query_opt(*sql, {SqlValue(*target), SqlValue(move.ts), SqlValue(move.uuid)}));
  if (!row || row->empty() || !(*row)[0].text()) return std::optional<std::string>();
  return std::optional<std::string>(*(*row)[0].text());
}

// Where a move of the task that lost to a later one came before it, it
// found the list or task it names deleted and tombstoned the task (and its
// subtree), which the later move then carried on deleted: it does the same
// here.
EngineResult<void> follow_stale_move(SqlConn& conn, const Pending& move) {
  if (move.field != "move" && move.field != "move_into" && move.field != "list_id") return {};
  LET(deleted_at, stale_move_into_deleted(conn, move));
  if (!deleted_at) return {};
  return tombstone_as_deleted_at(conn, move.uuid, *deleted_at);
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
  LET(old_list, list_of(conn, u.uuid));
  TRY(run(conn,
          "UPDATE tasks SET list_id = ?1, section_id = NULL, position = ?2, parent_id = NULL, updated_at = ?3 "
          "WHERE uuid = ?4",
          {SqlValue(*list_id), SqlValue(i64_member(obj, "position").value_or(0)), SqlValue(u.ts),
           SqlValue(u.uuid)}));
  TRY(subtree_follows(conn, u.uuid));
  TRY(carry_rows_made_roots_since(conn, pending_of(u, "move"), old_list));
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
    LET(place, placement_now(conn, pending_of(u, "move_into")));
    TRY(run(conn,
            "UPDATE tasks SET parent_id = NULL, position = ?1, auto_completed = 0, list_id = ?4, section_id = ?5, "
            "updated_at = ?2 WHERE uuid = ?3",
            {position, SqlValue(u.ts), SqlValue(u.uuid), place.list_id, place.section_id}));
    TRY(subtree_follows(conn, u.uuid));
    return follow_deleted_parents_of(conn, u.uuid);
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
  LET(old_list, list_of(conn, u.uuid));
  TRY(run(conn,
          "UPDATE tasks SET parent_id = ?1, position = ?2, section_id = ?3, list_id = ?6, auto_completed = 0, "
          "updated_at = ?4 WHERE uuid = ?5",
          {p[0], position, p[2], SqlValue(u.ts), SqlValue(u.uuid), p[1]}));
  // The subtree is read once the move has been made: a move that breaks a
  // loop of parent links brings the loop's head below the task. A move that
  // makes the task the head of a loop leaves it where it was.
  TRY(settle_placement(conn, pending_of(u, "move_into")));
  TRY(carry_rows_made_roots_since(conn, pending_of(u, "move_into"), old_list));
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
  LET(old_list, list_of(conn, u.uuid));
  LET(place, placement_now(conn, pending_of(u, "section_move")));
  TRY(run(conn,
          "UPDATE tasks SET section_id = ?1, position = ?2, parent_id = NULL, list_id = ?5, updated_at = ?3 WHERE "
          "uuid = ?4",
          {section, SqlValue(i64_member(obj, "position").value_or(0)), SqlValue(u.ts), SqlValue(u.uuid),
           place.list_id}));
  TRY(subtree_follows(conn, u.uuid));
  TRY(carry_rows_made_roots_since(conn, pending_of(u, "section_move"), old_list));
  return follow_deleted_parents_of(conn, u.uuid);
}

// Completes this occurrence and ends its recurrence; the open descendants
// older than the operation, deleted ones too, are completed by cascade.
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
             "= 1 WHERE id IN (SELECT id FROM subtree) AND uuid != ?1 AND completed = 0 AND "
             COMPLETION_OLDER_THAN("?3"),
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

namespace {

bool is_placing(const OptText& field) {
  return field == "move" || field == "move_into" || field == "section_move" || field == "list_id";
}

EngineResult<void> update_task(SqlConn& conn, std::string_view uuid, OptText field, OptText value,
                               std::string_view ts);

// The field's own arm, then, for a move, the tombstones of deletes it took
// the task away from undone (crossed_delete.h).
EngineResult<void> apply_task_field(SqlConn& conn, std::string_view uuid, OptText field, OptText value,
                                    std::string_view ts) {
  LET(stored, conn.query_opt("SELECT updated_at, deleted_at FROM tasks WHERE uuid = ?1", {SqlValue(uuid)}));
  const std::string* updated_at = stored && !stored->empty() ? (*stored)[0].text() : nullptr;
  if (!updated_at) return {};
  const std::optional<std::string> deleted_at =
      stored->size() > 1 && (*stored)[1].text() ? std::optional<std::string>(*(*stored)[1].text()) : std::nullopt;
  TRY(update_task(conn, uuid, field, value, ts));
  if (!is_placing(field)) return {};
  return crossed_delete::settle(conn, {"task", uuid, *field, value, ts}, deleted_at);
}

EngineResult<void> update_task(SqlConn& conn, std::string_view uuid, OptText field, OptText value,
                               std::string_view ts) {
  // The cascade tests each row it touches instead of the task once.
  if (field == "complete_cascade") return apply_task_complete_cascade(conn, uuid, value, ts);
  LET(verdict, field_clock::test_update(conn, "task", uuid, clock_field(field, value), ts, false));
  if (!verdict.passes) {
    if (!field) return {};
    const Pending stale{uuid, *field, value ? *value : std::string_view(), ts};
    TRY(follow_stale_move(conn, stale));
    // A move older than the task's later moves still decides where a later
    // move that kept the task's list and section left it.
    // (Where the history holds no such later move, the test failed on the
    // row's updated_at alone, and the history cannot tell the place.)
    if (field != "move" && field != "move_into" && field != "section_move") return {};
    LET(later, latest_placing(conn, uuid, "~", R"(["move", "move_into", "section_move"])", ts, nullptr));
    if (!later) return {};
    LET(old_list, list_of(conn, uuid));
    TRY(settle_placement(conn, stale));
    // Rows made roots from under the task since kept the list it had then.
    return carry_rows_made_roots_since(conn, stale, old_list);
  }
  if (!field) return engine_fail(update_requires_field());
  TRY(apply_field(conn, kFieldArms, "task", *field, FieldUpdate{uuid, value, ts}));
  TRY(field_clock::keep_latest_updated_at(conn, "task", uuid, verdict, ts));
  // A move whose list or section lost to a later write of the task has
  // carried its subtree with the values it put back: the subtree takes the
  // task's own again.
  const bool kept_place = std::any_of(verdict.kept.begin(), verdict.kept.end(),
                                      [](std::string_view c) { return c == "list_id" || c == "section_id"; });
  if (!kept_place || (field != "move" && field != "move_into" && field != "section_move")) return {};
  return subtree_follows(conn, uuid);
}

}  // namespace

// The field's own arm, then the completion and archive it may change below
// the task (task_cascades.h), which no arrival order decides.
EngineResult<void> apply_task_update(SqlConn& conn, std::string_view uuid, OptText field, OptText value,
                                     std::string_view ts) {
  TRY(apply_task_field(conn, uuid, field, value, ts));
  if (!field) return {};
  return settle_cascades_after(conn, PendingOp{uuid, *field, value ? *value : std::string_view(), ts});
}

// The task and its subtree as the tree reads, tombstoned at `ts`; an
// earlier delete's time stays. A task's delete leaves updated_at, but a
// task that a list's delete reached later took that delete's time, which
// this earlier delete takes back (TOMBSTONE_TIMES), as where it came first.
namespace {

EngineResult<void> tombstone_subtree(SqlConn& conn, std::string_view uuid, std::string_view ts) {
  LET(stop, walk_stop(conn, uuid));
  return run(conn,
             TASK_SUBTREE_TO("?3")
             "UPDATE tasks SET deleted_at = MIN(COALESCE(deleted_at, ?2), ?2), updated_at = CASE WHEN deleted_at > ?2 "
             "AND updated_at <= deleted_at THEN MIN(updated_at, " OWN_WRITES_OF("tasks", "task") ") ELSE updated_at "
             "END, title = '', notes = '' WHERE id IN (SELECT id FROM subtree) AND (deleted_at IS NULL OR deleted_at "
             "> ?2)",
             {SqlValue(uuid), SqlValue(ts), stop});
}

}  // namespace

EngineResult<void> apply_task_delete(SqlConn& conn, std::string_view uuid, std::string_view ts) {
  // Replayed for a row placed under the task, a delete at a list's delete
  // time is that list's, and leaves the rows as it does.
  TRY(tombstone_as_deleted_at(conn, uuid, ts));
  // A task moved (or made) under one of the deleted tasks after the delete,
  // or under one of them by its last move before the delete, goes with them.
  static const std::string kMovedAway = moved_under_deleted_sql("task", "tasks", "tasks", "'move_into'", "'$.parent_uuid'",
                              "'list_id', 'section_id', 'move', 'move_into', 'section_move'");
  return reach_moved_away(conn, kMovedAway, ts, tombstone_as_deleted_at);
}

EngineResult<void> tombstone_placed_under_list_tasks(SqlConn& conn, std::string_view ts) {
  static const std::string kPlacedUnder =
      "SELECT h.entity_uuid FROM history_log h JOIN tasks t ON t.uuid = h.entity_uuid WHERE h.entity_type = 'task' "
      "AND (t.deleted_at IS NULL OR t.deleted_at > ?1) AND (h.field = 'move_into' OR (h.operation = 'create' AND "
      "h.field IS NULL)) AND h.op_timestamp > ?1 AND json_valid(h.value) AND json_extract(h.value, '$.parent_uuid') "
      "IN (SELECT x.uuid FROM tasks x WHERE x.deleted_at = ?1 AND NOT EXISTS (SELECT 1 FROM history_log m WHERE "
      "m.entity_uuid = x.uuid AND m.entity_type = 'task' AND m.field IN ('list_id', 'section_id', 'move', "
      "'move_into', 'section_move') AND m.op_timestamp > h.op_timestamp AND NOT " SELF_PARENT_MOVE("m") ")) LIMIT 1";
  return reach_moved_away(conn, kPlacedUnder, ts, tombstone_with_list);
}

EngineResult<void> tombstone_with_list(SqlConn& conn, std::string_view uuid, std::string_view ts) {
  LET(stop, walk_stop(conn, uuid));
  return run(conn,
             TASK_SUBTREE_TO("?3") "UPDATE tasks SET " TOMBSTONE_TIMES("tasks", "task", "?2") ", title = '', notes = '' "
                                   "WHERE id IN (SELECT id FROM subtree) AND (deleted_at IS NULL OR deleted_at > ?2)",
             {SqlValue(uuid), SqlValue(ts), stop});
}

EngineResult<void> tombstone_moved_out_of_lists(SqlConn& conn, std::string_view ts) {
  LET(moved, conn.query_opt("SELECT group_concat(uuid, char(31)) FROM (SELECT DISTINCT h.entity_uuid AS uuid FROM "
                            "history_log h JOIN tasks t ON t.uuid = h.entity_uuid WHERE h.entity_type = 'task' AND "
                            "(t.deleted_at IS NULL OR t.deleted_at > ?1) AND h.op_timestamp > ?1 AND h.field IN ('move', 'move_into', "
                            "'section_move', 'list_id'))",
                            {SqlValue(ts)}));
  // Just after each move since `ts` of a task the delete took: a row below
  // it then went into the deleted list with it where the delete came first.
  // ("~" sorts after the time itself and before the next one.)
  LET(carried, conn.query_opt("SELECT group_concat(t, char(31)) FROM (SELECT DISTINCT h.op_timestamp || '~' AS t "
                              "FROM history_log h JOIN tasks x ON x.uuid = h.entity_uuid WHERE h.entity_type = "
                              "'task' AND x.deleted_at = ?1 AND h.op_timestamp > ?1 AND h.field IN ('move', "
                              "'move_into', 'list_id'))",
                              {SqlValue(ts)}));
  std::vector<std::string> times = uuids_of(carried);
  times.insert(times.begin(), std::string(ts));
  for (const std::string& uuid : uuids_of(moved)) {
    for (const std::string& at : times) {
      LET(reachable, conn.query_opt("SELECT 1 FROM tasks WHERE uuid = ?1 AND (deleted_at IS NULL OR deleted_at > ?2)",
                                    {SqlValue(uuid), SqlValue(ts)}));
      if (!reachable) break;
      std::vector<std::string> chain;
      LET(place, placement_at(conn, uuid, at, nullptr, chain));
      LET(in_deleted,
          conn.query_opt("SELECT 1 FROM lists WHERE id = ?1 AND deleted_at = ?2", {place.list_id, SqlValue(ts)}));
      if (in_deleted) TRY(tombstone_with_list(conn, uuid, ts));
    }
  }
  return {};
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
               "auto_completed = 1 WHERE id IN (SELECT id FROM subtree) AND uuid != ?1 AND completed = 0 AND "
               COMPLETION_OLDER_THAN("?3"),
               {SqlValue(uuid), completed_at, SqlValue(ts), stop});
  }
  TRY(run(conn,
          "UPDATE tasks SET completed = 0, completed_at = NULL, auto_completed = 0, updated_at = "
          LATER_OF_UPDATED_AT_AND("?2") " WHERE uuid = ?1 AND " COMPLETION_OLDER_THAN("?2"),
          {SqlValue(uuid), SqlValue(ts)}));
  return run(conn,
             TASK_SUBTREE_TO("?3")
             "UPDATE tasks SET completed = 0, completed_at = NULL, auto_completed = 0 WHERE id IN (SELECT id "
             "FROM subtree) AND uuid != ?1 AND auto_completed = 1 AND " COMPLETION_OLDER_THAN("?2"),
             {SqlValue(uuid), SqlValue(ts), stop});
}

}  // namespace calyra_sync_engine::task
