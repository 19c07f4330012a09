/*
 * Exposes the task lists, sections and tasks of a local database as calls that each return an
 * Answer. Each of those calls gives in_frame the connection and a lambda, and the lambda makes one
 * model read or one mutation. Read rows become Dto structs through the from functions, or maps
 * through as_count_map; writes go to the mutations namespace, where as_null serves the ones that
 * have no id to report. Parameters are captured by reference, so a lambda has to run before its
 * function returns. No state is kept here between calls.
 */
#include "calyra_app_shared/local/tasks.h"

#include <utility>

#include "calyra_app_shared/local/answers.h"
#include "calyra_app_shared/mutations/list.h"
#include "calyra_app_shared/mutations/section.h"
#include "calyra_app_shared/mutations/task.h"

namespace calyra_app_shared::local {

namespace {

using calyra_core::sql::Connection;
using detail::as_null;
using detail::as_records;
using detail::view_of;
namespace mutations = calyra_app_shared::mutations;
namespace list = calyra_core::models::list;
namespace section = calyra_core::models::section;
namespace task = calyra_core::models::task;

// A list that names no kind is a plain task list.
constexpr std::string_view kDefaultListKind = "list";

// Fixes the Dto type and leaves the error type to be deduced, so the task reads below share one
// conversion whatever error the model reports. The rows are taken by value and moved on to
// as_records.
template <class E>
calyra::expected<std::vector<TaskDto>, E> as_tasks(calyra::expected<std::vector<task::Task>, E> rows) {
  return as_records<TaskDto>(std::move(rows));
}

// A count map keyed by list id, ordered by id so that its text is stable.
template <class Out, class In, class E, class Convert>
calyra::expected<std::map<std::int64_t, Out>, E> as_count_map(calyra::expected<In, E> counts, Convert convert) {
  // The error is moved on unchanged, so a failed count query cannot be mistaken for an empty map.
  if (!counts) return calyra::unexpected(std::move(counts.error()));
  std::map<std::int64_t, Out> out;
  // Inserting into a std::map sorts by list id whatever order the counts arrive in: entries for
  // lists 7 and 2 come out as 2, 7. A list that is absent from the counts stays absent here, with
  // no zero entry added, so a reader has to treat a missing key as its own case.
  for (const auto& [list_id, value] : *counts) out.emplace(list_id, convert(value));
  return out;
}

// Identity conversion for counts that are plain integers already, so that they can use
// as_count_map without a second version of it.
std::int64_t same(std::int64_t count) { return count; }

}  // namespace

// Takes the row by value because its strings are moved into the Dto. The designated initialisers
// have to follow the declaration order of the TaskDto fields, as C++20 demands. A field added to
// the struct but not named here still compiles and just gets its default, so extend both together.
TaskDto TaskDto::from(task::Task row) {
  return TaskDto{.id = row.id,
                 .uuid = std::move(row.uuid),
                 .list_id = row.list_id,
                 .title = std::move(row.title),
                 .completed = row.completed,
                 .completed_at = std::move(row.completed_at),
                 .due_date = std::move(row.due_date),
                 .position = row.position,
                 .section_id = row.section_id,
                 .archived_at = std::move(row.archived_at),
                 .notes = std::move(row.notes),
                 .recurrence = std::move(row.recurrence),
                 .parent_id = row.parent_id,
                 .auto_completed = row.auto_completed};
}

// Copies from a const row, unlike TaskDto::from, so the caller's row stays usable. The kind is
// passed on as stored, without a check against known kinds.
ListDto ListDto::from(const list::TaskList& row) {
  return ListDto{.id = row.id,
                 .uuid = row.uuid,
                 .name = row.name,
                 .parent_id = row.parent_id,
                 .position = row.position,
                 .kind = row.kind};
}

// Copies as well and leaves the row intact. The archived_at value goes along, so the receiver sees
// whatever archive state the row holds without a second query.
SectionDto SectionDto::from(const section::Section& row) {
  return SectionDto{.id = row.id,
                    .uuid = row.uuid,
                    .list_id = row.list_id,
                    .name = row.name,
                    .position = row.position,
                    .archived_at = row.archived_at};
}

// --- Reading ----------------------------------------------------------------

Answer<std::vector<ListDto>> list_lists(const calyra_core::sql::Connection& db) {
  return in_frame(db, [](const Connection& conn) { return as_records<ListDto>(list::list_lists(conn)); });
}

// Archived tasks cannot be asked for here, as there is no flag; list_tasks_with_archived is the
// call for that.
Answer<std::vector<TaskDto>> list_tasks(const calyra_core::sql::Connection& db, std::int64_t list_id) {
  return in_frame(db, [&](const Connection& conn) { return as_tasks(task::list_tasks(conn, list_id)); });
}

Answer<std::vector<TaskDto>> list_tasks_with_archived(const calyra_core::sql::Connection& db, std::int64_t list_id) {
  return in_frame(db, [&](const Connection& conn) {
    // This is the list-tree query and not the one behind list_tasks, so swapping one read for the
    // other can change more than whether archived tasks appear.
    return as_tasks(task::list_tasks_in_list_tree(conn, list_id, /*include_archived=*/true));
  });
}

Answer<std::vector<SectionDto>> list_sections(const calyra_core::sql::Connection& db, std::int64_t list_id) {
  return in_frame(
      db, [&](const Connection& conn) { return as_records<SectionDto>(section::list_sections(conn, list_id)); });
}

Answer<std::map<std::int64_t, TaskCountsDto>> task_counts(const calyra_core::sql::Connection& db) {
  return in_frame(db, [](const Connection& conn) {
    // Only the place in the pair tells the two counts apart, so first has to stay open and second
    // total. A pair (3, 8) for list 5 becomes key 5 with open 3 and total 8.
    return as_count_map<TaskCountsDto>(list::task_counts(conn), [](const list::OpenAndTotal& counts) {
      return TaskCountsDto{.open = counts.first, .total = counts.second};
    });
  });
}

// The caller supplies today; no clock is read here, so the day that decides what is due is the
// caller's own.
Answer<std::map<std::int64_t, std::int64_t>> due_task_counts(const calyra_core::sql::Connection& db,
                                                             std::string today) {
  return in_frame(
      db, [&](const Connection& conn) { return as_count_map<std::int64_t>(list::due_task_counts(conn, today), same); });
}

Answer<std::map<std::int64_t, std::int64_t>> open_task_counts(const calyra_core::sql::Connection& db) {
  // The value type is spelled out because it appears only in the return type of as_count_map and
  // cannot be deduced; the remaining template arguments follow from the call.
  return in_frame(
      db, [](const Connection& conn) { return as_count_map<std::int64_t>(list::open_task_counts(conn), same); });
}

// Both bounds reach the model as given. Their format, their order and whether the end belongs to
// the range are settled there, and the same holds for the created and completed variants below.
Answer<std::vector<TaskDto>> list_tasks_due_in_range(const calyra_core::sql::Connection& db, std::string from,
                                                     std::string to) {
  return in_frame(db, [&](const Connection& conn) { return as_tasks(task::list_tasks_due_in_range(conn, from, to)); });
}

Answer<std::vector<TaskDto>> list_tasks_created_in_range(const calyra_core::sql::Connection& db, std::string from,
                                                         std::string to) {
  return in_frame(db,
                  [&](const Connection& conn) { return as_tasks(task::list_tasks_created_in_range(conn, from, to)); });
}

Answer<std::vector<TaskDto>> list_tasks_completed_in_range(const calyra_core::sql::Connection& db, std::string from,
                                                           std::string to) {
  return in_frame(
      db, [&](const Connection& conn) { return as_tasks(task::list_tasks_completed_in_range(conn, from, to)); });
}

// --- Lists --------------------------------------------------------------------

Answer<std::int64_t> add_task_list(const calyra_core::sql::Connection& db, std::string name,
                                   std::optional<std::string> kind) {
  return in_frame(db, [&](const Connection& conn) {
    // A new list starts without a parent; move_list_into can put it under another one later. An
    // absent kind becomes "list", while a kind that is present but empty is passed on as empty.
    // The view points into the kind parameter, which outlives the lambda.
    return mutations::add_task_list(conn, name, /*parent_id=*/std::nullopt,
                                    kind ? std::string_view(*kind) : kDefaultListKind);
  });
}

Answer<std::monostate> rename_task_list(const calyra_core::sql::Connection& db, std::int64_t list_id,
                                        std::string name) {
  return in_frame(db,
                  [&](const Connection& conn) { return as_null(mutations::rename_task_list(conn, list_id, name)); });
}

Answer<std::monostate> delete_task_list(const calyra_core::sql::Connection& db, std::int64_t list_id) {
  return in_frame(db, [&](const Connection& conn) { return as_null(mutations::delete_task_list(conn, list_id)); });
}

// The new parent is a plain id and not an optional, so this call has no way to express "no
// parent".
Answer<std::monostate> move_list_into(const calyra_core::sql::Connection& db, std::int64_t dragged_id,
                                      std::int64_t new_parent_id) {
  return in_frame(
      db, [&](const Connection& conn) { return as_null(mutations::move_list_into(conn, dragged_id, new_parent_id)); });
}

// The place is given as a neighbour and a side instead of an index, so callers need no position
// numbers. Sections and tasks are reordered with the same three arguments.
Answer<std::monostate> reorder_list(const calyra_core::sql::Connection& db, std::int64_t dragged_id,
                                    std::int64_t target_id, bool before) {
  return in_frame(db, [&](const Connection& conn) {
    return as_null(mutations::reorder_list(conn, dragged_id, target_id, before));
  });
}

// --- Sections -----------------------------------------------------------------

Answer<std::int64_t> add_section(const calyra_core::sql::Connection& db, std::int64_t list_id, std::string name) {
  // The mutation's own result carries the id, so it is returned directly; wrapping it in as_null
  // would lose the value the caller needs.
  return in_frame(db, [&](const Connection& conn) { return mutations::add_section(conn, list_id, name); });
}

Answer<std::monostate> rename_section(const calyra_core::sql::Connection& db, std::int64_t section_id,
                                      std::string name) {
  return in_frame(db,
                  [&](const Connection& conn) { return as_null(mutations::rename_section(conn, section_id, name)); });
}

Answer<std::monostate> delete_section(const calyra_core::sql::Connection& db, std::int64_t section_id) {
  return in_frame(db, [&](const Connection& conn) { return as_null(mutations::delete_section(conn, section_id)); });
}

Answer<std::monostate> set_section_archived(const calyra_core::sql::Connection& db, std::int64_t section_id,
                                            bool archived) {
  return in_frame(
      db, [&](const Connection& conn) { return as_null(mutations::set_section_archived(conn, section_id, archived)); });
}

Answer<std::monostate> reorder_section(const calyra_core::sql::Connection& db, std::int64_t dragged_id,
                                       std::int64_t target_id, bool before) {
  return in_frame(db, [&](const Connection& conn) {
    return as_null(mutations::reorder_section(conn, dragged_id, target_id, before));
  });
}

// --- Tasks --------------------------------------------------------------------

Answer<std::int64_t> add_task(const calyra_core::sql::Connection& db, std::int64_t list_id, std::string title,
                              std::optional<std::int64_t> section_id, std::optional<std::string> due_date) {
  return in_frame(db, [&](const Connection& conn) {
    // view_of is used because due_date remains owned by this function's parameter, which has to
    // live until the mutation returns. Neither optional gets a default here, unlike the kind of a
    // new list.
    return mutations::add_task(conn, list_id, title, section_id, view_of(due_date));
  });
}

// Only the parent task is named. The caller cannot choose a list, a section or a due date for the
// subtask in this call.
Answer<std::int64_t> add_subtask(const calyra_core::sql::Connection& db, std::int64_t parent_id, std::string title) {
  return in_frame(db, [&](const Connection& conn) { return mutations::add_subtask(conn, parent_id, title); });
}

Answer<std::monostate> delete_task(const calyra_core::sql::Connection& db, std::int64_t task_id) {
  return in_frame(db, [&](const Connection& conn) { return as_null(mutations::delete_task(conn, task_id)); });
}

Answer<std::monostate> set_title(const calyra_core::sql::Connection& db, std::int64_t task_id, std::string title) {
  return in_frame(db, [&](const Connection& conn) { return as_null(mutations::set_title(conn, task_id, title)); });
}

// The notes are not optional: a caller can pass empty text but not an absent value, as it can for
// the due date and the recurrence below.
Answer<std::monostate> set_notes(const calyra_core::sql::Connection& db, std::int64_t task_id, std::string notes) {
  return in_frame(db, [&](const Connection& conn) { return as_null(mutations::set_notes(conn, task_id, notes)); });
}

Answer<std::monostate> set_due_date(const calyra_core::sql::Connection& db, std::int64_t task_id,
                                    std::optional<std::string> date) {
  return in_frame(
      db, [&](const Connection& conn) { return as_null(mutations::set_due_date(conn, task_id, view_of(date))); });
}

Answer<std::monostate> set_recurrence(const calyra_core::sql::Connection& db, std::int64_t task_id,
                                      std::optional<std::string> recurrence) {
  return in_frame(db, [&](const Connection& conn) {
    return as_null(mutations::set_recurrence(conn, task_id, view_of(recurrence)));
  });
}

Answer<std::monostate> set_completed(const calyra_core::sql::Connection& db, std::int64_t task_id, bool completed,
                                     std::string completed_on) {
  return in_frame(db, [&](const Connection& conn) {
    // completed_on is passed even when completed is false, so a caller has to supply some text in
    // both directions. As with today in due_task_counts, the day comes from the caller.
    return as_null(mutations::set_completed(conn, task_id, completed, std::string_view(completed_on)));
  });
}

// Answers with an id, where set_completed answers with none. The next due date has to be worked
// out by the caller beforehand, since the recurrence text is not read here.
Answer<std::int64_t> complete_recurring(const calyra_core::sql::Connection& db, std::int64_t task_id,
                                        std::string next_due_date, std::string completed_on) {
  return in_frame(db, [&](const Connection& conn) {
    return mutations::complete_recurring(conn, task_id, next_due_date, std::string_view(completed_on));
  });
}

Answer<std::monostate> set_archived(const calyra_core::sql::Connection& db, std::int64_t task_id, bool archived) {
  return in_frame(db,
                  [&](const Connection& conn) { return as_null(mutations::set_archived(conn, task_id, archived)); });
}

// Names only the destination list; a section or a position within it cannot be given here.
Answer<std::monostate> move_task(const calyra_core::sql::Connection& db, std::int64_t task_id,
                                 std::int64_t target_list_id) {
  return in_frame(db,
                  [&](const Connection& conn) { return as_null(mutations::move_task(conn, task_id, target_list_id)); });
}

Answer<std::monostate> move_task_into(const calyra_core::sql::Connection& db, std::int64_t task_id,
                                      std::optional<std::int64_t> parent_id, std::int64_t position) {
  return in_frame(db, [&](const Connection& conn) {
    // The parent may be absent but the position is required. It is forwarded as it is, without
    // clamping, so the mutation has to deal with a negative or too large value.
    return as_null(mutations::move_task_into(conn, task_id, parent_id, position));
  });
}

// An absent section travels as an empty optional. Do not replace it with 0 on the way, because 0
// would then be taken for an id.
Answer<std::monostate> set_task_section(const calyra_core::sql::Connection& db, std::int64_t task_id,
                                        std::optional<std::int64_t> section_id) {
  return in_frame(
      db, [&](const Connection& conn) { return as_null(mutations::set_task_section(conn, task_id, section_id)); });
}

Answer<std::monostate> reorder_task(const calyra_core::sql::Connection& db, std::int64_t dragged_id,
                                    std::int64_t target_id, bool before) {
  return in_frame(db, [&](const Connection& conn) {
    return as_null(mutations::reorder_task(conn, dragged_id, target_id, before));
  });
}

}  // namespace calyra_app_shared::local
