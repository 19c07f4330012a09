// The project module's commands: projects, the work-breakdown items of a
// project and the dependency links between items.
//
// Each body runs in the frame of frame.h. Projects are named by local id,
// items and links by uuid: a body first turns its uuids into row ids, in
// argument order (the item before its parent, the predecessor before the
// successor), and stops at the first that names no row ("sqlite: Query
// returned no rows"), before anything is written. The by-uuid reads find
// soft-deleted rows too, so such a row resolves and is acted on.
//
// Values go to the mutations as they arrive; the models trim names, clamp
// percentages, make a missing item uuid and place an item without a
// position. Their refusals read "invalid argument: " and the phrase ("an
// item cannot depend on itself", "links must connect items of the same
// project", "link already exists", "cannot move an item into its own
// subtree", "cannot move an item into another project").
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <unordered_map>
#include <variant>
#include <vector>

#include "app_lib/commands/app_state.h"
#include "app_lib/commands/frame.h"
#include "app_lib/commands/record_json.h"
#include "calyra_app_shared/local/projects.h"
#include "calyra_core/models/project.h"
#include "calyra_core/models/project_item.h"
#include "calyra_core/models/project_link.h"

namespace app_lib::commands {

using calyra_app_shared::local::project_item_id_by_uuid;
using calyra_app_shared::local::ProjectDto;
using calyra_app_shared::local::ItemUuids;
using calyra_app_shared::local::ProjectItemDto;
using calyra_app_shared::local::ProjectLinkDto;
using calyra_app_shared::local::ProjectDetailDto;

// --- Projects -------------------------------------------------------------------

// A new last project; answers its id.
CommandResult<std::int64_t> add_project(AppState& state, std::string name);
// The live projects by position, then id.
CommandResult<std::vector<ProjectDto>> list_projects(AppState& state);
// Empty arrays for a project without live items, or of no row.
CommandResult<ProjectDetailDto> project_detail(AppState& state, std::int64_t project_id);
CommandResult<std::monostate> set_project_name(AppState& state, std::int64_t project_id, std::string name);
// "done", "cancelled" and "on_hold", byte for byte, set that status; every
// other text sets "active". No text is refused.
CommandResult<std::monostate> set_project_status(AppState& state, std::int64_t project_id, std::string status);
CommandResult<std::monostate> delete_project(AppState& state, std::int64_t project_id);

// --- Items ------------------------------------------------------------------------

// A new item under the parent (the top level without one), with the given
// uuid and position when sent.
CommandResult<std::monostate> add_project_item(AppState& state, std::optional<std::string> uuid,
                                               std::int64_t project_id, std::optional<std::string> parent_uuid,
                                               std::string name, std::optional<std::string> start_date,
                                               std::optional<std::string> end_date, bool is_milestone,
                                               std::int64_t percent_complete, std::optional<std::int64_t> position);
// Under the parent, or to the top level of its project without one.
CommandResult<std::monostate> move_project_item(AppState& state, std::string uuid,
                                                std::optional<std::string> parent_uuid, std::int64_t position);
CommandResult<std::monostate> delete_project_item(AppState& state, std::string uuid);
CommandResult<std::monostate> set_project_item_name(AppState& state, std::string uuid, std::string name);
// Both dates at once (absent clears one) and the milestone flag.
CommandResult<std::monostate> set_project_item_dates(AppState& state, std::string uuid,
                                                     std::optional<std::string> start_date,
                                                     std::optional<std::string> end_date, bool is_milestone);
CommandResult<std::monostate> set_project_item_notes(AppState& state, std::string uuid, std::string notes);
CommandResult<std::monostate> set_project_item_percent(AppState& state, std::string uuid, std::int64_t percent);
// The flag, and the percentage when one is sent.
CommandResult<std::monostate> set_project_item_na(AppState& state, std::string uuid, bool not_applicable,
                                                  std::optional<std::int64_t> percent);
CommandResult<std::monostate> set_project_item_position(AppState& state, std::string uuid, std::int64_t position);

// --- Links ------------------------------------------------------------------------

// Answers the new link's uuid, read back by its id (a failed read-back
// answers its error although the link was made).
CommandResult<std::string> add_project_link(AppState& state, std::string pred_uuid, std::string succ_uuid,
                                            std::int64_t lag_days);
CommandResult<std::monostate> set_project_link_lag(AppState& state, std::string uuid, std::int64_t lag_days);
CommandResult<std::monostate> delete_project_link(AppState& state, std::string uuid);

}  // namespace app_lib::commands
