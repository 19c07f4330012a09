// The project, project item and project link commands.
#pragma once

#include "app_lib/commands/projects.h"
#include "surface/command_row.h"

namespace app_lib::surface {

// Maps the project, item and link command names to their functions and to the payload keys each
// one reads. Projects are addressed by an integer projectId, items and links by a string uuid, so
// the two kinds of key can't be swapped: a string under projectId fails as an invalid type.
// Optional keys may be missing or null and read as none, as with the dates, the parent or the
// position of an item. The integer readers check only that a number is whole and fits 64 bits, so
// a percentComplete of 250 gets through the reading step like any other value.
inline constexpr CommandRow kProjectRows[] = {
    sync_row<&commands::add_project>("add_project", str("name")),
    sync_row<&commands::list_projects>("list_projects"),
    sync_row<&commands::project_detail>("project_detail", i64("projectId")),
    sync_row<&commands::set_project_name>("set_project_name", i64("projectId"), str("name")),
    sync_row<&commands::set_project_status>("set_project_status", i64("projectId"), str("status")),
    sync_row<&commands::delete_project>("delete_project", i64("projectId")),
    sync_row<&commands::add_project_item>("add_project_item", opt_str("uuid"), i64("projectId"), opt_str("parentUuid"), str("name"),
                 opt_str("startDate"), opt_str("endDate"), boolean("isMilestone"), i64("percentComplete"),
                 opt_i64("position")),
    sync_row<&commands::move_project_item>("move_project_item", str("uuid"), opt_str("parentUuid"), i64("position")),
    sync_row<&commands::delete_project_item>("delete_project_item", str("uuid")),
    sync_row<&commands::set_project_item_name>("set_project_item_name", str("uuid"), str("name")),
    sync_row<&commands::set_project_item_dates>("set_project_item_dates", str("uuid"), opt_str("startDate"), opt_str("endDate"),
                 boolean("isMilestone")),
    sync_row<&commands::set_project_item_notes>("set_project_item_notes", str("uuid"), str("notes")),
    sync_row<&commands::set_project_item_percent>("set_project_item_percent", str("uuid"), i64("percent")),
    sync_row<&commands::set_project_item_na>("set_project_item_na", str("uuid"), boolean("notApplicable"), opt_i64("percent")),
    sync_row<&commands::set_project_item_position>("set_project_item_position", str("uuid"), i64("position")),
    sync_row<&commands::add_project_link>("add_project_link", str("predUuid"), str("succUuid"), i64("lagDays")),
    sync_row<&commands::set_project_link_lag>("set_project_link_lag", str("uuid"), i64("lagDays")),
    sync_row<&commands::delete_project_link>("delete_project_link", str("uuid")),
};

}  // namespace app_lib::surface
