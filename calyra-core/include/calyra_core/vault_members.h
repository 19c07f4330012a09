// Pure lookups the vaults and the replay of create operations use: which
// table holds an entity type a vault snapshot can carry, which parent a
// create payload names, and the queries that list a container's members.
// None of them touches the database.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "calyra_core/parse.h"

namespace calyra_core::vault_members {

// The table of the 15 entity types a vault snapshot can hold ("task" ->
// "tasks", ...), matched exactly; nothing for every other type (vaults, mail
// and note-database types among them).
std::optional<std::string_view> snapshot_table_for(std::string_view entity_type);

// The parent uuid a create payload names for its type ("list_uuid" of a
// task, "parent_uuid" of a list, ...; for a project item its parent item,
// else its project), when that member is a JSON string; else nothing.
std::optional<std::string> parent_uuid_of(std::string_view entity_type, const parse::Json& payload);

// One member query: the member entity type and a statement that takes the
// container's uuid as ?1 and yields one live member uuid per row.
using MemberQuery = std::pair<std::string, std::string>;

// The member queries of a container type ("list", "project", "calendar",
// "note_page", "reading_list"), to be run in this order; parents come before
// their children. Tree walks reach every level; they stop no deeper than the
// table has rows, so cyclic parent links that arrived through sync still
// end. Empty for other types.
std::vector<MemberQuery> container_member_queries(std::string_view container_type);

}  // namespace calyra_core::vault_members
