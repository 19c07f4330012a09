/*
 * Commands for projects, their items and the links between items, forwarded through run_local to
 * the local functions of the same names. Projects are named by an integer id, items and links by a
 * uuid string, and add_project_item is where the two meet. Numbers and flags are passed by value
 * and strings are moved on, and no range, date or uuid is checked here, so such rules belong to
 * the functions called.
 */
#include "app_lib/commands/projects.h"

#include <utility>

namespace app_lib::commands {

namespace local = calyra_app_shared::local;

// Answers with an integer, the type by which the other commands name a project.
CommandResult<std::int64_t> add_project(AppState& state, std::string name) {
  return run_local(state, local::add_project, std::move(name));
}

CommandResult<std::vector<ProjectDto>> list_projects(AppState& state) { return run_local(state, local::list_projects); }

CommandResult<ProjectDetailDto> project_detail(AppState& state, std::int64_t project_id) {
  return run_local(state, local::project_detail, project_id);
}

CommandResult<std::monostate> set_project_name(AppState& state, std::int64_t project_id, std::string name) {
  return run_local(state, local::set_project_name, project_id, std::move(name));
}

CommandResult<std::monostate> set_project_status(AppState& state, std::int64_t project_id, std::string status) {
  return run_local(state, local::set_project_status, project_id, std::move(status));
}

CommandResult<std::monostate> delete_project(AppState& state, std::int64_t project_id) {
  return run_local(state, local::delete_project, project_id);
}

// Three arguments place the item: its own optional uuid, the project's id and the optional parent
// uuid. The two uuids have the same type and differ only by position, so keep their order. The
// success value is empty, so a caller that needs to name the item later has to choose the uuid
// itself or read it back.
CommandResult<std::monostate> add_project_item(AppState& state, std::optional<std::string> uuid,
                                               std::int64_t project_id, std::optional<std::string> parent_uuid,
                                               std::string name, std::optional<std::string> start_date,
                                               std::optional<std::string> end_date, bool is_milestone,
                                               std::int64_t percent_complete, std::optional<std::int64_t> position) {
  return run_local(state, local::add_project_item, std::move(uuid), project_id, std::move(parent_uuid), std::move(name),
                   std::move(start_date), std::move(end_date), is_milestone, percent_complete, std::move(position));
}

// Parent and position go in one call, so a move is a single run of the local function;
// set_project_item_position passes the position alone. An empty parent is handed on as given.
CommandResult<std::monostate> move_project_item(AppState& state, std::string uuid,
                                                std::optional<std::string> parent_uuid, std::int64_t position) {
  return run_local(state, local::move_project_item, std::move(uuid), std::move(parent_uuid), position);
}

CommandResult<std::monostate> delete_project_item(AppState& state, std::string uuid) {
  return run_local(state, local::delete_project_item, std::move(uuid));
}

CommandResult<std::monostate> set_project_item_name(AppState& state, std::string uuid, std::string name) {
  return run_local(state, local::set_project_item_name, std::move(uuid), std::move(name));
}

// Both dates and the milestone flag are sent together, so a caller that changes one of them has to
// pass the other two as well. Start and end share a type, and a swap would compile.
CommandResult<std::monostate> set_project_item_dates(AppState& state, std::string uuid,
                                                     std::optional<std::string> start_date,
                                                     std::optional<std::string> end_date, bool is_milestone) {
  return run_local(state, local::set_project_item_dates, std::move(uuid), std::move(start_date), std::move(end_date),
                   is_milestone);
}

CommandResult<std::monostate> set_project_item_notes(AppState& state, std::string uuid, std::string notes) {
  return run_local(state, local::set_project_item_notes, std::move(uuid), std::move(notes));
}

CommandResult<std::monostate> set_project_item_percent(AppState& state, std::string uuid, std::int64_t percent) {
  return run_local(state, local::set_project_item_percent, std::move(uuid), percent);
}

// The percentage is optional here but required in set_project_item_percent, so the flag can be
// changed without naming one.
CommandResult<std::monostate> set_project_item_na(AppState& state, std::string uuid, bool not_applicable,
                                                  std::optional<std::int64_t> percent) {
  return run_local(state, local::set_project_item_na, std::move(uuid), not_applicable, std::move(percent));
}

CommandResult<std::monostate> set_project_item_position(AppState& state, std::string uuid, std::int64_t position) {
  return run_local(state, local::set_project_item_position, std::move(uuid), position);
}

// The direction of the link lies only in the order of the two uuids, pred before succ. Unlike
// add_project_item this answers with a string, while later calls name the link by its own uuid.
CommandResult<std::string> add_project_link(AppState& state, std::string pred_uuid, std::string succ_uuid,
                                            std::int64_t lag_days) {
  return run_local(state, local::add_project_link, std::move(pred_uuid), std::move(succ_uuid), lag_days);
}

// Only the lag can be changed; other ends for a link take a deletion and a new link.
CommandResult<std::monostate> set_project_link_lag(AppState& state, std::string uuid, std::int64_t lag_days) {
  return run_local(state, local::set_project_link_lag, std::move(uuid), lag_days);
}

CommandResult<std::monostate> delete_project_link(AppState& state, std::string uuid) {
  return run_local(state, local::delete_project_link, std::move(uuid));
}

}  // namespace app_lib::commands
