#include "calyra_core/db.h"

#include <fmt/format.h>

#include "migrations/note_indexes.h"

namespace calyra_core::db {

namespace {

CoreResult<std::int64_t> user_version(const Connection& conn) {
  return conn.query_row<std::int64_t>("PRAGMA user_version");
}

CoreError newer_than_program(std::int64_t version, std::int64_t latest) {
  return CoreError::migration(
      fmt::format("database schema version {} is newer than this program supports ({})", version, latest));
}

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

// Deleting a row makes SQLite look for the rows that refer to it (their
// ON DELETE CASCADE), by the referring column. The migrations index the
// parent links and project links for live rows only, which that lookup
// cannot use: each delete scanned the whole table, so a vault's purge of
// many tasks or items took time growing with their number times the
// table's. Full indexes of those columns, made whenever a database opens
// (the schema's version stays: they change no table).
constexpr const char* kReferenceIndexes =
    "CREATE INDEX IF NOT EXISTS idx_tasks_parent_ref ON tasks (parent_id);"
    "CREATE INDEX IF NOT EXISTS idx_project_items_parent_ref ON project_items (parent_id);"
    "CREATE INDEX IF NOT EXISTS idx_project_links_pred_ref ON project_links (pred_id);"
    "CREATE INDEX IF NOT EXISTS idx_project_links_succ_ref ON project_links (succ_id);"
    "CREATE INDEX IF NOT EXISTS idx_note_pages_parent_ref ON note_pages (parent_id);";

CoreResult<bool> reference_indexes_missing(const Connection& conn) {
  auto have = conn.query_row<std::int64_t>(
      "SELECT count(*) FROM sqlite_master WHERE type = 'index' AND name IN ('idx_tasks_parent_ref', "
      "'idx_project_items_parent_ref', 'idx_project_links_pred_ref', 'idx_project_links_succ_ref', "
      "'idx_note_pages_parent_ref')");
  if (!have) return fail(have.error());
  return *have < 5;
}

// The catch-up: every pending text, then (for the full schema) a rebuild of
// the note indexes when they need one and the reference indexes, all in one
// transaction. Opens none when there is nothing to do.
CoreResult<void> catch_up(const Connection& conn, std::span<const std::string_view> texts, bool repair_note_indexes) {
  auto version = user_version(conn);
  if (!version) return fail(version.error());
  const auto latest = static_cast<std::int64_t>(texts.size());
  if (*version > latest) return fail(newer_than_program(*version, latest));
  if (*version < 0) {
    return fail(CoreError::migration(fmt::format("invalid database schema version {}", *version)));
  }
  auto need_rebuild = [&]() -> CoreResult<bool> {
    auto need = migrations::note_indexes_need_rebuild(conn);
    if (!need) return fail(CoreError::migration("could not check the note search indexes: " + need.error().message()));
    return need;
  };
  const bool pending = *version < latest;
  if (!pending) {
    if (!repair_note_indexes) return {};
    auto need = need_rebuild();
    if (!need) return fail(need.error());
    auto unindexed = reference_indexes_missing(conn);
    if (!unindexed) return fail(unindexed.error());
    if (!*need && !*unindexed) return {};
  }

  // A rebuild alone reads (the check below) before it writes, and a deferred
  // transaction cannot turn such a read into a write once another program
  // has committed to the file since: SQLite fails it at once, busy time-out
  // or not. Taking the write lock first waits for the other program instead.
  // A catch-up writes with its first statement, which waits anyway.
  if (auto r = conn.execute_batch(pending ? "BEGIN DEFERRED" : "BEGIN IMMEDIATE"); !r) {
    return fail(CoreError::migration("could not begin: " + r.error().message()));
  }
  auto abort_with = [&](CoreError err) -> CoreResult<void> {
    if (!conn.is_autocommit()) (void)conn.execute_batch("ROLLBACK");
    return fail(std::move(err));
  };
  for (auto i = static_cast<std::size_t>(*version); i < texts.size(); ++i) {
    if (auto r = conn.execute_batch(texts[i]); !r) {
      return abort_with(CoreError::migration(fmt::format("migration {} failed: {} (in: {})", i,
                                                         r.error().message(), excerpt(texts[i]))));
    }
  }
  if (pending) {
    if (auto r = conn.execute_batch(fmt::format("PRAGMA user_version = {}", latest)); !r) {
      return abort_with(CoreError::migration("could not set user_version: " + r.error().message()));
    }
  }
  if (repair_note_indexes) {
    // A database an older program took past the migration that creates the
    // note indexes arrives here unmarked; one this program migrated is
    // marked and is rebuilt only when an index lost track of its table.
    auto need = need_rebuild();
    if (!need) return abort_with(need.error());
    if (*need) {
      if (auto r = migrations::rebuild_note_indexes(conn); !r) {
        return abort_with(CoreError::migration("could not rebuild the note search indexes: " + r.error().message()));
      }
    }
  }
  // In the same transaction as the migrations, so an open that fails at any
  // step leaves the file as it was.
  if (repair_note_indexes) {
    if (auto r = conn.execute_batch(kReferenceIndexes); !r) {
      return abort_with(CoreError::migration("could not index the reference links: " + r.error().message()));
    }
  }
  if (auto r = conn.execute_batch("COMMIT"); !r) {
    return abort_with(CoreError::migration("could not commit: " + r.error().message()));
  }
  return {};
}

}  // namespace

CoreResult<Connection> open(const std::string& path) {
  auto conn = Connection::open(path);
  if (!conn) return fail(conn.error());
  return init(std::move(*conn));
}

CoreResult<Connection> init(Connection conn) {
  if (const int rc = sqlite3_busy_timeout(conn.handle(), 5000); rc != SQLITE_OK) {
    return fail(sql::error_from(conn.handle(), rc));
  }
  // A database from a newer program is refused before any setting that
  // writes: switching a rollback-journal file to WAL rewrites its header.
  auto version = user_version(conn);
  if (!version) return fail(version.error());
  if (*version > latest_version()) return fail(newer_than_program(*version, latest_version()));
  // journal_mode answers with a row, so it is read rather than executed.
  if (auto r = conn.query_row<std::string>("PRAGMA journal_mode = WAL"); !r) return fail(r.error());
  // A pulled page applies hundreds of operations in one transaction, each
  // touching pages all over the uuid, history and search indexes. SQLite's
  // default 2 MiB cache cannot hold them: it spills dirty pages into the log
  // mid-transaction and reads evicted ones back from the file. The cache
  // grows only as pages are used, and nothing here changes durability.
  if (auto r = conn.execute_batch("PRAGMA cache_size = -32768"); !r) return fail(r.error());
  // Rows of a vault's members are deleted when it locks; their text must
  // not stay readable in the pages' free space or on the free list.
  if (auto r = conn.execute_batch("PRAGMA secure_delete = ON"); !r) return fail(r.error());
  // Such a page also leaves about a thousand dirty pages in the log, so the
  // default checkpoint (every 1,000 pages) ran after nearly every page and
  // copied the same index pages into the file again and again. Checkpointing
  // every 8,192 pages (32 MiB) copies each page once per several pages
  // pulled; the size limit truncates the log back once a checkpoint has run,
  // so a rare larger transaction does not leave a large file behind.
  if (auto r = conn.execute_batch("PRAGMA wal_autocheckpoint = 8192; PRAGMA journal_size_limit = 33554432"); !r) {
    return fail(r.error());
  }
  // SQLite ignores foreign_keys inside a transaction, and the table rebuilds
  // of the migrations (drop, then rename) would otherwise cascade-delete
  // child rows: keep enforcement off for the whole catch-up.
  if (auto r = conn.execute_batch("PRAGMA foreign_keys = OFF"); !r) return fail(r.error());
  if (auto r = catch_up(conn, schema_migrations(), true); !r) return fail(r.error());
  if (auto r = conn.execute_batch("PRAGMA foreign_keys = ON"); !r) return fail(r.error());
  return conn;
}

namespace {

struct SearchIndex {
  std::string_view table;
  std::string_view index;
};

// The indexes over the tables of vault members (note page tags, attachments,
// sections, reading lists, calendars and project links have none).
constexpr SearchIndex kMemberIndexes[] = {
    {"tasks", "task_fts"},       {"lists", "list_fts"},           {"events", "event_fts"},
    {"saved_pages", "saved_page_fts"}, {"projects", "project_fts"}, {"project_items", "project_item_fts"},
    {"note_pages", "note_page_fts"},   {"note_blocks", "note_block_fts"},
};

}  // namespace

CoreResult<IndexedRowCounts> count_indexed_rows(const Connection& conn) {
  IndexedRowCounts counts;
  for (const SearchIndex& s : kMemberIndexes) {
    auto n = conn.query_row<std::int64_t>(fmt::format("SELECT COUNT(*) FROM {}", s.table));
    if (!n) return fail(n.error());
    counts.rows.push_back(*n);
  }
  return counts;
}

CoreResult<void> forget_deleted_words(const Connection& conn, const IndexedRowCounts& before) {
  auto after = count_indexed_rows(conn);
  if (!after) return fail(after.error());
  for (std::size_t i = 0; i < std::size(kMemberIndexes); ++i) {
    if (i < before.rows.size() && after->rows[i] >= before.rows[i]) continue;
    // A deleted row's words stay in the older segments of an index until a
    // merge drops them; optimize merges all of them into one.
    const std::string_view index = kMemberIndexes[i].index;
    if (auto r = conn.execute_batch(fmt::format("INSERT INTO {0}({0}) VALUES ('optimize')", index)); !r) {
      return fail(r.error());
    }
  }
  return {};
}

CoreResult<void> truncate_log(const Connection& conn) {
  if (!conn.is_autocommit()) return {};
  // Its answer row is not needed; a build without a write-ahead log (the
  // browser engine's) answers no row at all, and has no log to empty.
  if (auto r = conn.execute_batch("PRAGMA wal_checkpoint(TRUNCATE)"); !r) return fail(r.error());
  return {};
}

int latest_version() { return static_cast<int>(schema_migrations().size()); }

CoreResult<void> run_migrations(const Connection& conn, std::span<const std::string_view> migrations) {
  return catch_up(conn, migrations, false);
}

}  // namespace calyra_core::db
