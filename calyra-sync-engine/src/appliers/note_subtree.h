// The set of a note page and all its descendants, tombstoned pages included,
// with the page's id as ?1. UNION (not UNION ALL) ends the walk even when
// stored parent links form a cycle.
#pragma once

#include <string>
#include <string_view>

namespace calyra_sync_engine::note_subtree {

inline constexpr std::string_view kQuery =
    "WITH RECURSIVE subtree(id) AS ( SELECT id FROM note_pages WHERE id = ?1 UNION SELECT p.id FROM note_pages p "
    "JOIN subtree s ON p.parent_id = s.id ) SELECT id FROM subtree";

// `head`, the subtree query, then `tail`: one cascade statement.
inline std::string around(std::string_view head, std::string_view tail) {
  std::string sql(head);
  sql.append(kQuery).append(tail);
  return sql;
}

}  // namespace calyra_sync_engine::note_subtree
