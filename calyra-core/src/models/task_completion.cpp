// Completion with its cascade, recurrence and archive of tasks.
#include "calyra_core/models/task.h"
#include "calyra_core/text.h"
#include "calyra_core/uuid.h"
#include "models/planning_support.h"

namespace calyra_core::models::task {
namespace {

// ?1 the task, ?2 the completion date or NULL for today, ?3 the time.
constexpr std::string_view kCompleteTask =
    "UPDATE tasks SET completed = 1, completed_at = COALESCE(?2, date('now')), auto_completed = 0, "
    "updated_at = ?3 WHERE id = ?1";
// ?1 the task, ?2 the time.
constexpr std::string_view kReopenTask =
    "UPDATE tasks SET completed = 0, completed_at = NULL, auto_completed = 0, updated_at = ?2 WHERE id = ?1";

// The open descendants of ?1 are completed as by their ancestor. Deleted
// ones too, and their update time stays: every other device works a task's
// completion out from the history, which reaches the tasks that were below
// the ancestor then, deleted or not, and counts the cascade as the
// ancestor's write only.
constexpr std::string_view kCascadeComplete =
    "UPDATE tasks SET completed = 1, completed_at = COALESCE(?2, date('now')), auto_completed = 1 "
    "WHERE id IN (SELECT id FROM subtree) AND id != ?1 AND completed = 0";
// Only the descendants the cascade completed are reopened.
constexpr std::string_view kCascadeReopen =
    "UPDATE tasks SET completed = 0, completed_at = NULL, auto_completed = 0 "
    "WHERE id IN (SELECT id FROM subtree) AND id != ?1 AND auto_completed = 1";

// Writes the task's own row and nothing below it. Both statements set auto_completed to 0, so a
// task completed here stays completed when an ancestor is reopened later. `completed_at` has no
// effect when reopening.
CoreResult<void> set_own_completion(const sql::Connection& conn, std::int64_t id, bool completed,
                                    std::optional<std::string_view> completed_at, std::string_view ts) {
  if (completed) return write(conn, kCompleteTask, {id, completed_at, ts});
  return write(conn, kReopenTask, {id, ts});
}

// Both callers run this inside their transaction, right after writing the task itself. Descendants
// already completed are passed over and keep their own date and flag.
CoreResult<void> complete_descendants(const sql::Connection& conn, std::int64_t id,
                                      std::optional<std::string_view> completed_at) {
  auto stop = task_walk_stop(conn, id);
  if (!stop) return fail(stop.error());
  // The stop is ?3 here because the cascade statement already uses ?2 for the date.
  return write(conn, with_prefix(task_subtree(3), kCascadeComplete), {id, completed_at, *stop});
}

// Where the next occurrence goes: after every live task of the list with the
// same parent, whatever its section.
CoreResult<std::int64_t> next_task_position(const sql::Connection& conn, std::int64_t list_id,
                                            std::optional<std::int64_t> parent_id) {
  // The task just completed is still live and counts: if it stands alone at 1000, the next
  // occurrence gets 2000. IS lets an absent parent match the top-level tasks.
  return conn.query_row<std::int64_t>(
      "SELECT COALESCE(MAX(position), 0) + 1000 FROM tasks "
      "WHERE list_id = ?1 AND parent_id IS ?2 AND deleted_at IS NULL",
      {list_id, parent_id});
}

// The completion date a whole cascade shares: the caller's, or today read
// once, so a cascade that runs across midnight cannot split the date.
CoreResult<std::optional<std::string>> cascade_date(const sql::Connection& conn,
                                                    std::optional<std::string_view> completed_at) {
  // Copies the text, so the result does not depend on how long the caller's buffer lives.
  if (completed_at) return std::optional<std::string>(std::string(*completed_at));
  // SQLite's date('now') is the UTC day as YYYY-MM-DD, which can differ from the local day around
  // midnight.
  auto today = conn.query_row<std::string>("SELECT date('now')");
  if (!today) return fail(today.error());
  return std::optional<std::string>(std::move(*today));
}

}  // namespace

// Looks at all depths, not just direct children, and leaves the task itself out. The query stops
// at the first live descendant found.
CoreResult<bool> has_live_subtasks(const sql::Connection& conn, std::int64_t id) {
  auto stop = task_walk_stop(conn, id);
  if (!stop) return fail(stop.error());
  auto found = conn.query_optional<std::int64_t>(
      with_prefix(task_subtree(2),
                  "SELECT 1 FROM tasks WHERE id IN (SELECT id FROM subtree) AND id != ?1 "
                  "AND deleted_at IS NULL LIMIT 1"),
      {id, *stop});
  if (!found) return fail(found.error());
  return found->has_value();
}

// No cascade: open subtasks stay open. Without a date, the COALESCE in the statement fills in
// today.
CoreResult<void> set_task_completed(const sql::Connection& conn, std::int64_t id, bool completed,
                                    std::optional<std::string_view> completed_at, std::string_view ts) {
  return set_own_completion(conn, id, completed, completed_at, ts);
}

// Completes or reopens a task together with its descendants. Take a parent with child A, completed
// by hand, and child B, open: completing the parent marks only B as auto-completed, so reopening
// the parent reopens B and leaves A done.
CoreResult<void> set_completed_cascade(const sql::Connection& conn, std::int64_t id,
                                       bool completed, std::optional<std::string_view> completed_at,
                                       std::string_view ts) {
  return in_transaction(conn, [&]() -> CoreResult<void> {
    if (!completed) {
      // Clears the task's own completion whether it came from the user or from a cascade, since
      // the statement after it leaves out the task itself.
      if (auto r = set_own_completion(conn, id, false, std::nullopt, ts); !r) return r;
      auto stop = task_walk_stop(conn, id);
      if (!stop) return fail(stop.error());
      return write(conn, with_prefix(task_subtree(2), kCascadeReopen), {id, *stop});
    }
    auto date = cascade_date(conn, completed_at);
    if (!date) return fail(date.error());
    // From here on the date is always set, so the fallback to today inside the two statements does
    // not come into play, and the task and its descendants get the same day.
    if (auto r = set_own_completion(conn, id, true, *date, ts); !r) return r;
    return complete_descendants(conn, id, *date);
  });
}

CoreResult<void> set_recurrence(const sql::Connection& conn, std::int64_t id,
                                std::optional<std::string_view> rule, std::string_view ts) {
  // A task left with a NULL rule is refused by complete_recurring.
  return write(conn, "UPDATE tasks SET recurrence = ?1, updated_at = ?3 WHERE id = ?2",
              {trim_or_null(rule), id, ts});
}

// Completes this occurrence with its open descendants, then inserts the next one and returns its
// id. The caller works out the next due date; the rule itself is only copied, never interpreted
// here.
CoreResult<std::int64_t> complete_recurring(const sql::Connection& conn, std::int64_t id,
                                            std::string_view next_due_date,
                                            std::optional<std::string_view> completed_at, std::string_view ts) {
  // This copy is taken before anything is written, and the insert at the end depends on it: by
  // then the stored row has lost its recurrence, and only the copy still holds the rule.
  auto task = get_task(conn, id);
  if (!task) return fail(task.error());
  if (!task->recurrence) {
    return fail(CoreError::invalid_arg("complete_recurring: task has no recurrence rule"));
  }
  std::string due = trim_ws(next_due_date);
  // Tested after trimming, so a date made of blanks is refused too and no occurrence is created
  // without a due date.
  if (due.empty()) return fail(CoreError::invalid_arg("complete_recurring: next_due_date is empty"));
  std::string uuid = new_uuid();

  return in_transaction(conn, [&]() -> CoreResult<std::int64_t> {
    auto date = cascade_date(conn, completed_at);
    if (!date) return fail(date.error());
    // The rule moves from the finished task to the next one. Were it left here, completing the
    // same task a second time would create another occurrence; with it cleared, the second call is
    // refused above. kCompleteTask leaves the rule alone, so it cannot serve here.
    if (auto r = write(conn,
                      "UPDATE tasks SET completed = 1, completed_at = COALESCE(?2, date('now')), "
                      "recurrence = NULL, auto_completed = 0, updated_at = ?3 WHERE id = ?1",
                      {id, *date, ts});
        !r) {
      return fail(r.error());
    }
    if (auto r = complete_descendants(conn, id, *date); !r) return fail(r.error());
    auto position = next_task_position(conn, task->list_id, task->parent_id);
    if (!position) return fail(position.error());
    // Title, notes, section, parent and rule are carried over under a new uuid. Subtasks are not
    // copied: they stay below the completed occurrence.
    return insert(conn,
                  "INSERT INTO tasks (list_id, title, position, uuid, due_date, notes, section_id, "
                  "recurrence, parent_id) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9)",
                  {task->list_id, task->title, *position, uuid, due, task->notes, task->section_id,
                   task->recurrence, task->parent_id});
  });
}

CoreResult<void> set_task_archived(const sql::Connection& conn, std::int64_t id, bool archived,
                                   std::string_view ts) {
  // One of two fixed pieces of SQL, built into the text because a function call such as
  // datetime('now') cannot be bound as a value. Both updates below use it.
  const std::string stamp = archived ? "archived_at = datetime('now')" : "archived_at = NULL";
  auto stop = task_walk_stop(conn, id);
  if (!stop) return fail(stop.error());
  return in_transaction(conn, [&]() -> CoreResult<void> {
    // All descendants follow the task, whatever their state before: archiving restamps those
    // already archived, and unarchiving also brings back any that were archived on their own.
    // Their updated_at stays, as in the completion cascade.
    if (auto r = write(conn,
                      with_prefix(task_subtree(2), "UPDATE tasks SET " + stamp +
                                                       " WHERE id IN (SELECT id FROM subtree) AND id != ?1"),
                      {id, *stop});
        !r) {
      return r;
    }
    return write(conn, "UPDATE tasks SET " + stamp + ", updated_at = ?2 WHERE id = ?1", {id, ts});
  });
}

}  // namespace calyra_core::models::task
