// The snapshot of one vault member: its live row rendered as the value of
// its entity type's create operation (the keys the create appliers read,
// parents by uuid), so that a sealed snapshot becomes a row again by being
// replayed as a create (replay.h).
//
// Fourteen types have snapshots: task, section, list, saved_page,
// reading_list, event, calendar, project_link, project_item, project,
// note_page_tag, note_attachment, note_block, note_page. Texts become JSON
// strings (anything else null), integers JSON integers (else null), flags
// true for a non-zero integer (else false), bytes standard base64 (else "").
// The update time is the row's (NULL: "1970-01-01 00:00:00"; a list or
// calendar without one takes the current time). It only reads.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "calyra_core/parse.h"
#include "calyra_sync_engine/applier.h"

namespace calyra_sync_engine::vault {

struct MemberSnapshot {
  Json data;  // an object; written out, its keys come in ascending order
  std::string updated_at;
};

// The snapshot of the live member `uuid` of `entity_type`; nothing for
// another type or when no live row joins as its type requires (a task whose
// list row is gone). A failing statement is EngineError::Backend.
EngineResult<std::optional<MemberSnapshot>> snapshot_entity_json(SqlConn& conn, std::string_view entity_type,
                                                                 std::string_view uuid);

}  // namespace calyra_sync_engine::vault
