// What the settling of crossed moves and deletes needs to know of one
// family of rows (crossed_delete.h): the texts a delete blanks, the tables
// whose tombstones come back, the rows a delete could reach and the deletes
// applied again.
#pragma once

#include <array>
#include <span>
#include <string_view>
#include <utility>

#include "calyra_sync_engine/applier.h"

namespace calyra_sync_engine::crossed_delete {

// A text column a delete blanks, and how its writes read in the history:
// the create's key (with the create's default) and the update's field
// (an update whose value is not a JSON string writes `update_default`, or
// nothing where that is empty; "-": no update writes the column).
struct Blanked {
  std::string_view table, entity, column, create_default, update_default;
};

// The tables whose tombstones are taken back, and their entity types.
using Table = std::pair<std::string_view, std::string_view>;
// The uuids (a JSON array) of the rows of a family tombstoned at ?1 or ?2
// (`seeds`) and of every row that could reach them through a delete: what
// their history names (a container or parent a create or move gave) and
// their present containers (`parents`), and so on upwards. A delete
// reaches nothing else.
#define REACHING(seeds, parents)                                                                                \
  "WITH RECURSIVE named(uuid) AS (" seeds " UNION SELECT j.atom FROM named n JOIN history_log h ON "           \
  "h.entity_uuid = n.uuid JOIN json_tree(CASE WHEN json_valid(h.value) THEN h.value ELSE 'null' END) j WHERE "  \
  "j.type = 'text'" parents ") SELECT json_group_array(uuid) FROM named"

// A family whose containers' deletes reach rows moved across: the texts
// and tables taken back, the rows that may reach them, and the entity
// types whose deletes are applied again (a JSON array, containers first at
// one time) with their appliers. A family whose deletes blank what
// `texts` cannot tell, or take rows of another rule along, adds
// `restore` (run before its rows tombstoned at `ts` are made live) and
// `settled` (run last, over the reaching rows' uuids, a JSON array).
struct Family {
  std::span<const Blanked> texts;
  std::span<const Table> tables;
  std::string_view reaching_sql, deleted_types;
  Applier (*applier)(std::string_view entity);
  EngineResult<void> (*restore)(SqlConn& conn, std::string_view ts) = nullptr;
  EngineResult<void> (*settled)(SqlConn& conn, const SqlValue& reached) = nullptr;
  // Where set, takes the rows tombstoned at `ts` back in place of the
  // texts, tables and `restore` (a family whose rows hold more than texts).
  EngineResult<void> (*revive)(SqlConn& conn, std::string_view ts) = nullptr;
};

}  // namespace calyra_sync_engine::crossed_delete
