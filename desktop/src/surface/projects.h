// The project, project item and project link commands.
#pragma once

#include "surface/command_row.h"

namespace app_lib::surface {

inline constexpr CommandRow kProjectRows[] = {
    sync_row<kNotInThisBuild>("add_project", str("name")),
    sync_row<kNotInThisBuild>("list_projects"),
    sync_row<kNotInThisBuild>("project_detail", i64("projectId")),
    sync_row<kNotInThisBuild>("set_project_name", i64("projectId"), str("name")),
    sync_row<kNotInThisBuild>("set_project_status", i64("projectId"), str("status")),
    sync_row<kNotInThisBuild>("delete_project", i64("projectId")),
    sync_row<kNotInThisBuild>("add_project_item", opt_str("uuid"), i64("projectId"), opt_str("parentUuid"), str("name"),
                 opt_str("startDate"), opt_str("endDate"), boolean("isMilestone"), i64("percentComplete"),
                 opt_i64("position")),
    sync_row<kNotInThisBuild>("move_project_item", str("uuid"), opt_str("parentUuid"), i64("position")),
    sync_row<kNotInThisBuild>("delete_project_item", str("uuid")),
    sync_row<kNotInThisBuild>("set_project_item_name", str("uuid"), str("name")),
    sync_row<kNotInThisBuild>("set_project_item_dates", str("uuid"), opt_str("startDate"), opt_str("endDate"),
                 boolean("isMilestone")),
    sync_row<kNotInThisBuild>("set_project_item_notes", str("uuid"), str("notes")),
    sync_row<kNotInThisBuild>("set_project_item_percent", str("uuid"), i64("percent")),
    sync_row<kNotInThisBuild>("set_project_item_na", str("uuid"), boolean("notApplicable"), opt_i64("percent")),
    sync_row<kNotInThisBuild>("set_project_item_position", str("uuid"), i64("position")),
    sync_row<kNotInThisBuild>("add_project_link", str("predUuid"), str("succUuid"), i64("lagDays")),
    sync_row<kNotInThisBuild>("set_project_link_lag", str("uuid"), i64("lagDays")),
    sync_row<kNotInThisBuild>("delete_project_link", str("uuid")),
};

}  // namespace app_lib::surface
