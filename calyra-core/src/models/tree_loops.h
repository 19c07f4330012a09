// How the readers of a tree break the loops that parent links can form.
//
// Local moves keep lists, note pages and project items free of loops, but
// moves arrive from other devices as told: two crossing moves (A under B
// here, B under A there) leave a loop once both are applied. Every reader of
// such a tree breaks it the same way, so that each device shows the same
// tree: among the rows of a loop, the one whose uuid is byte-wise smallest
// reads as if it had no parent (top level; for project items the project's
// top). Rows hanging below a loop keep their parents. Nothing here writes:
// the stored links stay as told, and the next move repairs the tree.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "calyra_core/error.h"
#include "calyra_core/sqlite.h"

namespace calyra_core::models::detail {

// One row's link: a parent id naming no row in the set ends the walk.
struct TreeLink {
  std::int64_t id = 0;
  std::optional<std::int64_t> parent_id;
  std::string uuid;
};

// The ids of the rows that read as parentless: one per loop of parent links.
std::unordered_set<std::int64_t> loop_heads(const std::vector<TreeLink>& links);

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

}  // namespace calyra_core::models::detail
