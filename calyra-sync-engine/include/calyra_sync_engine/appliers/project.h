// The appliers of pulled "project", "project_item" and "project_link"
// operations: projects, the items of their work-breakdown outline (parent,
// dates, milestone flag, progress) and finish-to-start links between two
// items of one project.
//
// Project: create (name, description, status "active", position after the
// live projects, deleted_at); update name, description, status, position;
// delete tombstones the links from its items, its items, then the project.
//
// Item: create under a live project and, when parent_uuid is text, a live
// parent of the same project; update name, notes, position,
// percent_complete (clamped to 0..100), and the compound "move", "dates"
// and "progress", which set only the keys present. A move under a tombstoned
// item is made, then the parent's delete tombstones the moved item with its
// subtree at the parent's deletion time; a move to another project
// changes nothing; a move under the item's own descendant is stored as told.
//
// Link: create converges on the ordered pair (predecessor, successor) of two
// live items of one project, leaving one live link, the smallest uuid;
// update lag_days; delete tombstones the link alone.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>

#include "calyra_sync_engine/applier.h"

namespace calyra_sync_engine::project {

EngineResult<void> apply_project(SqlConn& conn, std::string_view uuid, std::string_view op, OptText field,
                                 OptText value, std::string_view ts);
EngineResult<void> apply_project_item(SqlConn& conn, std::string_view uuid, std::string_view op, OptText field,
                                      OptText value, std::string_view ts);
EngineResult<void> apply_project_link(SqlConn& conn, std::string_view uuid, std::string_view op, OptText field,
                                      OptText value, std::string_view ts);

// The live item `uuid` as (item id, project id); nothing when it is missing
// or tombstoned.
EngineResult<std::optional<std::pair<std::int64_t, std::int64_t>>> live_item(SqlConn& conn, std::string_view uuid);

// Tombstones, with `ts`, the item `uuid` (live or tombstoned) and every item
// below it, with every live link touching them; names and dates are scrubbed.
EngineResult<void> project_item_delete_by_uuid(SqlConn& conn, std::string_view uuid, std::string_view ts);

}  // namespace calyra_sync_engine::project
