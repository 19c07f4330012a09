#include "calyra_sync_engine/appliers/project.h"

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "try.h"
#include "calyra_sync_engine/link_key.h"

namespace calyra_sync_engine::project {
namespace {

using calyra_core::parse::bool_member;
using calyra_core::parse::i64_member;
using calyra_core::parse::member;
using calyra_core::parse::parse_i64_value;
using calyra_core::parse::parse_obj;
using calyra_core::parse::string_member;
using calyra_core::util::exists;
using calyra_core::util::query_id;

// The item ?1 (by id) and all its descendants, live or tombstoned; UNION
// ends the walk even on a cycle of parent links.
#define ITEM_SUBTREE                                                                                   \
  "WITH RECURSIVE subtree(id) AS ( SELECT id FROM project_items WHERE id = ?1 UNION SELECT i.id FROM " \
  "project_items i JOIN subtree s ON i.parent_id = s.id ) SELECT id FROM subtree"

// A percentage: an integer clamped to 0..100; anything else is 0.
std::int64_t percent(std::optional<std::int64_t> n) { return std::clamp<std::int64_t>(n.value_or(0), 0, 100); }

// ---- projects

EngineResult<void> create_project(SqlConn& conn, std::string_view uuid, OptText value, std::string_view ts) {
  LET(obj, parse_obj(value));
  LET(found, exists(conn, "SELECT 1 FROM projects WHERE uuid = ?1", uuid));
  if (found) return {};
  LET(position,
          create_position(conn, obj, "SELECT COALESCE(MAX(position), 0) + 1000 FROM projects WHERE deleted_at IS NULL",
                          {}));
  // A create that carries deleted_at arrives as a tombstone.
  return run(conn,
             "INSERT INTO projects (uuid, name, description, status, position, updated_at, deleted_at) "
             "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)",
             {uuid, text_or(obj, "name", ""), text_or(obj, "description", ""), text_or(obj, "status", "active"),
              position, ts, text_or_null(obj, "deleted_at")});
}

EngineResult<void> set_project_name(SqlConn& conn, const FieldUpdate& u) {
  return set_string(conn, "UPDATE projects SET name = ?1, updated_at = ?2 WHERE uuid = ?3", u);
}

EngineResult<void> set_project_description(SqlConn& conn, const FieldUpdate& u) {
  return set_string(conn, "UPDATE projects SET description = ?1, updated_at = ?2 WHERE uuid = ?3", u);
}

// Any string is stored; the statuses the models use are not enforced here.
EngineResult<void> set_project_status(SqlConn& conn, const FieldUpdate& u) {
  return set_string(conn, "UPDATE projects SET status = ?1, updated_at = ?2 WHERE uuid = ?3", u);
}

EngineResult<void> set_project_position(SqlConn& conn, const FieldUpdate& u) {
  return set_i64(conn, "UPDATE projects SET position = ?1, updated_at = ?2 WHERE uuid = ?3", u);
}

constexpr auto kProjectArms = std::to_array<FieldArm>({
    {"name", set_project_name},
    {"description", set_project_description},
    {"status", set_project_status},
    {"position", set_project_position},
});

EngineResult<void> delete_project(SqlConn& conn, std::string_view uuid, std::string_view ts) {
  LET(id, query_id(conn, "SELECT id FROM projects WHERE uuid = ?1", uuid));
  if (!id) return {};
  return run_all(
      conn,
      {
          "UPDATE project_links SET " TOMBSTONE_TIMES("project_links", "project_link", "?2") " WHERE (deleted_at IS NULL OR deleted_at > ?2) AND pred_id IN ( "
          "SELECT id FROM project_items WHERE project_id = ?1)",
          "UPDATE project_items SET " TOMBSTONE_TIMES("project_items", "project_item", "?2") ", name = '', start_date = NULL, "
          "end_date = NULL WHERE (deleted_at IS NULL OR deleted_at > ?2) AND project_id = ?1",
          "UPDATE projects SET " TOMBSTONE_TIMES("projects", "project", "?2") ", name = '', description = '' WHERE (deleted_at IS NULL OR deleted_at > ?2) AND id = ?1",
      },
      {*id, ts});
}

// ---- items

EngineResult<void> create_item(SqlConn& conn, std::string_view uuid, OptText value, std::string_view ts) {
  LET(obj, parse_obj(value));
  LET(found, exists(conn, "SELECT 1 FROM project_items WHERE uuid = ?1", uuid));
  if (found) return {};
  LET(project_id, resolve_id(conn, "SELECT id FROM projects WHERE uuid = ?1 AND deleted_at IS NULL",
                                 string_member(obj, "project_uuid")));
  if (!project_id) return {};
  SqlValue parent_id;
  if (const std::string* parent = string_member(obj, "parent_uuid")) {
    // A deleted parent takes the item as its delete would have (below).
    LET(item, conn.query_opt("SELECT id, project_id FROM project_items WHERE uuid = ?1", {SqlValue(*parent)}));
    if (!item || item->size() < 2 || (*item)[1] != SqlValue(*project_id)) return {};
    parent_id = (*item)[0];
  }
  // Items of one parent (the top level included) are siblings.
  LET(position, create_position(conn, obj,
                                    "SELECT COALESCE(MAX(position), 0) + 1000 FROM project_items WHERE project_id = ?1 "
                                    "AND parent_id IS ?2 AND deleted_at IS NULL",
                                    {*project_id, parent_id}));
  TRY(run(conn,
             "INSERT INTO project_items (uuid, project_id, parent_id, name, start_date, end_date, is_milestone, "
             "percent_complete, not_applicable, notes, position, updated_at, deleted_at) "
             "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13)",
             {uuid, *project_id, parent_id, text_or(obj, "name", ""), text_or_null(obj, "start_date"),
              text_or_null(obj, "end_date"), flag_or(obj, "is_milestone", false),
              percent(i64_member(obj, "percent_complete")), flag_or(obj, "not_applicable", false),
              text_or(obj, "notes", ""), position, ts, text_or_null(obj, "deleted_at")}));
  return follow_deleted_parents(
      conn, "SELECT p.uuid, p.deleted_at FROM project_items i JOIN project_items p ON p.id = i.parent_id WHERE i.uuid = ?1",
      uuid, {apply_project_item});
}

EngineResult<void> set_item_name(SqlConn& conn, const FieldUpdate& u) {
  return set_string(conn, "UPDATE project_items SET name = ?1, updated_at = ?2 WHERE uuid = ?3", u);
}

EngineResult<void> set_item_notes(SqlConn& conn, const FieldUpdate& u) {
  return set_string(conn, "UPDATE project_items SET notes = ?1, updated_at = ?2 WHERE uuid = ?3", u);
}

EngineResult<void> set_item_position(SqlConn& conn, const FieldUpdate& u) {
  return set_i64(conn, "UPDATE project_items SET position = ?1, updated_at = ?2 WHERE uuid = ?3", u);
}

EngineResult<void> set_item_percent(SqlConn& conn, const FieldUpdate& u) {
  const std::int64_t n = parse_i64_value(u.value);
  return run(conn, "UPDATE project_items SET percent_complete = ?1, updated_at = ?2 WHERE uuid = ?3",
             {percent(n), u.ts, u.uuid});
}

// The assignments of a compound update, numbered in the order they are added.
class Assignments {
 public:
  void set(std::string_view column, SqlValue v) {
    params_.push_back(std::move(v));
    add(std::string(column) + " = ?" + std::to_string(params_.size()));
  }
  void set_null(std::string_view column) { add(std::string(column) + " = NULL"); }

