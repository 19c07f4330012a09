// The applier of pulled "entity_tag" operations: a note tag (the tag
// registry of the whole suite) attached to any entity named by its kind and
// uuid. The rows are immutable joins: a create adds one, a delete tombstones
// one, an update changes nothing.
//
// A create settles its natural key (entity kind, entity uuid, local tag id)
// on the spot: at most one live row per key survives, the smallest uuid
// among the creates that got past the key's newest tombstone. The entity
// itself is never looked up; the tag must be live.
#pragma once

#include <string_view>

#include "calyra_sync_engine/applier.h"

namespace calyra_sync_engine::entity_tag {

EngineResult<void> apply_entity_tag(SqlConn& conn, std::string_view uuid, std::string_view op, OptText field,
                                    OptText value, std::string_view ts);

}  // namespace calyra_sync_engine::entity_tag
