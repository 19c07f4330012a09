// The migration texts in two halves, joined in order by schema_migrations().
#pragma once

#include <span>
#include <string_view>

namespace calyra_core::db::migrations {

// Migrations 0 to 16: tasks and lists up to notes and the project outline.
std::span<const std::string_view> first_half();

// Migrations 17 to 34: from the project renames to the mail list's index.
std::span<const std::string_view> second_half();

}  // namespace calyra_core::db::migrations
