// Tasks: the items of the task lists, nested to any depth.
//
// A task belongs to one list, to at most one section of that list and
// optionally to a parent task. Siblings share list, section and parent (NULL
// equal to NULL) and are ordered by position. A live subtask carries its
// parent's list and section; every move sets them on the whole moved
// subtree. Where this module places a task itself it takes 1000 past the
// largest live position of a scope each operation names (completed and
// archived tasks count).
//
// Titles, due dates and recurrence rules are stored trimmed, a blank due
// date or rule as NULL; notes and completion dates are stored as given.
//
// A task's subtree is the task and everything below it through parent_id,
// deleted and archived rows included; every walk over it, or up the parent
// chain, takes each task once, so parent links that arrive through sync and
// form a cycle cannot make it loop.
//
// Nothing here writes to the operation log: the caller records the change.
// Every change takes `ts`, the timestamp of the operation the caller records
// for it (sync::next_op_timestamp): the task it names takes it as its update
// time, a delete as its delete time, and each other row a cascade changes as
// its update time unless that row already holds a later one.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "calyra_core/error.h"
#include "calyra_core/sqlite.h"

namespace calyra_core::models::task {

// One row of `tasks`.
struct Task {
  std::int64_t id = 0;
  std::string uuid;
  std::int64_t list_id = 0;
  std::string title;
  bool completed = false;
  std::int64_t position = 0;
  std::optional<std::string> due_date;
  std::optional<std::string> completed_at;
  std::string notes;
  std::string created_at;
  std::string updated_at;
  std::optional<std::string> deleted_at;
  std::optional<std::string> archived_at;
  std::optional<std::int64_t> section_id;
  std::optional<std::string> recurrence;
  std::optional<std::int64_t> parent_id;
  bool auto_completed = false;

