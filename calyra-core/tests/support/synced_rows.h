// The synced data of a database as text, for telling two devices apart.
//
//   EXPECT_EQ(synced_rows(a, {"tasks", "lists"}), synced_rows(b, {"tasks", "lists"}));
//
// One line per row, "<table> <uuid> <column>=<value> ...", the rows of each
// table in uuid order: every column but the local id and those named in
// `left_out` ("column" in every table, "table.column" in one), a foreign key read as the uuid of the row it names (the
// seeded inbox, whose uuid each database makes its own, as "inbox").
#pragma once

#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "calyra_core/sqlite.h"

namespace calyra_core::testing {

std::string synced_rows(const sql::Connection& conn, const std::vector<std::string_view>& tables,
                        const std::set<std::string_view>& left_out = {});

}  // namespace calyra_core::testing
