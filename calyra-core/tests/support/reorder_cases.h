// The reorder cases every sibling group (lists, sections, tasks) must pass:
// three siblings A, B, C at 1000, 2000, 3000; one moves next to another.
#pragma once

#include <array>

namespace calyra_core::testing {

struct ReorderCase {
  const char* name;
  int moved;   // index of the moved sibling among A, B, C
  int target;  // index of the target
  bool before;
  std::array<int, 3> expected;  // the siblings' indexes in their new order
};

inline constexpr ReorderCase kReorderCases[] = {
    {"C before A", 2, 0, true, {2, 0, 1}},
    {"A after C", 0, 2, false, {1, 2, 0}},
    {"A after B", 0, 1, false, {1, 0, 2}},
    {"B before C keeps the order", 1, 2, true, {0, 1, 2}},
    {"B after A keeps the order", 1, 0, false, {0, 1, 2}},
    {"onto itself", 1, 1, true, {0, 1, 2}},
};

}  // namespace calyra_core::testing