  // Stamps updated_at and runs the update; nothing at all when no key was set.
  EngineResult<void> run(SqlConn& conn, const FieldUpdate& u) {
    if (sql_.empty()) return {};
    set("updated_at", SqlValue(u.ts));
    params_.emplace_back(u.uuid);
    const std::string sql = "UPDATE project_items SET " + sql_ + " WHERE uuid = ?" + std::to_string(params_.size());
    auto changed = conn.execute(sql, params_);
    if (!changed) return engine_fail(std::move(changed.error()));
    return {};
  }

 private:
  void add(const std::string& piece) { sql_ += (sql_.empty() ? "" : ", ") + piece; }

  std::string sql_;
  std::vector<SqlValue> params_;
};

// What a move's "parent_uuid" does: reparent, or stop without writing.
enum class MoveKind { Reparent, Stop };

// The new parent must be an item of the moved item's project, live or
// tombstoned (then the move is followed by the parent's delete).
EngineResult<MoveKind> new_parent(SqlConn& conn, const FieldUpdate& u, const std::string& parent, Assignments& set) {
  // An item under itself is refused, position and all (field_clock.h,
  // SELF_PARENT_MOVE).
  if (parent == u.uuid) return MoveKind::Stop;
  LET(own_project, query_id(conn, "SELECT project_id FROM project_items WHERE uuid = ?1", u.uuid));
  LET(item, conn.query_opt("SELECT id, project_id FROM project_items WHERE uuid = ?1", {SqlValue(parent)}));
  if (!item || item->size() < 2 || !(*item)[0].integer()) return MoveKind::Stop;
  // A move under the item's own descendant is stored as told, as for
  // lists and pages; the readers of the outline break such a loop.
  const std::int64_t* project = (*item)[1].integer();
  if (!project || *project != own_project) return MoveKind::Stop;
  set.set("parent_id", (*item)[0]);
  return MoveKind::Reparent;
}

EngineResult<void> move_item(SqlConn& conn, const FieldUpdate& u) {
  LET(obj, parse_obj(u.value));
  Assignments set;
  if (const Json* parent = member(obj, "parent_uuid")) {
    if (parent->is_null()) {
      set.set_null("parent_id");
    } else if (parent->is_string()) {
      LET(kind, new_parent(conn, u, parent->get<std::string>(), set));
      if (kind == MoveKind::Stop) return {};
    }
  }
  if (member(obj, "position")) set.set("position", i64_member(obj, "position").value_or(0));
  TRY(set.run(conn, u));
  // Under a tombstoned parent the parent's delete, applied again at its own
  // time, takes the item and its subtree as it would had it come second.
  return follow_deleted_parents(
      conn, "SELECT p.uuid, p.deleted_at FROM project_items i JOIN project_items p ON p.id = i.parent_id WHERE i.uuid = ?1",
      u.uuid, {apply_project_item});
}

EngineResult<void> set_item_dates(SqlConn& conn, const FieldUpdate& u) {
  LET(obj, parse_obj(u.value));
  Assignments set;
  for (const char* key : {"start_date", "end_date"}) {
    if (member(obj, key)) set.set(key, text_or_null(obj, key));
  }
  if (member(obj, "is_milestone")) set.set("is_milestone", flag_or(obj, "is_milestone", false));
  return set.run(conn, u);
}

EngineResult<void> set_item_progress(SqlConn& conn, const FieldUpdate& u) {
  LET(obj, parse_obj(u.value));
  Assignments set;
  if (member(obj, "not_applicable")) set.set("not_applicable", flag_or(obj, "not_applicable", false));
  if (member(obj, "percent_complete")) set.set("percent_complete", percent(i64_member(obj, "percent_complete")));
  return set.run(conn, u);
}

constexpr auto kItemArms = std::to_array<FieldArm>({
    {"name", set_item_name},
    {"notes", set_item_notes},
    {"position", set_item_position},
    {"percent_complete", set_item_percent},
    {"move", move_item},
    {"dates", set_item_dates},
    {"progress", set_item_progress},
});

// ---- links

// The stored item named by the value's text `key`, with its project, live
// or deleted: a link made before another device deleted one of its items is
// stored there too, and settling its key ends it with the item.
EngineResult<std::optional<std::pair<std::int64_t, std::int64_t>>> item_of(SqlConn& conn, const Json& obj,
                                                                           std::string_view key) {
  using Item = std::optional<std::pair<std::int64_t, std::int64_t>>;
  const std::string* uuid = string_member(obj, key);
  if (!uuid) return Item();
  LET(row, conn.query_opt("SELECT id, project_id FROM project_items WHERE uuid = ?1", {SqlValue(*uuid)}));
  if (!row || row->size() < 2) return Item();
  const std::int64_t* id = (*row)[0].integer();
  const std::int64_t* project_id = (*row)[1].integer();
  return id && project_id ? Item(std::pair(*id, *project_id)) : Item();
}

EngineResult<void> create_link(SqlConn& conn, std::string_view uuid, OptText value, std::string_view ts) {
  LET(obj, parse_obj(value));
  LET(found, exists(conn, "SELECT 1 FROM project_links WHERE uuid = ?1", uuid));
  if (found) return {};
  LET(pred, item_of(conn, obj, "pred_uuid"));
  if (!pred) return {};
  LET(succ, item_of(conn, obj, "succ_uuid"));
  if (!succ) return {};
  if (pred->second != succ->second || pred->first == succ->first) return {};
  const std::int64_t lag = i64_member(obj, "lag_days").value_or(0);
  TRY(run(conn,
          "INSERT INTO project_links (uuid, pred_id, succ_id, lag_days, created_at, updated_at) "
          "VALUES (?1, ?2, ?3, ?4, ?5, ?5)",
          {uuid, pred->first, succ->first, lag, ts}));
  return link_key::settle(conn, link_key::Family::ProjectLink, uuid);
}

EngineResult<void> set_lag(SqlConn& conn, const FieldUpdate& u) {
  return set_i64(conn, "UPDATE project_links SET lag_days = ?1, updated_at = ?2 WHERE uuid = ?3", u);
}

constexpr auto kLinkArms = std::to_array<FieldArm>({{"lag_days", set_lag}});

EngineResult<void> update_project(SqlConn& conn, std::string_view uuid, OptText field, OptText value,
                                  std::string_view ts) {
  return apply_update(conn, "SELECT updated_at FROM projects WHERE uuid = ?1", Gate::Standard, "project", kProjectArms,
                      uuid, field, value, ts);
}

// A move under an item deleted before it (or after it, with no move
// between) that lost to a later move still takes the item and its subtree
// with it.
EngineResult<void> update_project_item(SqlConn& conn, std::string_view uuid, OptText field, OptText value,
                                       std::string_view ts) {
  static const std::string kStaleTarget =
      stale_move_target_sql("project_item", "project_items", "$.parent_uuid", "'move'");
  static const StaleMove kStale{"move", &kStaleTarget, project_item_delete_by_uuid};
  return apply_update(conn, Gate::Standard, "project_item", kItemArms, kStale, uuid, field, value, ts);
}

EngineResult<void> update_project_link(SqlConn& conn, std::string_view uuid, OptText field, OptText value,
                                       std::string_view ts) {
  return apply_update(conn, "SELECT updated_at FROM project_links WHERE uuid = ?1", Gate::Standard, "project_link",
                      kLinkArms, uuid, field, value, ts);
}

EngineResult<void> delete_project_link(SqlConn& conn, std::string_view uuid, std::string_view ts) {
  TRY(run(conn, "UPDATE project_links SET " TOMBSTONE_TIMES("project_links", "project_link", "?1") " WHERE uuid = ?2 AND (deleted_at IS NULL OR deleted_at > ?1)",
          {ts, uuid}));
  return link_key::settle(conn, link_key::Family::ProjectLink, uuid, ts);
}

}  // namespace

EngineResult<void> apply_project(SqlConn& conn, std::string_view uuid, std::string_view op, OptText field,
                                 OptText value, std::string_view ts) {
  return apply_op(conn, "project", {create_project, update_project, delete_project}, uuid, op, field, value, ts);
}

EngineResult<void> apply_project_item(SqlConn& conn, std::string_view uuid, std::string_view op, OptText field,
                                      OptText value, std::string_view ts) {
  return apply_op(conn, "project_item", {create_item, update_project_item, project_item_delete_by_uuid}, uuid, op,
                  field, value, ts);
}

EngineResult<void> apply_project_link(SqlConn& conn, std::string_view uuid, std::string_view op, OptText field,
                                      OptText value, std::string_view ts) {
  return apply_op(conn, "project_link", {create_link, update_project_link, delete_project_link}, uuid, op, field, value,
                  ts);
}

EngineResult<std::optional<std::pair<std::int64_t, std::int64_t>>> live_item(SqlConn& conn, std::string_view uuid) {
  using Item = std::optional<std::pair<std::int64_t, std::int64_t>>;
  LET(row, conn.query_opt("SELECT id, project_id FROM project_items WHERE uuid = ?1 AND deleted_at IS NULL",
                          {SqlValue(uuid)}));
  if (!row || row->size() < 2) return Item();
  const std::int64_t* id = (*row)[0].integer();
  const std::int64_t* project_id = (*row)[1].integer();
  return id && project_id ? Item(std::pair(*id, *project_id)) : Item();
}

// The item and its subtree, with the links that touch them, tombstoned at
// `ts`; an earlier delete's time stays.
static EngineResult<void> tombstone_item_subtree(SqlConn& conn, std::string_view uuid, std::string_view ts) {
  LET(id, query_id(conn, "SELECT id FROM project_items WHERE uuid = ?1", uuid));
  if (!id) return {};
  return run_all(
      conn,
      {
          "UPDATE project_links SET " TOMBSTONE_TIMES("project_links", "project_link", "?2") " WHERE (deleted_at IS NULL OR deleted_at > ?2) AND (pred_id IN "
          "(" ITEM_SUBTREE ") OR succ_id IN (" ITEM_SUBTREE "))",
          "UPDATE project_items SET " TOMBSTONE_TIMES("project_items", "project_item", "?2") ", name = '', start_date = NULL, "
          "end_date = NULL WHERE (deleted_at IS NULL OR deleted_at > ?2) AND id IN (" ITEM_SUBTREE ")",
      },
      {*id, ts});
}

EngineResult<void> project_item_delete_by_uuid(SqlConn& conn, std::string_view uuid, std::string_view ts) {
  TRY(tombstone_item_subtree(conn, uuid, ts));
  // An item moved under one of the deleted items after the delete, or under
  // one of them by its last move before it, goes with them, as tasks do.
  static const std::string kMovedAway =
      moved_under_deleted_sql("project_item", "project_items", "project_items", "'move'", "'$.parent_uuid'", "'move'");
  return reach_moved_away(conn, kMovedAway, ts, tombstone_item_subtree);
}

}  // namespace calyra_sync_engine::project
