// Two devices that move two rows under each other at the same time: once
// each has the other's move, both hold a loop of parent links.
#pragma once

#include <string_view>

#include "calyra_core/sqlite.h"

namespace calyra_app_shared::testing {

// The pulled update that moves a row: its entity type, the field, and the
// value with "%s" where the new parent's uuid goes.
struct ParentMove {
  std::string_view type;
  std::string_view field;
  std::string_view value;
};

// `first` moved under `second` on this device, then `second` under `first`
// as pulled from the other one, a millisecond later. Test failures are
// recorded at the failing move.
void make_parent_loop(const calyra_core::sql::Connection& conn, const ParentMove& move, std::string_view first,
                      std::string_view second);

}  // namespace calyra_app_shared::testing
