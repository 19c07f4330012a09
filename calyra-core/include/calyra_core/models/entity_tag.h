// Tags on entities of the other modules (lists, tasks, events, ...), named by
// kind and uuid rather than by a local id: there is no foreign key on the
// entity side, and a row whose entity is gone or unknown here is inert.
//
// Entity tags are created and removed, never changed. As with page tags, two
// live rows of one kind, entity and tag can arrive through sync, so `remove`
// removes them all.
//
// Nothing here writes to the operation log: the caller records each change.
//
// Every change takes `ts`, the timestamp of the operation the caller records
// for it (sync::next_op_timestamp): the rows it writes take it as their
// update time, and those it deletes as their delete time; a row a cascade
// reaches keeps a later update time it already holds.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "calyra_core/error.h"
#include "calyra_core/sqlite.h"

namespace calyra_core::models::entity_tag {

// One row of `entity_tags`.
struct EntityTag {
  std::int64_t id = 0;
  std::string uuid;
  std::string entity_kind;  // stored as given, never checked
  std::string entity_uuid;
  std::int64_t tag_id = 0;
  std::string created_at;
  std::string updated_at;
  std::optional<std::string> deleted_at;

  static EntityTag from_row(const sql::Row& row);
  bool operator==(const EntityTag&) const = default;
};

// Tags the entity; nullopt, writing nothing, when a live row of the same
// kind, entity and tag exists already.
CoreResult<std::optional<std::int64_t>> add(const sql::Connection& conn, std::string_view entity_kind,
                                            std::string_view entity_uuid, std::int64_t tag_id);

// The entity tag with that id, live or removed.
CoreResult<EntityTag> get(const sql::Connection& conn, std::int64_t id);

// Every live entity tag of every kind, by uuid.
CoreResult<std::vector<EntityTag>> list(const sql::Connection& conn);

// Marks every live row of the kind, entity and tag; returns the smallest of
// their uuids (the one to record), or nullopt when there was none.
CoreResult<std::optional<std::string>> remove(const sql::Connection& conn, std::string_view entity_kind,
                                              std::string_view entity_uuid, std::int64_t tag_id, std::string_view ts);

}  // namespace calyra_core::models::entity_tag
