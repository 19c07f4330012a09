#include "calyra_core/db.h"

#include <fmt/format.h>

namespace calyra_core::db {

CoreResult<Connection> open(const std::string& path) {
  auto conn = Connection::open(path);
  if (!conn) return fail(conn.error());
  return init(std::move(*conn));
}

CoreResult<Connection> init(Connection conn) {
  // journal_mode answers with a row, so it is read rather than executed.
  if (auto r = conn.query_row<std::string>("PRAGMA journal_mode = WAL"); !r) return fail(r.error());
  if (const int rc = sqlite3_busy_timeout(conn.handle(), 5000); rc != SQLITE_OK) {
    return fail(sql::error_from(conn.handle(), rc));
  }
  // SQLite ignores foreign_keys inside a transaction, and the table rebuilds
  // of the migrations (drop, then rename) would otherwise cascade-delete
  // child rows: keep enforcement off for the whole catch-up.
  if (auto r = conn.execute_batch("PRAGMA foreign_keys = OFF"); !r) return fail(r.error());
  if (auto r = run_migrations(conn, schema_migrations()); !r) return fail(r.error());
  if (auto r = conn.execute_batch("PRAGMA foreign_keys = ON"); !r) return fail(r.error());
  return conn;
}

int latest_version() { return static_cast<int>(schema_migrations().size()); }

namespace {

// A short head of a migration text, enough to tell which one failed.
std::string excerpt(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (out.size() >= 200) {
      out += "...";
      break;
    }
    out.push_back(c == '\n' || c == '\t' ? ' ' : c);
  }
  return out;
}

}  // namespace

CoreResult<void> run_migrations(const Connection& conn, std::span<const std::string_view> migrations) {
  auto version = conn.query_row<std::int64_t>("PRAGMA user_version");
  if (!version) return fail(version.error());
  const auto latest = static_cast<std::int64_t>(migrations.size());
  if (*version == latest) return {};
  if (*version > latest) {
    return fail(CoreError::migration(fmt::format(
        "database schema version {} is newer than this program supports ({})", *version, latest)));
  }
  if (*version < 0) {
    return fail(CoreError::migration(fmt::format("invalid database schema version {}", *version)));
  }

  if (auto r = conn.execute_batch("BEGIN DEFERRED"); !r) {
    return fail(CoreError::migration("could not begin: " + r.error().message()));
  }
  auto abort_with = [&](CoreError err) -> CoreResult<void> {
    if (!conn.is_autocommit()) (void)conn.execute_batch("ROLLBACK");
    return fail(std::move(err));
  };
  for (auto i = static_cast<std::size_t>(*version); i < migrations.size(); ++i) {
    if (auto r = conn.execute_batch(migrations[i]); !r) {
      return abort_with(CoreError::migration(fmt::format("migration {} failed: {} (in: {})", i,
                                                         r.error().message(), excerpt(migrations[i]))));
    }
  }
  if (auto r = conn.execute_batch(fmt::format("PRAGMA user_version = {}", latest)); !r) {
    return abort_with(CoreError::migration("could not set user_version: " + r.error().message()));
  }
  if (auto r = conn.execute_batch("COMMIT"); !r) {
    return abort_with(CoreError::migration("could not commit: " + r.error().message()));
  }
  return {};
}

}  // namespace calyra_core::db
