/*
 * Maintains the tree of items inside a project: adding, listing, moving, editing and deleting them
 * in SQLite. Parent links can form loops in the stored rows, so the code that follows them has to
 * end on a loop: listing adjusts the parents it returns, moving checks the chain above the new
 * parent, and deleting collects each id once. Deletion marks an item, its live descendants and the
 * links touching them in one transaction. The setters write their fields straight to one row and
 * stamp it with the caller's time.
 */
#include "calyra_core/models/project_item.h"

#include <algorithm>
#include <unordered_set>

#include "calyra_core/text.h"
#include "calyra_core/uuid.h"
#include "models/model_support.h"
#include "models/tree_loops.h"

namespace calyra_core::models::project_item {
namespace {

constexpr std::string_view kColumns =
    "id, uuid, project_id, parent_id, name, start_date, end_date, is_milestone, percent_complete, "
    "not_applicable, notes, position, created_at, updated_at, deleted_at";

ProjectItem from_row(const sql::Row& r) {
  return ProjectItem{
      .id = r.get<std::int64_t>("id"),
      .uuid = r.get<std::string>("uuid"),
      .project_id = r.get<std::int64_t>("project_id"),
      .parent_id = r.get<std::optional<std::int64_t>>("parent_id"),
      .name = r.get<std::string>("name"),
      .start_date = r.get<std::optional<std::string>>("start_date"),
      .end_date = r.get<std::optional<std::string>>("end_date"),
      .is_milestone = r.get<bool>("is_milestone"),
      .percent_complete = r.get<std::int64_t>("percent_complete"),
      .not_applicable = r.get<bool>("not_applicable"),
      .notes = r.get<std::string>("notes"),
      .position = r.get<std::int64_t>("position"),
      .created_at = r.get<std::string>("created_at"),
      .updated_at = r.get<std::string>("updated_at"),
      .deleted_at = r.get<std::optional<std::string>>("deleted_at"),
  };
}

std::string select_from(std::string_view rest) {
  return std::string("SELECT ").append(kColumns).append(" FROM project_items ").append(rest);
}

// The writers of percent_complete pass through here, which keeps what they store within 0 to 100:
// 130 becomes 100 and -5 becomes 0.
std::int64_t clamp_percent(std::int64_t percent) { return std::clamp<std::int64_t>(percent, 0, 100); }

// The whole list is repeated, not each id: ids 7, 9 with two copies give 7, 9, 7, 9, matching two
// IN lists that stand one after the other.
std::vector<sql::Param> id_params(const std::vector<std::int64_t>& ids, int copies = 1) {
  std::vector<sql::Param> params;
  params.reserve(ids.size() * static_cast<std::size_t>(copies));
  for (int c = 0; c < copies; ++c)
    for (auto id : ids) params.emplace_back(id);
  return params;
}

// The time `ts` as ?1, then id_params: the bare "?" of an IN list number on
// from ?2.
std::vector<sql::Param> stamped_id_params(std::string_view ts, const std::vector<std::int64_t>& ids, int copies = 1) {
  std::vector<sql::Param> params{ts};
  std::vector<sql::Param> rest = id_params(ids, copies);
  params.insert(params.end(), rest.begin(), rest.end());
  return params;
}

// The item and its live descendants, one query per level. Each id is taken
// once, so a parent cycle among the rows ends the walk instead of looping.
CoreResult<std::vector<std::int64_t>> collect_subtree(const sql::Connection& conn, std::int64_t id) {
  // The starting id is taken without looking it up, so the result is never empty and its IN lists
  // always have a placeholder. For item 1 with children 2 and 3, and 4 below 2, the frontier goes
  // {1}, {2, 3}, {4}, then empty, after three queries. A deleted child is not followed, so live
  // rows below it are not collected.
  std::vector<std::int64_t> all{id};
  std::unordered_set<std::int64_t> seen{id};
  std::vector<std::int64_t> frontier{id};
  while (!frontier.empty()) {
    auto children = conn.query_map(
        "SELECT id FROM project_items WHERE deleted_at IS NULL AND parent_id IN (" +
            sql::placeholders(frontier.size()) + ")",
        id_params(frontier), [](const sql::Row& r) { return r.get<std::int64_t>(0); });
    if (!children) return fail(children.error());
    frontier.clear();
    for (auto child : *children) {
      // insert reports false for an id already taken. If 1 and 2 are each other's parent, the
      // query for 2 returns 1 again, nothing joins the frontier and the loop ends.
      if (seen.insert(child).second) {
        all.push_back(child);
        frontier.push_back(child);
      }
    }
  }
  return all;
}

}  // namespace

CoreResult<std::int64_t> add_item(const sql::Connection& conn, const std::optional<std::string>& uuid,
                                  std::int64_t project_id, std::optional<std::int64_t> parent_id,
                                  std::string_view name, const std::optional<std::string>& start_date,
                                  const std::optional<std::string>& end_date, bool is_milestone,
                                  std::int64_t percent_complete, std::optional<std::int64_t> position) {
  // A position given by the caller is stored as it is; otherwise the item goes 1000 past its
  // largest live sibling.
  if (!position) {
    // IS rather than = because parent_id is NULL for top-level items, and = never matches NULL.
    // With = each new top-level item would get position 1000, whatever its siblings have.
    auto next = conn.query_row<std::int64_t>(
        "SELECT COALESCE(MAX(position), 0) + 1000 FROM project_items "
        "WHERE project_id = ?1 AND parent_id IS ?2 AND deleted_at IS NULL",
        {project_id, parent_id});
    if (!next) return fail(next.error());
    position = *next;
  }
  return detail::insert(conn,
                        "INSERT INTO project_items (uuid, project_id, parent_id, name, start_date, end_date, "
                        "is_milestone, percent_complete, position) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9)",
                        {uuid ? *uuid : new_uuid(), project_id, parent_id, trim_ws(name), start_date, end_date,
                         is_milestone, clamp_percent(percent_complete), *position});
}

CoreResult<ProjectItem> get_item(const sql::Connection& conn, std::int64_t id) {
  return conn.query_one(select_from("WHERE id = ?1"), {id}, from_row);
}

// Deleted items are returned too, so a caller that wants live ones must look at deleted_at.
CoreResult<ProjectItem> get_item_by_uuid(const sql::Connection& conn, std::string_view uuid) {
  return conn.query_one(select_from("WHERE uuid = ?1"), {uuid}, from_row);
}

CoreResult<std::vector<ProjectItem>> list_items(const sql::Connection& conn, std::int64_t project_id) {
  // The loop search reads deleted rows as well, since a loop can run through them, while the list
  // below returns live items.
  auto heads = detail::loop_heads(conn, "SELECT id, parent_id, uuid FROM project_items WHERE project_id = ?1",
                                  {project_id});
  if (!heads) return fail(heads.error());
  return conn.query_map(
      select_from("WHERE project_id = ?1 AND deleted_at IS NULL ORDER BY position ASC, uuid ASC"),
      {project_id}, [&](const sql::Row& r) {
        ProjectItem item = from_row(r);
        // Replaces the parent in the returned copy, using the loop heads found above; the stored
        // link stays as it is.
        item.parent_id = detail::tree_parent(*heads, item.id, item.parent_id);
        return item;
      });
}

CoreResult<void> move_item(const sql::Connection& conn, std::int64_t id, std::optional<std::int64_t> parent_id,
                           std::int64_t position, std::string_view ts) {
  // Moving to the top level needs no checks, as an item without a parent cannot close a loop.
  if (parent_id) {
    auto item = get_item(conn, id);
    if (!item) return fail(item.error());
    auto parent = get_item(conn, *parent_id);
    if (!parent) return fail(parent.error());
    if (item->project_id != parent->project_id)
      return fail(CoreError::invalid_arg("cannot move an item into another project"));
    // Each row of the walk up is read once, so a stored parent cycle that
    // does not hold the item ends it.
    auto inside = detail::chain_reaches(conn, "SELECT parent_id FROM project_items WHERE id = ?1", *parent_id, id);
    if (!inside) return fail(inside.error());
    // With 3 below 2 and 2 below 1, moving 1 under 3 walks up from 3 through 2 to 1 and is
    // refused, because it would cut the three off as a loop.
    if (*inside) return fail(CoreError::invalid_arg("cannot move an item into its own subtree"));
  }
  return detail::write(
      conn, "UPDATE project_items SET parent_id = ?1, position = ?2, updated_at = ?4 WHERE id = ?3",
      {parent_id, position, id, ts});
}

CoreResult<void> delete_item(const sql::Connection& conn, std::int64_t id, std::string_view ts) {
  return detail::in_transaction(conn, [&]() -> CoreResult<void> {
    // The ids must be collected before anything is marked: the walk follows live rows, so it would
    // no longer find descendants that are already deleted.
    auto ids = collect_subtree(conn, id);
    if (!ids) return fail(ids.error());
    const std::string in_list = "(" + sql::placeholders(ids->size()) + ")";
    // SQLite numbers a bare ? one past the largest number used so far, so ?1 has to come before
    // the lists in the text. For ids 7 and 9 the first list takes ?2 and ?3 and the second ?4 and
    // ?5, which is why the ids are bound twice. Testing both ends also catches links to items
    // outside the subtree.
    if (auto r = detail::write(conn,
                               "UPDATE project_links SET deleted_at = ?1, updated_at = MAX(COALESCE(updated_at, "
                               "''), ?1) "
                               "WHERE deleted_at IS NULL AND (pred_id IN " +
                                   in_list + " OR succ_id IN " + in_list + ")",
                               stamped_id_params(ts, *ids, 2));
        !r)
      return r;
    // One IN list here, so one copy of the ids. Rows that are already deleted keep their first
    // deletion time.
    return detail::write(conn,
                         // Blanked as every other device's applier leaves them.
                         "UPDATE project_items SET deleted_at = ?1, updated_at = MAX(COALESCE(updated_at, ''), ?1), "
                         "name = '', start_date = NULL, end_date = NULL WHERE deleted_at IS NULL AND id IN " +
                             in_list,
                         stamped_id_params(ts, *ids));
  });
}

CoreResult<void> rename_item(const sql::Connection& conn, std::int64_t id, std::string_view name, std::string_view ts) {
  return detail::write(conn, "UPDATE project_items SET name = ?1, updated_at = ?3 WHERE id = ?2",
                       {trim_ws(name), id, ts});
}

CoreResult<void> set_item_dates(const sql::Connection& conn, std::int64_t id,
                                const std::optional<std::string>& start_date,
                                const std::optional<std::string>& end_date, bool is_milestone, std::string_view ts) {
  // The three fields are written together, so a caller changing one must pass the current values
  // of the others; an absent date is stored as NULL.
  return detail::write(conn,
                       "UPDATE project_items SET start_date = ?1, end_date = ?2, is_milestone = ?3, "
                       "updated_at = ?5 WHERE id = ?4",
                       {start_date, end_date, is_milestone, id, ts});
}

CoreResult<void> set_item_notes(const sql::Connection& conn, std::int64_t id, std::string_view notes,
                                std::string_view ts) {
  // Notes are stored exactly as given, unlike names, which are trimmed.
  return detail::write(conn, "UPDATE project_items SET notes = ?1, updated_at = ?3 WHERE id = ?2",
                       {notes, id, ts});
}

CoreResult<void> set_percent_complete(const sql::Connection& conn, std::int64_t id,
                                      std::int64_t percent_complete, std::string_view ts) {
  return detail::write(
      conn, "UPDATE project_items SET percent_complete = ?1, updated_at = ?3 WHERE id = ?2",
      {clamp_percent(percent_complete), id, ts});
}

CoreResult<void> set_not_applicable(const sql::Connection& conn, std::int64_t id, bool not_applicable,
                                    std::optional<std::int64_t> percent_complete, std::string_view ts) {
  // Without a percentage the stored one is left alone, so switching the flag on and off again does
  // not lose progress.
  if (!percent_complete)
    return detail::write(
        conn, "UPDATE project_items SET not_applicable = ?1, updated_at = ?3 WHERE id = ?2",
        {not_applicable, id, ts});
  // Flag and percentage change in one statement, so a reader never sees one without the other.
  return detail::write(conn,
                       "UPDATE project_items SET not_applicable = ?1, percent_complete = ?2, "
                       "updated_at = ?4 WHERE id = ?3",
                       {not_applicable, clamp_percent(*percent_complete), id, ts});
}

CoreResult<void> set_item_position(const sql::Connection& conn, std::int64_t id, std::int64_t position,
                                   std::string_view ts) {
  // Siblings are not renumbered, so two items can end up with the same position; list_items then
  // orders them by uuid.
  return detail::write(conn, "UPDATE project_items SET position = ?1, updated_at = ?3 WHERE id = ?2",
                       {position, id, ts});
}

}  // namespace calyra_core::models::project_item
