/*
 * Stores the tree of task lists and groups and counts the tasks in it. Siblings are ordered by
 * `position`, which is meaningful only among live lists with the same parent; new and moved lists
 * go to the end, and reordering renumbers the siblings. Moves test for cycles before they write,
 * yet stored parent links may still form loops, so whole-tree reads treat certain lists as having
 * no parent. The count functions share one task filter and one step that adds child counts to
 * parents.
 */
#include "calyra_core/models/list.h"

#include "calyra_core/text.h"
#include "calyra_core/uuid.h"
#include "models/planning_support.h"
#include "models/tree_loops.h"

namespace calyra_core::models::list {
namespace {

// read_list fetches these columns by name, so their order is free, but each one must stay in the
// list.
constexpr std::string_view kSelectList =
    "SELECT id, uuid, name, parent_id, position, deleted_at, kind FROM lists";

TaskList read_list(const sql::Row& r) {
  return TaskList{
      .id = r.get<std::int64_t>("id"),
      .uuid = r.get<std::string>("uuid"),
      .name = r.get<std::string>("name"),
      .parent_id = r.get<std::optional<std::int64_t>>("parent_id"),
      .position = r.get<std::int64_t>("position"),
      .deleted_at = r.get<std::optional<std::string>>("deleted_at"),
      .kind = r.get<std::string>("kind"),
  };
}

// There are two levels of absence: a missing list is an error, while a list at the top level is a
// success that holds nullopt.
CoreResult<std::optional<std::int64_t>> parent_of(const sql::Connection& conn, std::int64_t id) {
  return conn.query_row<std::optional<std::int64_t>>("SELECT parent_id FROM lists WHERE id = ?1",
                                                     {id});
}

// Whether `candidate` is `start` or one of its ancestors.
CoreResult<bool> would_create_cycle(const sql::Connection& conn, std::int64_t start,
                                    std::int64_t candidate) {
  // Callers pass the intended parent as `start` and the list being moved as `candidate`. If C lies
  // in B and B in A, moving A into C walks C, B, A and answers true.
  return chain_reaches(conn, "SELECT parent_id FROM lists WHERE id = ?1", start, candidate);
}

CoreResult<void> renumber_siblings(const sql::Connection& conn,
                                   std::optional<std::int64_t> parent_id) {
  // IS, unlike =, also matches NULL, so one statement serves both top-level lists and children.
  // The id settles equal positions, which keeps the result the same from run to run.
  auto ids = query_ids(conn,
                       "SELECT id FROM lists WHERE parent_id IS ?1 AND deleted_at IS NULL "
                       "ORDER BY position ASC, id ASC",
                       {parent_id});
  if (!ids) return fail(ids.error());
  return number_in_order(conn, "UPDATE lists SET position = ?1 WHERE id = ?2", *ids);
}

// The lists whose parent link reads as absent (see tree_loops.h).
CoreResult<std::unordered_set<std::int64_t>> list_loop_heads(const sql::Connection& conn) {
  // Deleted lists are read too, so a loop that passes through one is still seen as a loop.
  return detail::loop_heads(conn, "SELECT id, parent_id, uuid FROM lists");
}

// Adds each live child list's direct count to its parent's, one level only.
template <class Count, class Add>
CoreResult<std::unordered_map<std::int64_t, Count>> roll_up_counts(
    const sql::Connection& conn, const std::unordered_map<std::int64_t, Count>& direct, Add add) {
  // If A holds B and B holds C, with 1, 2 and 4 tasks of their own, the result is 3 for A, 6 for B
  // and 4 for C. The tasks in C do not reach A.
  auto heads = list_loop_heads(conn);
  if (!heads) return fail(heads.error());
  auto live = conn.query_map("SELECT id, parent_id FROM lists WHERE deleted_at IS NULL", {},
                             [&](const sql::Row& r) {
                               const auto id = r.get<std::int64_t>(0);
                               return std::pair(id, detail::tree_parent(*heads, id, r.get<std::optional<std::int64_t>>(1)));
                             });
  if (!live) return fail(live.error());
  // The grouped queries return no row for a list without matching tasks, so a missing entry counts
  // as zero.
  auto own = [&](std::int64_t id) {
    auto it = direct.find(id);
    return it == direct.end() ? Count{} : it->second;
  };
  std::unordered_map<std::int64_t, Count> from_children;
  for (const auto& [id, parent] : *live) {
    // Adds the child's own count, not its sum so far. That keeps the roll-up to one level and
    // makes the result independent of row order.
    if (parent) from_children[*parent] = add(from_children[*parent], own(id));
  }
  std::unordered_map<std::int64_t, Count> out;
  // Every live list gets an entry, even with a count of zero. Sums gathered for a deleted parent
  // are not copied out.
  for (const auto& [id, parent] : *live) out[id] = add(own(id), from_children[id]);
  return out;
}

// The tasks every count looks at: live, unarchived, outside archived sections.
constexpr std::string_view kCountedTasks =
    " FROM tasks t LEFT JOIN sections s ON s.id = t.section_id"
    " WHERE t.deleted_at IS NULL AND t.archived_at IS NULL"
    " AND (t.section_id IS NULL OR s.archived_at IS NULL)";

// `extra_condition` is appended to a finished WHERE clause, so it must be empty or begin with "
// AND ", and `params` must supply the placeholders it uses.
CoreResult<std::unordered_map<std::int64_t, std::int64_t>> rolled_up_single_count(
    const sql::Connection& conn, std::string_view extra_condition, sql::Params params) {
  std::string sql = "SELECT t.list_id, COUNT(*)";
  sql += kCountedTasks;
  sql += extra_condition;
  sql += " GROUP BY t.list_id";
  auto rows = conn.query_map(sql, params, [](const sql::Row& r) {
    return std::pair(r.get<std::int64_t>(0), r.get<std::int64_t>(1));
  });
  if (!rows) return fail(rows.error());
  std::unordered_map<std::int64_t, std::int64_t> direct(rows->begin(), rows->end());
  return roll_up_counts(conn, direct, [](std::int64_t a, std::int64_t b) { return a + b; });
}

}  // namespace

CoreResult<std::int64_t> add_task_list_with_kind(const sql::Connection& conn, std::string_view name,
                                                 std::optional<std::int64_t> parent_id,
                                                 std::string_view kind) {
  // The kind is checked before anything is read or written, so an unknown one leaves the table as
  // it was.
  if (kind != "list" && kind != "group") {
    return fail(CoreError::invalid_arg(
        "add_task_list_with_kind: unknown kind '" + std::string(kind) + "'"));
  }
  std::string trimmed = trim_ws(name);
  std::string uuid = new_uuid();
  // Appends after the last live sibling: the first child gets 1000, and a list joining siblings at
  // 1000 and 2500 gets 3500.
  auto position = conn.query_row<std::int64_t>(
      "SELECT COALESCE(MAX(position), 0) + 1000 FROM lists WHERE parent_id IS ?1 AND deleted_at IS NULL",
      {parent_id});
  if (!position) return fail(position.error());
  return insert(conn,
                "INSERT INTO lists (name, parent_id, position, uuid, kind) VALUES (?1, ?2, ?3, ?4, ?5)",
                {trimmed, parent_id, *position, uuid, kind});
}

CoreResult<void> rename_list(const sql::Connection& conn, std::int64_t id, std::string_view name) {
  return write(conn, "UPDATE lists SET name = ?1 WHERE id = ?2", {trim_ws(name), id});
}

// Deleted lists are returned as well, so callers must look at deleted_at. The parent link is the
// stored one, without the loop handling of list_lists.
CoreResult<TaskList> get_list(const sql::Connection& conn, std::int64_t id) {
  return conn.query_one(std::string(kSelectList) + " WHERE id = ?1", {id}, read_list);
}

CoreResult<TaskList> get_list_by_uuid(const sql::Connection& conn, std::string_view uuid) {
  return conn.query_one(std::string(kSelectList) + " WHERE uuid = ?1", {uuid}, read_list);
}

CoreResult<std::vector<TaskList>> list_lists(const sql::Connection& conn) {
  auto heads = list_loop_heads(conn);
  if (!heads) return fail(heads.error());
  return conn.query_map(std::string(kSelectList) + " WHERE deleted_at IS NULL ORDER BY position ASC", {},
                        [&](const sql::Row& r) {
                          TaskList list = read_list(r);
                          // Without this, lists in a loop would have no ancestor at the top level,
                          // and a tree built down from the roots would miss them.
                          list.parent_id = detail::tree_parent(*heads, list.id, list.parent_id);
                          return list;
                        });
}

CoreResult<void> move_list_into(const sql::Connection& conn, std::int64_t id,
                                std::int64_t new_parent_id) {
  if (id == new_parent_id) return {};
  // The walk starts at the new parent, so it finds `id` exactly when the list would end up inside
  // its own subtree.
  auto cycle = would_create_cycle(conn, new_parent_id, id);
  if (!cycle) return fail(cycle.error());
  if (*cycle) return fail(CoreError::invalid_arg("move_list_into: would create a cycle"));
  auto old_parent = parent_of(conn, id);
  if (!old_parent) return fail(old_parent.error());
  // The moved list is left out of the maximum. If it already sits last at 2000 behind a sibling at
  // 1000, it gets 2000 again and not 3000.
  auto position = conn.query_row<std::int64_t>(
      "SELECT COALESCE(MAX(position), 0) + 1000 FROM lists "
      "WHERE parent_id IS ?1 AND deleted_at IS NULL AND id != ?2",
      {new_parent_id, id});
  if (!position) return fail(position.error());

  return in_transaction(conn, [&]() -> CoreResult<void> {
    if (auto r = write(conn, "UPDATE lists SET parent_id = ?1, position = ?2 WHERE id = ?3",
                      {new_parent_id, *position, id});
        !r) {
      return r;
    }
    // With an unchanged parent no sibling group has lost a member, so there is nothing to
    // renumber.
    if (*old_parent == new_parent_id) return {};
    // This has to follow the update above, so that the moved list no longer counts among its
    // former siblings. Both share a transaction, so a failure here undoes the move.
    return renumber_siblings(conn, *old_parent);
  });
}

CoreResult<void> reorder_list(const sql::Connection& conn, std::int64_t moved_id,
                              std::int64_t target_id, bool before) {
  if (moved_id == target_id) return {};
  auto moved_parent = parent_of(conn, moved_id);
  if (!moved_parent) return fail(moved_parent.error());
  auto target_parent = parent_of(conn, target_id);
  if (!target_parent) return fail(target_parent.error());
  const bool reparent = *moved_parent != *target_parent;
  // A cycle can arise only under a new parent. Within the same parent the links stay as they are,
  // and the top level has no ancestors to walk.
  if (*target_parent && reparent) {
    auto cycle = would_create_cycle(conn, **target_parent, moved_id);
    if (!cycle) return fail(cycle.error());
    if (*cycle) return fail(CoreError::invalid_arg("reorder_list: would create a cycle"));
  }
  auto siblings = query_ids(conn,
                            "SELECT id FROM lists WHERE parent_id IS ?1 AND deleted_at IS NULL "
                            "ORDER BY position ASC, id ASC",
                            {*target_parent});
  if (!siblings) return fail(siblings.error());
  // The siblings are those of the target, so a list from elsewhere is not among them yet: placing
  // 9 before 2 in 1, 2, 3 gives 1, 9, 2, 3. A deleted target is missing from the live siblings,
  // which leads to the error below.
  auto order = place_next_to(std::move(*siblings), moved_id, target_id, before);
  if (!order) return fail(CoreError::invalid_arg("target sibling not found"));

  return in_transaction(conn, [&]() -> CoreResult<void> {
    if (reparent) {
      if (auto r = write(conn, "UPDATE lists SET parent_id = ?1 WHERE id = ?2",
                        {*target_parent, moved_id});
          !r) {
        return r;
      }
    }
    // Returns here on failure, and also on success when the parent is unchanged. Only a change of
    // parent leaves a second group to renumber.
    if (auto r = number_in_order(conn, "UPDATE lists SET position = ?1 WHERE id = ?2", *order);
        !r || !reparent) {
      return r;
    }
    return renumber_siblings(conn, *moved_parent);
  });
}

CoreResult<void> delete_list(const sql::Connection& conn, std::int64_t id, std::string_view ts) {
  // The tombstones carry no names, and the sections go with their lists:
  // the rows end as every other device's applier leaves them.
  return in_transaction(conn, [&]() -> CoreResult<void> {
    // The prefix supplies the `subtree` that the statements select from, with ?1 as its root. Rows
    // already deleted keep their first deletion time. The two-argument MAX stops updated_at from
    // moving backwards, but it yields NULL if either side is NULL, hence the COALESCE for lists.
    for (std::string_view statement : {
             "UPDATE tasks SET deleted_at = ?2, updated_at = MAX(updated_at, ?2), title = '', notes = '' "
             "WHERE list_id IN (SELECT id FROM subtree) AND deleted_at IS NULL",
             "UPDATE sections SET deleted_at = ?2, updated_at = MAX(updated_at, ?2), name = '' "
             "WHERE list_id IN (SELECT id FROM subtree) AND deleted_at IS NULL",
             "UPDATE lists SET deleted_at = ?2, updated_at = MAX(COALESCE(updated_at, ''), ?2), name = '' "
             "WHERE id IN (SELECT id FROM subtree) AND deleted_at IS NULL",
         }) {
      if (auto r = write(conn, with_prefix(kListSubtree, statement), {id, ts}); !r) return r;
    }
    return CoreResult<void>{};
  });
}

CoreResult<std::unordered_map<std::int64_t, OpenAndTotal>> task_counts(const sql::Connection& conn) {
  // The comparison yields 1 or 0, so its sum counts the open tasks: completed values 0, 1, 0 give
  // 2 open out of 3.
  std::string sql = "SELECT t.list_id, SUM(t.completed = 0), COUNT(*)";
  sql += kCountedTasks;
  sql += " GROUP BY t.list_id";
  auto rows = conn.query_map(sql, {}, [](const sql::Row& r) {
    return std::pair(r.get<std::int64_t>(0),
                     OpenAndTotal(r.get<std::int64_t>(1), r.get<std::int64_t>(2)));
  });
  if (!rows) return fail(rows.error());
  std::unordered_map<std::int64_t, OpenAndTotal> direct(rows->begin(), rows->end());
  return roll_up_counts(conn, direct, [](OpenAndTotal a, OpenAndTotal b) {
    // Open and total are added separately: (2, 3) and (1, 4) make (3, 7).
    return OpenAndTotal(a.first + b.first, a.second + b.second);
  });
}

CoreResult<std::unordered_map<std::int64_t, std::int64_t>> open_task_counts(
    const sql::Connection& conn) {
  return rolled_up_single_count(conn, " AND t.completed = 0", {});
}

CoreResult<std::unordered_map<std::int64_t, std::int64_t>> due_task_counts(
    const sql::Connection& conn, std::string_view date) {
  // Overdue tasks count along with those due on `date` itself; undated ones do not. The bound is
  // passed as text, so it must use the same format as the stored due dates.
  return rolled_up_single_count(
      conn, " AND t.completed = 0 AND t.due_date IS NOT NULL AND t.due_date <= ?1", {date});
}

}  // namespace calyra_core::models::list
