// Opening a user's database and bringing its schema up to date.
//
// db::open returns a connection in write-ahead-log mode with a five-second
// busy time-out, foreign keys enforced and deleted content overwritten with
// zeros (secure_delete: a vault's plaintext must not outlive its rows in
// free space), whose schema is at the latest
// version (SQLite's user_version counts the applied migrations) and whose
// note search indexes hold every note row. A database from a newer program
// is refused without a byte of it written.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "calyra_core/error.h"
#include "calyra_core/sqlite.h"

namespace calyra_core::db {

using sql::Connection;

// Opens (creating when missing) the database file at `path` and runs db::init.
CoreResult<Connection> open(const std::string& path);

// Reads user_version first and fails when it is above the latest version;
// then applies the connection settings and every pending migration. In the
// same transaction (one of its own, holding the write lock from its start,
// when no migration is pending) it rebuilds the note search indexes of a
// database an older program migrated without indexing its notes, or whose
// indexes no longer match their tables, and marks them rebuilt in
// sync_state. On failure the connection is closed and the error returned.
CoreResult<Connection> init(Connection conn);

// The row counts of the tables a vault member can live in that have a
// search index, taken before a purge of plaintext rows.
struct IndexedRowCounts {
  std::vector<std::int64_t> rows;
};
CoreResult<IndexedRowCounts> count_indexed_rows(const Connection& conn);

// After a purge of plaintext rows (a vault locked): merges the search index
// of every table that lost rows since `before`, so that no segment still
// holds the deleted rows' words.
CoreResult<void> forget_deleted_words(const Connection& conn, const IndexedRowCounts& before);

// Checkpoints the log into the file and truncates it, so that no earlier
// version of a page (a deleted row's text) survives there; with deleted
// content zeroed in the file (the connection's secure_delete) the file then
// holds none of it. Inside a transaction it does nothing; a checkpoint that
// readers hold back stays partial, without an error.
CoreResult<void> truncate_log(const Connection& conn);

// The ordered migration texts; entry n takes the schema from version n to n + 1.
std::span<const std::string_view> schema_migrations();

// The version a fully migrated database has: the number of migration texts.
int latest_version();

// The migration runner over an explicit list of texts, so that tests can run
// part of the history or a failing text. Reads user_version; when it is below
// the list's length runs every pending text in one transaction and sets
// user_version to the length; when it is above fails without touching the
// file. Callers keep foreign keys off around it (db::init does).
CoreResult<void> run_migrations(const Connection& conn, std::span<const std::string_view> migrations);

}  // namespace calyra_core::db
