/*
 * Reads and writes the rows of the tasks table: adding, editing, moving, ordering, tombstoning and
 * listing. Single-table reads share one column list and one row mapper, and the writes that append
 * a task first compute a place 1000 past the last live sibling. A change that must reach a whole
 * subtree first asks task_walk_stop where to stop, then hands the answer to the recursive prefix
 * from task_subtree, so parent links that form a loop cannot trap the walk. Moves that need two
 * statements run them in one transaction, and only the task named by the caller gets a new
 * updated_at.
 */
#include "calyra_core/models/task.h"

#include <algorithm>

#include "calyra_core/text.h"
#include "calyra_core/uuid.h"
#include "models/planning_support.h"
#include "models/tree_loops.h"

namespace calyra_core::models::task {
namespace {

// The order is a contract with read_task, which reads by place, and with the longer list written
// out in list_tasks_in_list_tree. A column added or moved here has to be added or moved in both of
// them too.
constexpr std::string_view kTaskColumns =
    "id, uuid, list_id, title, completed, position, due_date, completed_at, notes, created_at, "
    "updated_at, deleted_at, archived_at, section_id, recurrence, parent_id, auto_completed";

// A row of kTaskColumns, or of a SELECT that lists the same columns in the
// same order: read by position, since a long list reads thousands of rows
// and a look-up by name costs a comparison a column each time.
Task read_task(const sql::Row& r) {
  // The indexes count from zero along kTaskColumns: id is 0, section_id is 13 and auto_completed,
  // the seventeenth column, is 16. Columns that may be NULL are read as optionals.
  return Task{
      .id = r.get<std::int64_t>(0),
      .uuid = r.get<std::string>(1),
      .list_id = r.get<std::int64_t>(2),
      .title = r.get<std::string>(3),
      .completed = r.get<bool>(4),
      .position = r.get<std::int64_t>(5),
      .due_date = r.get<std::optional<std::string>>(6),
      .completed_at = r.get<std::optional<std::string>>(7),
      .notes = r.get<std::string>(8),
      .created_at = r.get<std::string>(9),
      .updated_at = r.get<std::string>(10),
      .deleted_at = r.get<std::optional<std::string>>(11),
      .archived_at = r.get<std::optional<std::string>>(12),
      .section_id = r.get<std::optional<std::int64_t>>(13),
      .recurrence = r.get<std::optional<std::string>>(14),
      .parent_id = r.get<std::optional<std::int64_t>>(15),
      .auto_completed = r.get<bool>(16),
  };
}

// `rest` is pasted in right after the table name, so it has to be fixed SQL text starting with its
// own WHERE, while values travel in `params` under the numbers that text uses. No filter is added
// here: a caller that wants only live tasks has to say so in `rest`.
CoreResult<std::vector<Task>> select_tasks(const sql::Connection& conn, std::string_view rest,
                                           sql::Params params) {
  std::string sql = "SELECT ";
  sql += kTaskColumns;
  sql += " FROM tasks ";
  sql += rest;
  return conn.query_map(sql, params, read_task);
}

CoreResult<Task> select_task(const sql::Connection& conn, std::string_view where, sql::Params params) {
  auto rows = select_tasks(conn, where, params);
  if (!rows) return fail(rows.error());
  // A missing row is an error for the single-task readers, whereas the list readers return an
  // empty vector.
  if (rows->empty()) return fail(CoreError::no_rows());
  return std::move(rows->front());
}

// 1000 past the largest live position among the tasks the condition selects.
CoreResult<std::int64_t> position_after(const sql::Connection& conn, std::string_view condition,
                                        sql::Params params) {
  // With live positions 1000 and 3000 the answer is 4000; with no live row MAX is NULL, COALESCE
  // makes it 0 and the first task gets 1000. The deleted_at test is joined on with AND, so a
  // condition containing a bare OR would need parentheses to keep its meaning.
  std::string sql = "SELECT COALESCE(MAX(position), 0) + 1000 FROM tasks WHERE ";
  sql += condition;
  sql += " AND deleted_at IS NULL";
  return conn.query_row<std::int64_t>(sql, params);
}

// Counts the top-level tasks of all sections of the list together, so the result lies past each of
// them.
CoreResult<std::int64_t> top_level_end_of_list(const sql::Connection& conn, std::int64_t list_id) {
  return position_after(conn, "list_id = ?1 AND parent_id IS NULL", {list_id});
}

CoreResult<std::int64_t> top_level_end_of_section(const sql::Connection& conn, std::int64_t list_id,
                                                  std::optional<std::int64_t> section_id) {
  // IS rather than = because the section may be absent: it is then bound as NULL, which = would
  // never match, and the rows counted are the top-level tasks outside sections.
  return position_after(conn, "list_id = ?1 AND section_id IS ?2 AND parent_id IS NULL",
                        {list_id, section_id});
}

// Checks that a live section exists in `list_id`; `op` names the operation
// in the error texts.
CoreResult<void> require_section_of_list(const sql::Connection& conn, std::string_view op,
                                         std::int64_t section_id, std::int64_t list_id) {
  // The result has two layers: the outer one fails when the query does, the inner one is empty
  // when no live section has this id. Hence the two tests and the double dereference below.
  auto section_list = conn.query_optional<std::int64_t>(
      "SELECT list_id FROM sections WHERE id = ?1 AND deleted_at IS NULL", {section_id});
  if (!section_list) return fail(section_list.error());
  if (!*section_list) return fail(CoreError::invalid_arg(std::string(op) + ": section not found"));
  if (**section_list != list_id) {
    return fail(CoreError::invalid_arg(std::string(op) + ": section belongs to a different list"));
  }
  return {};
}

// Gives every task below `id`, but not `id` itself, the section. The callers write the task's own
// row in a separate statement, because that row also gets a position, a parent and an update time.
CoreResult<void> set_descendants_section(const sql::Connection& conn, std::int64_t id,
                                         std::optional<std::int64_t> section_id) {
  auto stop = task_walk_stop(conn, id);
  if (!stop) return fail(stop.error());
  // The 3 is the number of the parameter that carries the stop; ?1 is the root of the walk and ?2
  // the new section. The parameter list has to keep that order.
  return write(conn,
              with_prefix(task_subtree(3),
                          "UPDATE tasks SET section_id = ?2 "
                          "WHERE id IN (SELECT id FROM subtree) AND id != ?1"),
              {id, section_id, *stop});
}

// Whether `task_id` is `start` or one of its ancestors as the tree reads, so
// that a task of a loop of parent links can go wherever it would in the tree
// that shows.
CoreResult<bool> is_self_or_ancestor(const sql::Connection& conn, std::int64_t task_id,
                                     std::int64_t start) {
  // The walk goes up from `start`, so its length follows the depth of the tree and not the size of
  // the subtree being moved.
  auto chain = detail::ancestors_as_read(conn, "SELECT parent_id, uuid FROM tasks WHERE id = ?1", start);
  if (!chain) return fail(chain.error());
  return std::find(chain->begin(), chain->end(), task_id) != chain->end();
}

}  // namespace

// The section is checked before anything is written, so a task cannot be added to a section that
// is deleted or belongs to another list. The title is trimmed but not required to have text.
CoreResult<std::int64_t> add_task_with(const sql::Connection& conn, std::int64_t list_id,
                                       std::string_view title,
                                       std::optional<std::int64_t> section_id,
                                       std::optional<std::string_view> due_date) {
  if (section_id) {
    if (auto ok = require_section_of_list(conn, "add_task_with", *section_id, list_id); !ok) {
      return fail(ok.error());
    }
  }
  std::string trimmed_title = trim_ws(title);
  std::optional<std::string> trimmed_due = trim_or_null(due_date);
  std::string uuid = new_uuid();
  // Without a section the task goes past all top-level tasks of the list, sectioned ones included:
  // if the unsectioned ones end at 2000 and some section ends at 5000, the new task gets 6000.
  // With a section only that section's top-level tasks count.
  auto position = section_id ? top_level_end_of_section(conn, list_id, section_id)
                             : top_level_end_of_list(conn, list_id);
  if (!position) return fail(position.error());
  return insert(conn,
                "INSERT INTO tasks (list_id, title, position, uuid, section_id, due_date) "
                "VALUES (?1, ?2, ?3, ?4, ?5, ?6)",
                {list_id, trimmed_title, *position, uuid, section_id, trimmed_due});
}

// The parent is read first because the subtask copies its list and section; an unknown parent ends
// the call with the no-rows error. The position counts only the parent's live children, so a first
// child gets 1000.
CoreResult<std::int64_t> add_subtask(const sql::Connection& conn, std::int64_t parent_id,
                                     std::string_view title) {
  auto parent = get_task(conn, parent_id);
  if (!parent) return fail(parent.error());
  std::string trimmed_title = trim_ws(title);
  std::string uuid = new_uuid();
  auto position = position_after(conn, "parent_id = ?1", {parent_id});
  if (!position) return fail(position.error());
  return insert(conn,
                "INSERT INTO tasks (list_id, title, position, uuid, section_id, parent_id) "
                "VALUES (?1, ?2, ?3, ?4, ?5, ?6)",
                {parent->list_id, trimmed_title, *position, uuid, parent->section_id, parent_id});
}

CoreResult<void> set_task_title(const sql::Connection& conn, std::int64_t id, std::string_view title,
                                std::string_view ts) {
  // Parameters are matched by number, not by their order in the text: ?1 is the title, ?2 the id
  // and ?3 the time.
  return write(conn, "UPDATE tasks SET title = ?1, updated_at = ?3 WHERE id = ?2", {trim_ws(title), id, ts});
}

CoreResult<void> set_task_notes(const sql::Connection& conn, std::int64_t id, std::string_view notes,
                                std::string_view ts) {
  // Notes are stored as given, without the trimming that titles get, so leading spaces and line
  // breaks survive.
  return write(conn, "UPDATE tasks SET notes = ?1, updated_at = ?3 WHERE id = ?2", {notes, id, ts});
}

CoreResult<void> set_due_date(const sql::Connection& conn, std::int64_t id,
                              std::optional<std::string_view> due_date, std::string_view ts) {
  // A task whose due date ends up NULL drops out of list_tasks_due_in_range, which selects only
  // tasks that have one.
  return write(conn, "UPDATE tasks SET due_date = ?1, updated_at = ?3 WHERE id = ?2",
              {trim_or_null(due_date), id, ts});
}

// Moves the task with everything below it to the end of the top level of `list_id`. The
// descendants keep their parent links, so the subtree keeps its shape. If the task is already a
// live top-level task of that list, its own position counts in the maximum: alone at 1000, it
// moves to 2000.
CoreResult<void> move_task_to_list(const sql::Connection& conn, std::int64_t id,
                                   std::int64_t list_id, std::string_view ts) {
  auto position = top_level_end_of_list(conn, list_id);
  if (!position) return fail(position.error());
  auto stop = task_walk_stop(conn, id);
  if (!stop) return fail(stop.error());
  return in_transaction(conn, [&]() -> CoreResult<void> {
    // Sections belong to one list, so the old section is cleared along with the change of list.
    // Both writes share a transaction because half a move would leave subtasks in a different list
    // from the task above them.
    if (auto r = write(conn,
                      with_prefix(task_subtree(3),
                                  "UPDATE tasks SET list_id = ?2, section_id = NULL "
                                  "WHERE id IN (SELECT id FROM subtree) AND id != ?1"),
                      {id, list_id, *stop});
        !r) {
      return r;
    }
    return write(conn,
                "UPDATE tasks SET list_id = ?1, position = ?2, section_id = NULL, parent_id = NULL, "
                "updated_at = ?4 WHERE id = ?3",
                {list_id, *position, id, ts});
  });
}

// Hangs the task below `parent_id`, or puts it at top level in its present section when there is
// none. The position is the caller's and is stored unchecked against the siblings. All refusals
// come before the transaction starts.
CoreResult<void> move_task_into(const sql::Connection& conn, std::int64_t id,
                                std::optional<std::int64_t> parent_id, std::int64_t position,
                                std::string_view ts) {
  // An absent parent never equals an id, so a move to top level passes this test.
  if (parent_id == id) {
    return fail(CoreError::invalid_arg("move_task_into: a task cannot be its own parent"));
  }
  auto task = get_task(conn, id);
  if (!task) return fail(task.error());
  std::optional<std::int64_t> section_id = task->section_id;
  if (parent_id) {
    auto parent = get_task(conn, *parent_id);
    if (!parent) return fail(parent.error());
    // Nothing in this function writes list_id, so a parent in another list has to be refused;
    // move_task_to_list is the call that changes lists.
    if (parent->list_id != task->list_id) {
      return fail(CoreError::invalid_arg("move_task_into: parent belongs to a different list"));
    }
    // With A above B above C, moving A into C walks up from C through B and finds A, so the move
    // is refused before it can close a loop.
    auto cycle = is_self_or_ancestor(conn, id, *parent_id);
    if (!cycle) return fail(cycle.error());
    if (*cycle) return fail(CoreError::invalid_arg("move_task_into: would create a cycle"));
    section_id = parent->section_id;
  }

  return in_transaction(conn, [&]() -> CoreResult<void> {
    // Clearing auto_completed makes a finished task's completion its own. Otherwise, reopening an
    // ancestor at its new place would reopen this task as well, though it was completed by a
    // cascade from the old one.
    if (auto r = write(conn,
                      "UPDATE tasks SET parent_id = ?1, position = ?2, section_id = ?3, "
                      "auto_completed = 0, updated_at = ?5 WHERE id = ?4",
                      {parent_id, position, section_id, id, ts});
        !r) {
      return r;
    }
    // Runs after the new parent link is written, so the stop it looks up belongs to the tree as it
    // stands after the move.
    return set_descendants_section(conn, id, section_id);
  });
}

// Takes the task out from under any parent and puts it, with its descendants, in the section, or
// outside all sections when `section_id` is absent.
CoreResult<void> set_task_section(const sql::Connection& conn, std::int64_t id,
                                  std::optional<std::int64_t> section_id, std::string_view ts) {
  auto list_id = conn.query_row<std::int64_t>("SELECT list_id FROM tasks WHERE id = ?1", {id});
  if (!list_id) return fail(list_id.error());
  if (section_id) {
    if (auto ok = require_section_of_list(conn, "set_task_section", *section_id, *list_id); !ok) {
      return fail(ok.error());
    }
  }
  // Without a section this is the end of the unsectioned top-level tasks only, unlike
  // add_task_with, which then goes past the sectioned ones too.
  auto position = top_level_end_of_section(conn, *list_id, section_id);
  if (!position) return fail(position.error());

  return in_transaction(conn, [&]() -> CoreResult<void> {
    if (auto r = set_descendants_section(conn, id, section_id); !r) return r;
    return write(conn,
                "UPDATE tasks SET section_id = ?1, position = ?2, parent_id = NULL, "
                "updated_at = ?4 WHERE id = ?3",
                {section_id, *position, id, ts});
  });
}

CoreResult<void> reorder_task(const sql::Connection& conn, std::int64_t moved_id,
                              std::int64_t target_id, bool before) {
  // Dropping a task on itself succeeds without a query, so an id that does not exist is not
  // noticed here.
  if (moved_id == target_id) return {};
  struct Place {
    std::int64_t list_id;
    std::optional<std::int64_t> section_id;
    std::optional<std::int64_t> parent_id;
  };
  auto moved = conn.query_one("SELECT list_id, section_id, parent_id FROM tasks WHERE id = ?1",
                              {moved_id}, [](const sql::Row& r) {
                                return Place{r.get<std::int64_t>(0),
                                             r.get<std::optional<std::int64_t>>(1),
                                             r.get<std::optional<std::int64_t>>(2)};
                              });
  if (!moved) return fail(moved.error());
  // The target's section is not read, and the empty optional here means just that. A target in
  // another section passes both checks below, but is missing from the siblings selected at the
  // end.
  auto target = conn.query_one("SELECT list_id, parent_id FROM tasks WHERE id = ?1", {target_id},
                               [](const sql::Row& r) {
                                 return Place{r.get<std::int64_t>(0), std::nullopt,
                                              r.get<std::optional<std::int64_t>>(1)};
                               });
  if (!target) return fail(target.error());
  if (moved->list_id != target->list_id) {
    return fail(CoreError::invalid_arg("reorder_task: tasks are in different lists"));
  }
  // Two empty optionals compare equal, so two top-level tasks pass as siblings.
  if (moved->parent_id != target->parent_id) {
    return fail(CoreError::invalid_arg("reorder_task: tasks are under different parents"));
  }
  // The section and parent may both be NULL, hence IS. Ordering by id after position gives tasks
  // with equal positions a fixed order to renumber from. The update writes position alone and
  // leaves updated_at as it was.
  return reorder_siblings(conn,
                          "SELECT id FROM tasks WHERE list_id = ?1 AND section_id IS ?2 "
                          "AND parent_id IS ?3 AND deleted_at IS NULL ORDER BY position ASC, id ASC",
                          {moved->list_id, moved->section_id, moved->parent_id},
                          "UPDATE tasks SET position = ?1 WHERE id = ?2", moved_id, target_id, before,
                          "target task not found");
}

// Leaves the rows in place as tombstones and overwrites their title and notes. The deleted_at test
// spares descendants deleted earlier, which keep their first deletion time, and makes a second
// call change nothing. One statement covers the whole subtree, so no explicit transaction is
// needed.
CoreResult<void> delete_task(const sql::Connection& conn, std::int64_t id, std::string_view ts) {
  auto stop = task_walk_stop(conn, id);
  if (!stop) return fail(stop.error());
  return write(conn,
              with_prefix(task_subtree(2),
                          "UPDATE tasks SET deleted_at = ?3, title = '', notes = '' "
                          "WHERE id IN (SELECT id FROM subtree) AND deleted_at IS NULL"),
              {id, *stop, ts});
}

// Finds deleted and archived tasks as well; a caller that needs a live one has to look at
// deleted_at itself.
CoreResult<Task> get_task(const sql::Connection& conn, std::int64_t id) {
  return select_task(conn, "WHERE id = ?1", {id});
}

CoreResult<Task> get_task_by_uuid(const sql::Connection& conn, std::string_view uuid) {
  return select_task(conn, "WHERE uuid = ?1", {uuid});
}

CoreResult<std::vector<Task>> list_tasks_in_list_tree(const sql::Connection& conn,
                                                      std::int64_t list_id, bool include_archived) {
  // The walk down skips the lists that head a loop of parent links: they
  // read as top level, so they lie below no other list.
  auto skipped = detail::loop_heads_json(conn, "SELECT id, parent_id, uuid FROM lists");
  if (!skipped) return fail(skipped.error());
  // The recursive prefix defines `subtree`, the list with the lists below it. The text added below
  // uses only ?2, which leaves ?1, the root list, and ?3, the skipped loop heads, to the prefix.
  std::string sql(kListSubtreeAsRead);
  // The columns need the table alias because the joined tables share names such as position. A
  // comparison sorts as 0 or 1: unarchived tasks come before archived ones, then lists follow by
  // position, and inside a list the unsectioned tasks come first, then the sections in order. The
  // LEFT JOIN keeps tasks that have no section.
  sql += "SELECT t.id AS id, t.uuid AS uuid, t.list_id AS list_id, t.title AS title, "
         "t.completed AS completed, t.position AS position, t.due_date AS due_date, "
         "t.completed_at AS completed_at, t.notes AS notes, t.created_at AS created_at, "
         "t.updated_at AS updated_at, t.deleted_at AS deleted_at, t.archived_at AS archived_at, "
         "t.section_id AS section_id, t.recurrence AS recurrence, t.parent_id AS parent_id, "
         "t.auto_completed AS auto_completed "
         "FROM tasks t JOIN lists l ON l.id = t.list_id "
         "LEFT JOIN sections sec ON sec.id = t.section_id "
         "WHERE t.list_id IN (SELECT id FROM subtree) AND t.deleted_at IS NULL "
         "AND (?2 = 1 OR t.archived_at IS NULL) "
         "ORDER BY (t.archived_at IS NOT NULL) ASC, l.position ASC, (t.section_id IS NULL) DESC, "
         "sec.position ASC, t.position ASC";
  auto tasks = conn.query_map(sql, {list_id, include_archived ? 1 : 0, *skipped}, read_task);
  if (!tasks) return tasks;
  // Subtasks whose parent links loop read with the loop broken at its head,
  // as every other walk of the tree takes it (task_walk_stop).
  std::vector<detail::TreeLink> links;
  links.reserve(tasks->size());
  for (const Task& t : *tasks) {
    // A task without a parent cannot be part of a loop, so it is left out of the search.
    if (t.parent_id) links.push_back({t.id, t.parent_id, t.uuid});
  }
  const auto heads = detail::loop_heads(links);
  // Only the returned copies change. If A and B name each other as parent, the head of the two
  // reads as top level and the other stays below it, so a caller building the tree reaches both.
  for (Task& t : *tasks) t.parent_id = detail::tree_parent(heads, t.id, t.parent_id);
  return tasks;
}

// Covers the lists below `list_id` too, not just its own tasks.
CoreResult<std::vector<Task>> list_tasks(const sql::Connection& conn, std::int64_t list_id) {
  return list_tasks_in_list_tree(conn, list_id, false);
}

CoreResult<std::vector<Task>> list_tasks_due_in_range(const sql::Connection& conn,
                                                      std::string_view from, std::string_view to) {
  // Both ends are included and dates compare as text, so the bounds need the stored format, with
  // the year first: 2024-05-01 to 2024-05-07 covers seven days.
  return select_tasks(conn,
                      "WHERE deleted_at IS NULL AND archived_at IS NULL AND due_date IS NOT NULL "
                      "AND due_date BETWEEN ?1 AND ?2 ORDER BY due_date ASC, position ASC, id ASC",
                      {from, to});
}

CoreResult<std::vector<Task>> list_tasks_created_in_range(const sql::Connection& conn,
                                                          std::string_view from,
                                                          std::string_view to) {
  // The end is excluded here, so ranges laid end to end share no task. For values that begin with
  // the date, 2024-05-01 to 2024-05-02 takes the whole first day whatever the time of day.
  return select_tasks(conn,
                      "WHERE deleted_at IS NULL AND archived_at IS NULL AND created_at >= ?1 "
                      "AND created_at < ?2 ORDER BY created_at ASC, id ASC",
                      {from, to});
}

CoreResult<std::vector<Task>> list_tasks_completed_in_range(const sql::Connection& conn,
                                                            std::string_view from,
                                                            std::string_view to) {
  // Both ends are included, which suits the plain dates that completion stores by default: the
  // same day as `from` and `to` selects that day.
  return select_tasks(conn,
                      "WHERE deleted_at IS NULL AND archived_at IS NULL AND completed_at IS NOT NULL "
                      "AND completed_at BETWEEN ?1 AND ?2 "
                      "ORDER BY completed_at ASC, position ASC, id ASC",
                      {from, to});
}

}  // namespace calyra_core::models::task
