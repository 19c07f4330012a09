// The migration texts, in order. Each entry is one SQL batch; a database at
// user_version n has had entries 0..n-1 applied.
#include <array>

#include "calyra_core/db.h"

namespace calyra_core::db {
namespace {

constexpr std::string_view kMigrations[] = {
    // 0: the first task table.
    R"sql(
CREATE TABLE tasks (
  id         INTEGER PRIMARY KEY AUTOINCREMENT,
  title      TEXT NOT NULL,
  completed  INTEGER NOT NULL DEFAULT 0,
  created_at TEXT NOT NULL DEFAULT (datetime('now')),
  updated_at TEXT NOT NULL DEFAULT (datetime('now'))
);
CREATE INDEX idx_tasks_completed ON tasks (completed);
)sql",
};

}  // namespace

std::span<const std::string_view> schema_migrations() { return kMigrations; }

}  // namespace calyra_core::db
