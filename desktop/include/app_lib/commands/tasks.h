// The to-do module's commands: task lists (kind "list" or "group", nested),
// their sections and their nested tasks.
//
// Each body runs in the frame of frame.h: "no database open" for an empty
// slot, then one model read or one mutation on the connection, then the
// interface records. Rows are named by local id. Errors are the service's
// display text: a rule the model enforces reads "invalid argument: " and its
// phrase ("invalid argument: move_task_into: would create a cycle"), an id
// of no row "sqlite: Query returned no rows". A refused or failed mutation
// leaves the database as it was (the mutation's transaction).
//
// Names, dates and recurrence rules go to the services exactly as sent;
// nothing here parses or trims them. An optional text sent as null reaches
// the mutation as absent.
//
// Orders (the model's, passed on unchanged):
//   list_lists                 every live list at every level, by position
//   list_tasks                 the live, unarchived tasks of the list and of
//                              every list below it: by list position,
//                              sectionless first, section position, task
//                              position; subtasks in the same flat array
//   list_tasks_with_archived   the same with archived tasks, all of them last
//   list_sections              unarchived sections first, then position, id
//   ..._due_in_range           due date in [from, to], compared as text
//   ..._completed_in_range     completion date in [from, to], as text
//   ..._created_in_range       creation time in [from, to), as text
//
// The three count maps are keyed by list id: every live list is present
// (zero counts included), holding its own live, unarchived tasks outside
// archived sections plus those of its direct child lists, one level only.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <tuple>
#include <variant>
#include <vector>

#include "app_lib/commands/app_state.h"
#include "app_lib/commands/frame.h"
#include "app_lib/commands/record_json.h"
#include "calyra_app_shared/local/tasks.h"
#include "calyra_core/models/list.h"
#include "calyra_core/models/section.h"
#include "calyra_core/models/task.h"

namespace app_lib::commands {

using calyra_app_shared::local::TaskDto;
using calyra_app_shared::local::ListDto;
using calyra_app_shared::local::SectionDto;
using calyra_app_shared::local::TaskCountsDto;

// --- Reading ----------------------------------------------------------------

CommandResult<std::vector<ListDto>> list_lists(AppState& state);
CommandResult<std::vector<TaskDto>> list_tasks(AppState& state, std::int64_t list_id);
CommandResult<std::vector<TaskDto>> list_tasks_with_archived(AppState& state, std::int64_t list_id);
CommandResult<std::vector<SectionDto>> list_sections(AppState& state, std::int64_t list_id);
CommandResult<std::map<std::int64_t, TaskCountsDto>> task_counts(AppState& state);
// Open tasks due on or before `today`, compared as text.
CommandResult<std::map<std::int64_t, std::int64_t>> due_task_counts(AppState& state, std::string today);
CommandResult<std::map<std::int64_t, std::int64_t>> open_task_counts(AppState& state);
CommandResult<std::vector<TaskDto>> list_tasks_due_in_range(AppState& state, std::string from, std::string to);
CommandResult<std::vector<TaskDto>> list_tasks_created_in_range(AppState& state, std::string from, std::string to);
CommandResult<std::vector<TaskDto>> list_tasks_completed_in_range(AppState& state, std::string from,
                                                                  std::string to);

// --- Lists --------------------------------------------------------------------

// A new top-level list, last among them, of `kind` ("list" when absent);
// any kind but "list" and "group" is refused by the model. Answers its id.
CommandResult<std::int64_t> add_task_list(AppState& state, std::string name, std::optional<std::string> kind);
CommandResult<std::monostate> rename_task_list(AppState& state, std::int64_t list_id, std::string name);
CommandResult<std::monostate> delete_task_list(AppState& state, std::int64_t list_id);
CommandResult<std::monostate> move_list_into(AppState& state, std::int64_t dragged_id, std::int64_t new_parent_id);
CommandResult<std::monostate> reorder_list(AppState& state, std::int64_t dragged_id, std::int64_t target_id,
                                           bool before);

// --- Sections -----------------------------------------------------------------

// A new last section of the list; answers its id.
CommandResult<std::int64_t> add_section(AppState& state, std::int64_t list_id, std::string name);
CommandResult<std::monostate> rename_section(AppState& state, std::int64_t section_id, std::string name);
CommandResult<std::monostate> delete_section(AppState& state, std::int64_t section_id);
CommandResult<std::monostate> set_section_archived(AppState& state, std::int64_t section_id, bool archived);
CommandResult<std::monostate> reorder_section(AppState& state, std::int64_t dragged_id, std::int64_t target_id,
                                              bool before);

// --- Tasks --------------------------------------------------------------------

// A new top-level task of the list (and section); answers its id.
CommandResult<std::int64_t> add_task(AppState& state, std::int64_t list_id, std::string title,
                                     std::optional<std::int64_t> section_id, std::optional<std::string> due_date);
// A new last child of the parent task; answers its id.
CommandResult<std::int64_t> add_subtask(AppState& state, std::int64_t parent_id, std::string title);
CommandResult<std::monostate> delete_task(AppState& state, std::int64_t task_id);
CommandResult<std::monostate> set_title(AppState& state, std::int64_t task_id, std::string title);
CommandResult<std::monostate> set_notes(AppState& state, std::int64_t task_id, std::string notes);
// Null clears the due date.
CommandResult<std::monostate> set_due_date(AppState& state, std::int64_t task_id, std::optional<std::string> date);
// The rule's JSON text as sent; null clears it.
CommandResult<std::monostate> set_recurrence(AppState& state, std::int64_t task_id,
                                             std::optional<std::string> recurrence);
CommandResult<std::monostate> set_completed(AppState& state, std::int64_t task_id, bool completed,
                                            std::string completed_on);
// Completes the recurring task and answers the id of its next occurrence.
CommandResult<std::int64_t> complete_recurring(AppState& state, std::int64_t task_id, std::string next_due_date,
                                               std::string completed_on);
CommandResult<std::monostate> set_archived(AppState& state, std::int64_t task_id, bool archived);
CommandResult<std::monostate> move_task(AppState& state, std::int64_t task_id, std::int64_t target_list_id);
// Null parent makes it a top-level task.
CommandResult<std::monostate> move_task_into(AppState& state, std::int64_t task_id,
                                             std::optional<std::int64_t> parent_id, std::int64_t position);
// Null takes it out of any section.
CommandResult<std::monostate> set_task_section(AppState& state, std::int64_t task_id,
                                               std::optional<std::int64_t> section_id);
CommandResult<std::monostate> reorder_task(AppState& state, std::int64_t dragged_id, std::int64_t target_id,
                                           bool before);

}  // namespace app_lib::commands
