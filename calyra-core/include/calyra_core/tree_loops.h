// Where a loop of parent links is broken.
//
// Local moves keep a tree of rows free of loops (lists, note pages, project
// items, tasks), but moves arrive from other devices as told: two crossing moves (A under B
// here, B under A there) leave a loop once both are applied. Every reader of
// such a tree, and every step that writes one out again (a vault's unlock,
// a container taken out of its vault), breaks it at the same row, so that
// each device shows the same tree: among the rows of a loop, the one whose
// uuid is byte-wise smallest reads as if it had no parent.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_set>
#include <string_view>
#include <vector>

#include "calyra_core/sql_conn.h"

namespace calyra_core::tree_loops {

// One row's link: a parent id naming no row in the set ends the walk.
struct TreeLink {
  std::int64_t id = 0;
  std::optional<std::int64_t> parent_id;
  std::string uuid;
};

// The ids of the rows that read as parentless: one per loop of parent links.
std::unordered_set<std::int64_t> loop_heads(const std::vector<TreeLink>& links);

// Where a walk down the tree from row `start` stops to follow the tree as it
// reads. Below a row only the rows of its own loop can lead back up into a
// loop, so the walk needs no stop unless `start` lies on one and is not its
// head; then it stops at the head, which reads as having no parent and so
// lies below no row. `parent_sql` selects (parent_id, uuid) of the row ?1.
// The walk up visits each row once and ends at a missing row.
EngineResult<std::optional<std::int64_t>> walk_down_stop(SqlConn& conn, std::string_view parent_sql,
                                                         std::int64_t start);

// Row `start` and the rows above it as the tree reads, nearest first: the
// walk up through `parent_sql` (as above) ends at a missing row, at a row
// without parent, or at the head of a loop it runs into.
EngineResult<std::vector<std::int64_t>> ancestors_as_read(SqlConn& conn, std::string_view parent_sql,
                                                          std::int64_t start);

}  // namespace calyra_core::tree_loops
