#include "calyra_core/tree_loops.h"

#include <algorithm>
#include <unordered_map>

namespace calyra_core::tree_loops {

std::unordered_set<std::int64_t> loop_heads(const std::vector<TreeLink>& links) {
  std::unordered_map<std::int64_t, const TreeLink*> by_id;
  by_id.reserve(links.size());
  for (const TreeLink& l : links) by_id.emplace(l.id, &l);

  // Each row is walked up once: 1 while on the current walk, 2 when done.
  std::unordered_map<std::int64_t, int> state;
  state.reserve(links.size());
  std::unordered_set<std::int64_t> heads;
  std::vector<const TreeLink*> path;
  for (const TreeLink& start : links) {
    path.clear();
    const TreeLink* at = &start;
    while (at && state[at->id] == 0) {
      state[at->id] = 1;
      path.push_back(at);
      auto parent = at->parent_id ? by_id.find(*at->parent_id) : by_id.end();
      at = parent == by_id.end() ? nullptr : parent->second;
    }
    // Meeting a row of this same walk closes a loop: the rows from it on.
    if (at && state[at->id] == 1) {
      auto first = std::find(path.begin(), path.end(), at);
      auto head = std::min_element(first, path.end(), [](const TreeLink* a, const TreeLink* b) {
        return a->uuid < b->uuid;  // std::string compares bytes as unsigned char
      });
      heads.insert((*head)->id);
    }
    for (const TreeLink* l : path) state[l->id] = 2;
  }
  return heads;
}

}  // namespace calyra_core::tree_loops
