// How the readers of a tree read the loops that parent links can form (see
// calyra_core/tree_loops.h for where a loop is broken). Rows hanging below a
// loop keep their parents. Nothing here writes: the stored links stay as
// told, and the next move repairs the tree.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "calyra_core/error.h"
#include "calyra_core/sqlite.h"
#include "calyra_core/tree_loops.h"

namespace calyra_core::models::detail {

using tree_loops::loop_heads;
using tree_loops::TreeLink;

// The same over the rows `sql` selects as (id, parent_id, uuid), deleted
// rows included so that a loop through a tombstone breaks alike everywhere;
// a NULL uuid reads as "".
CoreResult<std::unordered_set<std::int64_t>> loop_heads(const sql::Connection& conn, std::string_view sql,
                                                       sql::Params params = {});

// `parent_id` as the tree reads it: absent for a loop's head.
inline std::optional<std::int64_t> tree_parent(const std::unordered_set<std::int64_t>& heads, std::int64_t id,
                                               std::optional<std::int64_t> parent_id) {
  return heads.contains(id) ? std::nullopt : parent_id;
}

// The heads of the rows `sql` selects, as a JSON array of ids, for
// statements that walk the tree in SQL ("... AND id NOT IN (SELECT value
// FROM json_each(?N))").
CoreResult<std::string> loop_heads_json(const sql::Connection& conn, std::string_view sql);

// tree_loops::walk_down_stop and ancestors_as_read over the connection.
CoreResult<std::optional<std::int64_t>> walk_down_stop(const sql::Connection& conn, std::string_view parent_sql,
                                                       std::int64_t start);
CoreResult<std::vector<std::int64_t>> ancestors_as_read(const sql::Connection& conn, std::string_view parent_sql,
                                                        std::int64_t start);

}  // namespace calyra_core::models::detail
