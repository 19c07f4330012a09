// The entity tag mutations: note tags put on entities of the other modules,
// each serving the command of the same name, each in the frame of
// mutations/frame.h. The entity is named by kind and uuid, stored as given
// and never checked. Entity tags are created and deleted, never changed.
//
//   mutation           entity type   field   value (members in this order)
//   add_entity_tag     "entity_tag"  create  {entity_kind, entity_uuid, tag_uuid}
//   remove_entity_tag  "entity_tag"  delete  none
//
// Two live rows of one kind, entity and tag can arrive through sync; every
// device keeps the one with the byte-wise smallest uuid, so a removal
// tombstones them all and records the delete of that one.
#pragma once

#include <cstdint>
#include <string_view>

#include "calyra_app_shared/mutations/frame.h"

namespace calyra_app_shared::mutations {

// Puts the tag on the entity; a live row of the same kind, entity and tag
// already there makes it do nothing and record nothing.
MutationResult<void> add_entity_tag(const calyra_core::sql::Connection& conn, std::string_view entity_kind,
                                    std::string_view entity_uuid, std::int64_t tag_id,
                                    const ResealHook& hook = vault_hook());

// Tombstones every live row of the kind, entity and tag and records one
// delete under the smallest of their uuids; no live row, nothing recorded.
MutationResult<void> remove_entity_tag(const calyra_core::sql::Connection& conn, std::string_view entity_kind,
                                       std::string_view entity_uuid, std::int64_t tag_id,
                                       const ResealHook& hook = vault_hook());

}  // namespace calyra_app_shared::mutations
