/*
 * Changes tasks and subtasks and records the ops that describe those changes. Plain fields go
 * through update_field, which writes, reads the task back and records one value. Creates, moves
 * and deletes spell out the same order inside in_transaction, because they need uuids of other
 * rows or must read the task before it changes. Row ids are turned into uuids through the refs
 * helpers, with null for a missing section or parent. Completing a recurring task is the one
 * mutation here that records two kinds of op, an update for the finished task and a create for its
 * successor.
 */
#include "calyra_app_shared/mutations/task.h"

#include "calyra_core/models/task.h"
#include "calyra_core/try.h"
#include "mutations/planning_refs.h"

namespace calyra_app_shared::mutations {
namespace {

namespace task = calyra_core::models::task;
using calyra_core::sql::Connection;
using nlohmann::json;

constexpr EntityType kTask = EntityType::Task;

// Reads the task back after `write` and records one update of `field` with
// the value `value_of` takes from the stored row.
template <class Write, class ValueOf>
MutationResult<void> update_field(const Connection& conn, std::int64_t id, std::string_view field,
                                  const ResealHook& hook, Write write, ValueOf value_of) {
  // The read-back runs after `write` and uses the same `id`, so `value_of` sees what the model
  // stored. The lambdas passed in refer to the caller's parameters and must not outlive the call.
  return record_field_update(
      conn, kTask, field, hook, write, [&] { return task::get_task(conn, id); }, value_of);
}

// The siblings the model renumbers: the moved task's list, section and parent.
constexpr std::string_view kSiblings =
    "SELECT uuid, position FROM tasks WHERE list_id = ?1 AND section_id IS ?2 AND parent_id IS ?3 "
    "AND deleted_at IS NULL";

}  // namespace

MutationResult<std::int64_t> add_task(const Connection& conn, std::int64_t list_id, std::string_view title,
                                      std::optional<std::int64_t> section_id,
                                      std::optional<std::string_view> due_date, const ResealHook& hook) {
  return in_transaction(conn, [&]() -> MutationResult<std::int64_t> {
    LET(id, task::add_task_with(conn, list_id, title, section_id, due_date));
    // Supplies the uuid and position, which the caller doesn't pass, and the title and due date in
    // their stored form.
    LET(row, task::get_task(conn, id));
    LET(list_uuid, refs::list_uuid(conn, list_id));
    // Goes by the stored section, not the argument, so the op agrees with the row. A task outside
    // any section gets null.
    LET(section_uuid, refs::section_uuid_or_null(conn, row.section_id));
    TRY(record_create_op(conn, kTask, row.uuid,
                         {{"due_date", nullable(row.due_date)},
                          {"list_uuid", list_uuid},
                          {"position", row.position},
                          {"section_uuid", section_uuid},
                          {"title", row.title}},
                         hook));
    return id;
  });
}

// The caller names only the parent. The list and section in the op are therefore read from the new
// row, where the model has put them.
MutationResult<std::int64_t> add_subtask(const Connection& conn, std::int64_t parent_id, std::string_view title,
                                         const ResealHook& hook) {
  return in_transaction(conn, [&]() -> MutationResult<std::int64_t> {
    LET(id, task::add_subtask(conn, parent_id, title));
    LET(row, task::get_task(conn, id));
    // A subtask must have a parent, so this reads the row directly and not through the form that
    // allows null.
    LET(parent, task::get_task(conn, parent_id));
    LET(list_uuid, refs::list_uuid(conn, row.list_id));
    LET(section_uuid, refs::section_uuid_or_null(conn, row.section_id));
    TRY(record_create_op(conn, kTask, row.uuid,
                         {{"list_uuid", list_uuid},
                          {"parent_uuid", parent.uuid},
                          {"position", row.position},
                          {"section_uuid", section_uuid},
                          {"title", row.title}},
                         hook));
    return id;
  });
}

MutationResult<void> delete_task(const Connection& conn, std::int64_t id, const ResealHook& hook) {
  return in_transaction(conn, [&]() -> MutationResult<void> {
    // Read first: the model blanks the row.
    LET(row, task::get_task(conn, id));
    LET(ts, op_time(conn));
    TRY(task::delete_task(conn, id, ts));
    // Uses the uuid saved before the delete and the same time the model was given.
    return record_delete_op(conn, kTask, row.uuid, hook, ts);
  });
}

MutationResult<void> set_title(const Connection& conn, std::int64_t id, std::string_view title,
                               const ResealHook& hook) {
  return update_field(
      conn, id, "title", hook, [&](std::string_view ts) { return task::set_task_title(conn, id, title, ts); },
      [](const task::Task& t) { return json(t.title); });
}

MutationResult<void> set_notes(const Connection& conn, std::int64_t id, std::string_view notes,
                               const ResealHook& hook) {
  return update_field(
      conn, id, "notes", hook, [&](std::string_view ts) { return task::set_task_notes(conn, id, notes, ts); },
      [](const task::Task& t) { return json(t.notes); });
}

// An empty due date is passed to the model as it is, and the op then carries whatever the row
// holds, null if no date is left.
MutationResult<void> set_due_date(const Connection& conn, std::int64_t id, std::optional<std::string_view> due_date,
                                  const ResealHook& hook) {
  return update_field(
      conn, id, "due_date", hook, [&](std::string_view ts) { return task::set_due_date(conn, id, due_date, ts); },
      [](const task::Task& t) { return nullable(t.due_date); });
}

MutationResult<void> set_recurrence(const Connection& conn, std::int64_t id, std::optional<std::string_view> rule,
                                    const ResealHook& hook) {
  // The rule's JSON text travels as a string, not as a nested object.
  return update_field(
      conn, id, "recurrence", hook, [&](std::string_view ts) { return task::set_recurrence(conn, id, rule, ts); },
      [](const task::Task& t) { return nullable(t.recurrence); });
}

MutationResult<void> set_archived(const Connection& conn, std::int64_t id, bool archived, const ResealHook& hook) {
  return update_field(
      conn, id, "archived_at", hook,
      [&](std::string_view ts) { return task::set_task_archived(conn, id, archived, ts); },
      [](const task::Task& t) { return nullable(t.archived_at); });
}

MutationResult<void> set_completed(const Connection& conn, std::int64_t id, bool completed,
                                   std::optional<std::string_view> completed_at, const ResealHook& hook) {
  // Always with the cascade, which reaches deleted subtasks too, as on the
  // other devices: they run it themselves from the one field.
  auto write = [&](std::string_view ts) -> calyra_core::CoreResult<void> {
    return task::set_completed_cascade(conn, id, completed, completed_at, ts);
  };
  // The name "complete_cascade" is what tells a receiver to run the cascade itself, so a plain
  // "complete" would not say the same. The value describes only this task: the flag from the
  // request and the completion time from its row.
  return update_field(conn, id, "complete_cascade", hook, write, [&](const task::Task& t) {
    return json{{"completed", completed}, {"completed_at", nullable(t.completed_at)}};
  });
}

// Finishes one occurrence and returns the row id of the next one, not of the task that was passed
// in.
MutationResult<std::int64_t> complete_recurring(const Connection& conn, std::int64_t id,
                                                std::string_view next_due_date,
                                                std::optional<std::string_view> completed_at,
                                                const ResealHook& hook) {
  return in_transaction(conn, [&]() -> MutationResult<std::int64_t> {
    LET(ts, op_time(conn));
    // One model call completes the task and yields its successor, so both rows must be read
    // afterwards. Reading the finished task earlier would miss its completion time.
    LET(next_id, task::complete_recurring(conn, id, next_due_date, completed_at, ts));
    LET(done, task::get_task(conn, id));
    LET(next, task::get_task(conn, next_id));
    LET(list_uuid, refs::list_uuid(conn, next.list_id));
    // The finished task's update is recorded before the successor's create. It carries the time
    // used for the write, and its value is the completion time alone, since the name of the op
    // already says what happened.
    TRY(record_update_op(conn, kTask, done.uuid, "complete_recurring",
                         {{"completed_at", nullable(done.completed_at)}}, hook, ts));
    LET(section_uuid, refs::section_uuid_or_null(conn, next.section_id));
    LET(parent_uuid, refs::task_uuid_or_null(conn, next.parent_id));
    // Holds more than the create in add_task: notes, recurrence and parent are included because
    // the successor can have them from the start. A column that a successor may carry has to be
    // listed here to reach the op.
    TRY(record_create_op(conn, kTask, next.uuid,
                         {{"due_date", nullable(next.due_date)},
                          {"list_uuid", list_uuid},
                          {"notes", next.notes},
                          {"parent_uuid", parent_uuid},
                          {"position", next.position},
                          {"recurrence", nullable(next.recurrence)},
                          {"section_uuid", section_uuid},
                          {"title", next.title}},
                         hook));
    return next_id;
  });
}

// Moves a task to another list. The op pairs the new list with the position the task has after the
// move, since the old position counted within the old list.
MutationResult<void> move_task(const Connection& conn, std::int64_t id, std::int64_t list_id,
                               const ResealHook& hook) {
  return in_transaction(conn, [&]() -> MutationResult<void> {
    LET(ts, op_time(conn));
    TRY(task::move_task_to_list(conn, id, list_id, ts));
    LET(row, task::get_task(conn, id));
    // Comes after the model's move, so a failed move ends the call before this lookup.
    LET(list_uuid, refs::list_uuid(conn, list_id));
    return record_update_op(conn, kTask, row.uuid, "move", {{"list_uuid", list_uuid}, {"position", row.position}},
                            hook, ts);
  });
}

// Places a task under a new parent at a given position, and no parent id means top level, sent as
// a null "parent_uuid".
MutationResult<void> move_task_into(const Connection& conn, std::int64_t id, std::optional<std::int64_t> parent_id,
                                    std::int64_t position, const ResealHook& hook) {
  return in_transaction(conn, [&]() -> MutationResult<void> {
    LET(ts, op_time(conn));
    TRY(task::move_task_into(conn, id, parent_id, position, ts));
    LET(row, task::get_task(conn, id));
    LET(parent_uuid, refs::task_uuid_or_null(conn, parent_id));
    // Takes the position from the row and not from the argument, so if the model settles on
    // another slot, the op reports that one.
    return record_update_op(conn, kTask, row.uuid, "move_into",
                            {{"parent_uuid", parent_uuid}, {"position", row.position}}, hook, ts);
  });
}

// No section id takes the task out of its section, which the op shows as a null "section_uuid".
// The position is sent along because it counts among the tasks of the section the task is now in.
MutationResult<void> set_task_section(const Connection& conn, std::int64_t id,
                                      std::optional<std::int64_t> section_id, const ResealHook& hook) {
  return in_transaction(conn, [&]() -> MutationResult<void> {
    LET(ts, op_time(conn));
    TRY(task::set_task_section(conn, id, section_id, ts));
    LET(row, task::get_task(conn, id));
    LET(section_uuid, refs::section_uuid_or_null(conn, section_id));
    return record_update_op(conn, kTask, row.uuid, "section_move",
                            {{"position", row.position}, {"section_uuid", section_uuid}}, hook, ts);
  });
}

MutationResult<void> reorder_task(const Connection& conn, std::int64_t id, std::int64_t target_id, bool before,
                                  const ResealHook& hook) {
  return in_transaction(conn, [&]() -> MutationResult<void> {
    TRY(task::reorder_task(conn, id, target_id, before));
    // Read after the reorder so that the list, section and parent describe the group the task
    // ended up in.
    LET(row, task::get_task(conn, id));
    // The values bind to ?1, ?2 and ?3 in this order. A top-level task without a section binds
    // NULL to the last two, which the query matches with IS; an equals sign would find no rows for
    // NULL and no positions would be recorded.
    return record_sibling_positions(conn, kTask, kSiblings, {row.list_id, row.section_id, row.parent_id}, hook);
  });
}

}  // namespace calyra_app_shared::mutations
