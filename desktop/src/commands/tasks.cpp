/*
 * Passes the commands for lists, sections and tasks on to the functions of the same name in the
 * local namespace, through run_local. Strings are taken by value and moved onward, while numbers
 * and flags are copied. No rule about tasks is applied at this level: ids, dates and positions go
 * down as received, and results come back unchanged. Dates come from the caller, as no clock is
 * read here.
 */
#include "app_lib/commands/tasks.h"

#include <utility>

namespace app_lib::commands {

namespace local = calyra_app_shared::local;

CommandResult<std::vector<ListDto>> list_lists(AppState& state) { return run_local(state, local::list_lists); }

CommandResult<std::vector<TaskDto>> list_tasks(AppState& state, std::int64_t list_id) {
  return run_local(state, local::list_tasks, list_id);
}

CommandResult<std::vector<TaskDto>> list_tasks_with_archived(AppState& state, std::int64_t list_id) {
  // Has the same signature as the function behind list_tasks, so mixing up the two would compile
  // without complaint.
  return run_local(state, local::list_tasks_with_archived, list_id);
}

CommandResult<std::vector<SectionDto>> list_sections(AppState& state, std::int64_t list_id) {
  return run_local(state, local::list_sections, list_id);
}

CommandResult<std::map<std::int64_t, TaskCountsDto>> task_counts(AppState& state) {
  return run_local(state, local::task_counts);
}

CommandResult<std::map<std::int64_t, std::int64_t>> due_task_counts(AppState& state, std::string today) {
  // The caller states which day counts as today, so the counts follow its calendar and not one
  // read here.
  return run_local(state, local::due_task_counts, std::move(today));
}

CommandResult<std::map<std::int64_t, std::int64_t>> open_task_counts(AppState& state) {
  // The result has the same type as that of due_task_counts; the compiler can't tell one map from
  // the other.
  return run_local(state, local::open_task_counts);
}

CommandResult<std::vector<TaskDto>> list_tasks_due_in_range(AppState& state, std::string from, std::string to) {
  // Both bounds are plain strings passed in the order from, to; a reversed range is neither
  // swapped nor refused here.
  return run_local(state, local::list_tasks_due_in_range, std::move(from), std::move(to));
}

CommandResult<std::vector<TaskDto>> list_tasks_created_in_range(AppState& state, std::string from, std::string to) {
  return run_local(state, local::list_tasks_created_in_range, std::move(from), std::move(to));
}

CommandResult<std::vector<TaskDto>> list_tasks_completed_in_range(AppState& state, std::string from, std::string to) {
  return run_local(state, local::list_tasks_completed_in_range, std::move(from), std::move(to));
}

CommandResult<std::int64_t> add_task_list(AppState& state, std::string name, std::optional<std::string> kind) {
  return run_local(state, local::add_task_list, std::move(name), std::move(kind));
}

CommandResult<std::monostate> rename_task_list(AppState& state, std::int64_t list_id, std::string name) {
  return run_local(state, local::rename_task_list, list_id, std::move(name));
}

CommandResult<std::monostate> delete_task_list(AppState& state, std::int64_t list_id) {
  return run_local(state, local::delete_task_list, list_id);
}

CommandResult<std::monostate> move_list_into(AppState& state, std::int64_t dragged_id, std::int64_t new_parent_id) {
  // The moved list comes first and its new parent second. Both are plain integers, so exchanging
  // them would compile and ask for the opposite move.
  return run_local(state, local::move_list_into, dragged_id, new_parent_id);
}

CommandResult<std::monostate> reorder_list(AppState& state, std::int64_t dragged_id, std::int64_t target_id,
                                           bool before) {
  // The flag picks the side of the target: with dragged 5, target 9 and before set to true, the
  // request is to put 5 ahead of 9.
  return run_local(state, local::reorder_list, dragged_id, target_id, before);
}

CommandResult<std::int64_t> add_section(AppState& state, std::int64_t list_id, std::string name) {
  return run_local(state, local::add_section, list_id, std::move(name));
}

CommandResult<std::monostate> rename_section(AppState& state, std::int64_t section_id, std::string name) {
  return run_local(state, local::rename_section, section_id, std::move(name));
}

CommandResult<std::monostate> delete_section(AppState& state, std::int64_t section_id) {
  return run_local(state, local::delete_section, section_id);
}

CommandResult<std::monostate> set_section_archived(AppState& state, std::int64_t section_id, bool archived) {
  return run_local(state, local::set_section_archived, section_id, archived);
}

CommandResult<std::monostate> reorder_section(AppState& state, std::int64_t dragged_id, std::int64_t target_id,
                                              bool before) {
  return run_local(state, local::reorder_section, dragged_id, target_id, before);
}

CommandResult<std::int64_t> add_task(AppState& state, std::int64_t list_id, std::string title,
                                     std::optional<std::int64_t> section_id, std::optional<std::string> due_date) {
  // A missing section or due date stays an empty optional on the way down, distinct from a section
  // id of 0 or an empty date string.
  return run_local(state, local::add_task, list_id, std::move(title), std::move(section_id), std::move(due_date));
}

CommandResult<std::int64_t> add_subtask(AppState& state, std::int64_t parent_id, std::string title) {
  return run_local(state, local::add_subtask, parent_id, std::move(title));
}

CommandResult<std::monostate> delete_task(AppState& state, std::int64_t task_id) {
  return run_local(state, local::delete_task, task_id);
}

CommandResult<std::monostate> set_title(AppState& state, std::int64_t task_id, std::string title) {
  return run_local(state, local::set_title, task_id, std::move(title));
}

CommandResult<std::monostate> set_notes(AppState& state, std::int64_t task_id, std::string notes) {
  return run_local(state, local::set_notes, task_id, std::move(notes));
}

CommandResult<std::monostate> set_due_date(AppState& state, std::int64_t task_id, std::optional<std::string> date) {
  // An absent date is passed on as a value of its own, so callers can send "no date" without a
  // special string.
  return run_local(state, local::set_due_date, task_id, std::move(date));
}

CommandResult<std::monostate> set_recurrence(AppState& state, std::int64_t task_id,
                                             std::optional<std::string> recurrence) {
  return run_local(state, local::set_recurrence, task_id, std::move(recurrence));
}

CommandResult<std::monostate> set_completed(AppState& state, std::int64_t task_id, bool completed,
                                            std::string completed_on) {
  // The completion date is a required argument even when completed is false, and it is handed down
  // in that case too.
  return run_local(state, local::set_completed, task_id, completed, std::move(completed_on));
}

CommandResult<std::int64_t> complete_recurring(AppState& state, std::int64_t task_id, std::string next_due_date,
                                               std::string completed_on) {
  // The next due date is worked out by the caller; the recurrence is not read here. Both dates are
  // strings, so their order matters: next due date first, completion date second. Unlike
  // set_completed, this returns a number on success.
  return run_local(state, local::complete_recurring, task_id, std::move(next_due_date), std::move(completed_on));
}

CommandResult<std::monostate> set_archived(AppState& state, std::int64_t task_id, bool archived) {
  return run_local(state, local::set_archived, task_id, archived);
}

CommandResult<std::monostate> move_task(AppState& state, std::int64_t task_id, std::int64_t target_list_id) {
  return run_local(state, local::move_task, task_id, target_list_id);
}

CommandResult<std::monostate> move_task_into(AppState& state, std::int64_t task_id,
                                             std::optional<std::int64_t> parent_id, std::int64_t position) {
  // The parent may be absent, and that absence is passed on as it is. The position is a signed
  // number that gets no range check here, so a negative one goes down too.
  return run_local(state, local::move_task_into, task_id, std::move(parent_id), position);
}

CommandResult<std::monostate> set_task_section(AppState& state, std::int64_t task_id,
                                               std::optional<std::int64_t> section_id) {
  return run_local(state, local::set_task_section, task_id, std::move(section_id));
}

CommandResult<std::monostate> reorder_task(AppState& state, std::int64_t dragged_id, std::int64_t target_id,
                                           bool before) {
  // Follows the argument order of reorder_list and reorder_section: the item moved, the item it is
  // placed against, then the side.
  return run_local(state, local::reorder_task, dragged_id, target_id, before);
}

}  // namespace app_lib::commands