  bool operator==(const Task&) const = default;
};

// --- Creating ---------------------------------------------------------------

// A new top-level task; returns its id. With a section it goes after the
// section's last top-level task, without one after every top-level task of
// the list. Fails with "add_task_with: section not found" (missing or
// deleted section) or "add_task_with: section belongs to a different list".
CoreResult<std::int64_t> add_task_with(const sql::Connection& conn, std::int64_t list_id,
                                       std::string_view title,
                                       std::optional<std::int64_t> section_id,
                                       std::optional<std::string_view> due_date);

// A new last child of `parent_id`, in the parent's list and section.
CoreResult<std::int64_t> add_subtask(const sql::Connection& conn, std::int64_t parent_id,
                                     std::string_view title);

// --- Editing ----------------------------------------------------------------

CoreResult<void> set_task_title(const sql::Connection& conn, std::int64_t id, std::string_view title,
                                std::string_view ts);
CoreResult<void> set_task_notes(const sql::Connection& conn, std::int64_t id, std::string_view notes,
                                std::string_view ts);
CoreResult<void> set_due_date(const sql::Connection& conn, std::int64_t id,
                              std::optional<std::string_view> due_date, std::string_view ts);

// --- Moving -----------------------------------------------------------------

// Makes the task a top-level task without a section at the end of `list_id`;
// its descendants follow into the list, leave their section and keep their
// parents and positions.
CoreResult<void> move_task_to_list(const sql::Connection& conn, std::int64_t id,
                                   std::int64_t list_id, std::string_view ts);

// Puts the task under `parent_id` (or at the top level) at the caller's
// `position`. The task and its descendants take the parent's section (at the
// top level the task keeps its own); the task's auto_completed is cleared.
// Fails with "move_task_into: a task cannot be its own parent",
// "move_task_into: parent belongs to a different list" or
// "move_task_into: would create a cycle".
CoreResult<void> move_task_into(const sql::Connection& conn, std::int64_t id,
                                std::optional<std::int64_t> parent_id, std::int64_t position,
                                std::string_view ts);

// Makes the task a top-level task of `section_id` (or of no section), placed
// last there; its descendants follow into the section. Fails with
// "set_task_section: section not found" or
// "set_task_section: section belongs to a different list".
CoreResult<void> set_task_section(const sql::Connection& conn, std::int64_t id,
                                  std::optional<std::int64_t> section_id, std::string_view ts);

// Places `moved_id` directly before or after `target_id` among the moved
// task's live siblings and renumbers them 1000, 2000, ... Fails with
// "reorder_task: tasks are in different lists", "reorder_task: tasks are
// under different parents" or "target task not found" (the target is deleted
// or in another section).
CoreResult<void> reorder_task(const sql::Connection& conn, std::int64_t moved_id,
                              std::int64_t target_id, bool before);

// --- Deleting ---------------------------------------------------------------

// Soft-deletes the task and every live descendant, blanking title and notes.
CoreResult<void> delete_task(const sql::Connection& conn, std::int64_t id, std::string_view ts);

// --- Reading ----------------------------------------------------------------

// The task with that id or uuid, live, archived or deleted; "Query returned
// no rows" when there is none.
CoreResult<Task> get_task(const sql::Connection& conn, std::int64_t id);
CoreResult<Task> get_task_by_uuid(const sql::Connection& conn, std::string_view uuid);

// The live tasks of the list and of every list below it, in display order:
// unarchived before archived, then by list position, sectionless before
// sectioned, section position, task position. Subtasks sort among the
// others; callers build the tree from parent_id.
CoreResult<std::vector<Task>> list_tasks_in_list_tree(const sql::Connection& conn,
                                                      std::int64_t list_id, bool include_archived);
// The same without archived tasks.
CoreResult<std::vector<Task>> list_tasks(const sql::Connection& conn, std::int64_t list_id);

// Live, unarchived tasks of every list whose date lies in a range, compared
// as text: due_date and completed_at between both bounds inclusive,
// created_at from `from` inclusive to `to` exclusive.
CoreResult<std::vector<Task>> list_tasks_due_in_range(const sql::Connection& conn,
                                                      std::string_view from, std::string_view to);
CoreResult<std::vector<Task>> list_tasks_created_in_range(const sql::Connection& conn,
                                                          std::string_view from,
                                                          std::string_view to);
CoreResult<std::vector<Task>> list_tasks_completed_in_range(const sql::Connection& conn,
                                                            std::string_view from,
                                                            std::string_view to);

// --- Completion, recurrence and archive ---------------------------------------
//
// A completion toggle calls set_completed_cascade, whose cascade reaches
// deleted subtasks too, as every other device's does. A completion date
// left out is today's UTC date, "YYYY-MM-DD".

// Whether any live task lies below the task (also below a deleted child).
CoreResult<bool> has_live_subtasks(const sql::Connection& conn, std::int64_t id);

// Completes or reopens the task alone; either way its auto_completed is 0.
CoreResult<void> set_task_completed(const sql::Connection& conn, std::int64_t id, bool completed,
                                    std::optional<std::string_view> completed_at, std::string_view ts);

// Completes the task and, marking them auto_completed, its open
// descendants; or reopens the task and exactly the descendants that were
// auto-completed, leaving those the user completed alone. Deleted
// descendants count as live ones, and the descendants keep their update
// times: the cascade is the task's write, not theirs.
CoreResult<void> set_completed_cascade(const sql::Connection& conn, std::int64_t id,
                                       bool completed, std::optional<std::string_view> completed_at,
                                       std::string_view ts);

// Sets the recurrence rule (opaque JSON text); blank or absent clears it.
CoreResult<void> set_recurrence(const sql::Connection& conn, std::int64_t id,
                                std::optional<std::string_view> rule, std::string_view ts);

// Completes a recurring task with its cascade and creates its next
// occurrence, due `next_due_date`, in one transaction; returns the new id
// (the occurrence is a row of its own operation, which stamps it).
// The occurrence takes the task's list, section, parent, title, notes and
// rule and goes after every live task of the list with that parent; the
// completed task loses its rule. Fails with "complete_recurring: task has no
// recurrence rule" or "complete_recurring: next_due_date is empty" before
// writing anything.
CoreResult<std::int64_t> complete_recurring(const sql::Connection& conn, std::int64_t id,
                                            std::string_view next_due_date,
                                            std::optional<std::string_view> completed_at, std::string_view ts);

// Stamps (archived) or clears archived_at on the task and its whole subtree;
// only the task's own updated_at is touched.
CoreResult<void> set_task_archived(const sql::Connection& conn, std::int64_t id, bool archived,
                                   std::string_view ts);

}  // namespace calyra_core::models::task
