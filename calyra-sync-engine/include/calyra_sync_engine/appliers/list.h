// The list and section appliers: pulled operations of entity types "list"
// and "section" into `lists` and `sections`.
//
// List create keys: name ("Untitled"), parent_uuid (an unknown one gives a
// top-level list), position (after the live siblings under the same
// parent), kind ('group' only for exactly "group", else 'list'). Update
// fields: name, position, parent_uuid (null or a non-string moves to the top
// level; an unknown list writes nothing). The test lets a stored NULL
// updated_at pass: old rows have none. A delete tombstones the list's whole
// subtree, deleted sublists included in the walk, with the live tasks and
// sections of every list in it.
//
// Section create keys: list_uuid (required; deleted lists count), name,
// position (after the live sections of the list), deleted_at, archived_at.
// Update fields: name, position, archived_at. A delete tombstones the
// section and leaves its live tasks in their list, ungrouped.
//
// A list or section created or moved under a deleted list is tombstoned by
// that list's delete, applied again at its own time.
//
// Parent links are stored as told: a move of a list under its own
// descendant is kept, as on the device that made it; the walks over the
// tree end on such a loop, and the readers break it.
#pragma once

#include <string_view>

#include "calyra_sync_engine/applier.h"

namespace calyra_sync_engine::list {

EngineResult<void> apply_list(SqlConn& conn, std::string_view uuid, std::string_view op, OptText field, OptText value,
                              std::string_view ts);

}  // namespace calyra_sync_engine::list

namespace calyra_sync_engine::section {

EngineResult<void> apply_section(SqlConn& conn, std::string_view uuid, std::string_view op, OptText field,
                                 OptText value, std::string_view ts);

}  // namespace calyra_sync_engine::section
