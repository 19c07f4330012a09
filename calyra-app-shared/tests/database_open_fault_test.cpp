// Opening a user's database with the database failing (full, failing I/O,
// out of memory) at each statement of the open in turn, from files an older
// program left and from a current one whose note indexes need their repair.
// SQLite may roll back the whole catch-up with such a statement: the open
// either ends as an open without the failure does, or fails with its error
// and leaves the file as it was, and the next open without the failure then
// ends as the first one would have.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdint>
#include <optional>
#include <filesystem>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "calyra_core/db.h"
#include "support/mutation_db.h"
#include "support/result_helpers.h"
#include "support/statement_fault.h"
#include "support/temp_db.h"

namespace {

namespace fs = std::filesystem;
using calyra_app_shared::testing::database_snapshot;
using calyra_app_shared::testing::StatementFault;
using calyra_core::testing::must;
using calyra_core::testing::open_at_version;
using calyra_core::testing::TempDir;
namespace db = calyra_core::db;
namespace sql = calyra_core::sql;

// What the migrations draw from the clock and the random source.
const std::set<std::string_view> kDrawn = {"uuid", "created_at", "updated_at"};

// An open from an older version runs hundreds of statements, each a full
// open to walk: those are failed at evenly spaced statements, at most this
// many per start.
constexpr std::int64_t kMostOpens = 24;

// SQLite (3.40) itself crashes when memory runs out as the block index's
// rebuild begins, the second index's transaction: that statement of the
// repair is left out, wherever it falls.
constexpr std::string_view kSecondIndexRebuild = "INSERT INTO note_block_fts(note_block_fts) VALUES ('rebuild')";

struct Start {
  const char* name;
  int version;            // where the older program left the file
  std::string_view seed;  // its rows, written at that version
};

// The version, the schema and every row of the file at `path`, read without
// opening it the way db::open does.
std::string file_state(const std::string& path) {
  auto raw = sql::Connection::open(path).value();
  std::string out = "user_version " + std::to_string(must(raw.query_row<std::int64_t>("PRAGMA user_version"))) + "\n";
  for (const auto& s : must(raw.query_map("SELECT name, sql FROM sqlite_master ORDER BY name", {},
                                          [](const sql::Row& r) {
                                            return r.get<std::string>(0) + ": " +
                                                   r.get<std::optional<std::string>>(1).value_or("");
                                          }))) {
    out += s + "\n";
  }
  return out + database_snapshot(raw, kDrawn);
}

// Leaves at `path` what `start` describes: an older program's file, or (at
// the latest version) one whose note indexes miss their rows.
void write_start(const std::string& path, const Start& start) {
  auto old = open_at_version(path, start.version);
  must(old.execute_batch(start.seed));
}

// db::init closes the connection it fails on, while the fault still watches
// it: a statement left prepared keeps SQLite's handle alive (the close waits
// for it) until the fault has let go.
struct HeldOpen {
  explicit HeldOpen(const sql::Connection& conn) { sqlite3_prepare_v2(conn.handle(), "SELECT 1", -1, &stmt, nullptr); }
  ~HeldOpen() { sqlite3_finalize(stmt); }
  HeldOpen(const HeldOpen&) = delete;
  HeldOpen& operator=(const HeldOpen&) = delete;
  sqlite3_stmt* stmt = nullptr;
};

}  // namespace

TEST(DatabaseOpenFault, OpenFailingAtAnyStatementEndsWholeOrLeavesTheFileAsItWas) {
  const Start starts[] = {
      {"a new file", 0, ""},
      {"at version 16", 16, "INSERT INTO tasks (list_id, title) VALUES (1, 'Buy milk');"},
      {"at version 28", 28, "INSERT INTO tasks (list_id, title) VALUES (1, 'Buy milk');"},
      {"at version 33", 33, "INSERT INTO tasks (list_id, title) VALUES (1, 'Buy milk');"},
      {"current, note indexes to repair", db::latest_version(),
       "INSERT INTO note_pages (uuid, title) VALUES ('p1', 'Journal');"
       "INSERT INTO note_page_fts(note_page_fts) VALUES ('delete-all');"},
  };
  for (const Start& start : starts) {
    SCOPED_TRACE(start.name);
    TempDir dir;
    const std::string origin = (dir.path() / "origin.db").string();
    write_start(origin, start);
    const std::string before = file_state(origin);

    const std::string clean_path = (dir.path() / "clean.db").string();
    fs::copy_file(origin, clean_path);
    std::int64_t statements = 0;
    std::vector<std::string> texts;
    {
      auto raw = sql::Connection::open(clean_path).value();
      StatementFault none(raw, -1);
      auto conn = db::init(std::move(raw));
      ASSERT_TRUE(conn) << conn.error().display();
      statements = none.started();
      texts = none.texts();
    }
    const std::string clean = file_state(clean_path);
    ASSERT_NE(clean, before);

    const std::int64_t step = (statements + kMostOpens - 1) / kMostOpens;
    for (std::int64_t n = 0; n < statements; n += step) {
      if (texts[static_cast<std::size_t>(n)].find(kSecondIndexRebuild) != std::string::npos) continue;
      SCOPED_TRACE("failing statement " + std::to_string(n));
      const std::string path = (dir.path() / ("walk-" + std::to_string(n) + ".db")).string();
      fs::copy_file(origin, path);
      bool opened = false;
      {
        auto raw = sql::Connection::open(path).value();
        HeldOpen held(raw);
        StatementFault fault(raw, n);
        auto conn = db::init(std::move(raw));
        opened = conn.has_value();
        if (opened) {
          EXPECT_EQ(must(conn->query_row<std::string>("PRAGMA journal_mode")), "wal");
          EXPECT_EQ(must(conn->query_row<int>("PRAGMA foreign_keys")), 1);
        } else {
          EXPECT_FALSE(conn.error().display().empty());
        }
      }
      if (opened) {
        EXPECT_EQ(file_state(path), clean);
      } else {
        EXPECT_EQ(file_state(path), before) << "a failed open changed the file";
        auto again = db::open(path);
        ASSERT_TRUE(again) << again.error().display();
      }
      EXPECT_EQ(file_state(path), clean);
      fs::remove(path);
      fs::remove(path + "-wal");
      fs::remove(path + "-shm");
    }
  }
}
