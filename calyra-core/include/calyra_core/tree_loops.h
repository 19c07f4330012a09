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
#include <vector>

namespace calyra_core::tree_loops {

// One row's link: a parent id naming no row in the set ends the walk.
struct TreeLink {
  std::int64_t id = 0;
  std::optional<std::int64_t> parent_id;
  std::string uuid;
};

// The ids of the rows that read as parentless: one per loop of parent links.
std::unordered_set<std::int64_t> loop_heads(const std::vector<TreeLink>& links);

}  // namespace calyra_core::tree_loops
