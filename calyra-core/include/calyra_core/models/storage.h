// How many bytes of the database file each area of the application takes.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "calyra_core/error.h"
#include "calyra_core/sqlite.h"

namespace calyra_core::models::storage {

// Category name ("email", "notes", "projects", "reading", "calendar", "todo",
// "system") to bytes. Pages that dbstat attributes to no table or index go
// to "system", so the values add up to page_count * page_size.
CoreResult<std::map<std::string, std::int64_t>> usage_by_category(const sql::Connection& conn);

}  // namespace calyra_core::models::storage

namespace calyra_core::models {

// The category of a table or index name: "idx_" or "sqlite_autoindex_" is
// stripped, then the first known table prefix that equals the name or is
// followed by "_" decides; anything else is "system".
std::string storage_category(std::string_view name);

}  // namespace calyra_core::models
