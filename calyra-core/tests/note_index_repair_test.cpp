// Opening a database whose note search indexes do not hold its note rows: one
// an older program migrated without indexing the notes already present, or
// one whose index lost its entries later.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "calyra_core/db.h"
#include "calyra_core/models/note_block.h"
#include "calyra_core/models/note_page.h"
#include "calyra_core/models/note_search.h"
#include "calyra_core/sync/sync_state.h"
#include "support/other_program.h"
#include "support/result_helpers.h"
#include "support/temp_db.h"

using calyra_core::testing::kOpTime;

using namespace calyra_core;
using calyra_core::testing::must;
using calyra_core::testing::open_at_version;
using calyra_core::testing::OtherProgram;
using calyra_core::testing::TempDir;

namespace {

constexpr int kNoteIndexes = 14;  // the migration that creates the note indexes

constexpr std::string_view kNotes = R"sql(
INSERT INTO note_pages (id, uuid, title) VALUES (1, 'p1', 'Journal'), (2, 'p2', 'Recipes');
INSERT INTO note_blocks (id, uuid, page_id, plain_text) VALUES
  (1, 'b1', 1, 'first morning walk'), (2, 'b2', 2, 'lemon tart');
)sql";

// The note-index migration as an older program ran it: the indexes and their
// triggers, without indexing the rows already present and without the mark.
std::string older_note_index_migration() {
  std::istringstream in{std::string(db::schema_migrations()[kNoteIndexes])};
  std::string out;
  for (std::string line; std::getline(in, line);) {
    if (line.find("('rebuild')") == std::string::npos && line.find("INTO sync_state") == std::string::npos) {
      out += line + "\n";
    }
  }
  return out;
}

// Leaves at `path` what an older program leaves: the notes written before
// the note indexes existed, then its migrations up to `version`.
void write_with_older_program(const std::string& path, int version) {
  auto old = open_at_version(path, kNoteIndexes);
  must(old.execute_batch(kNotes));
  const std::string older = older_note_index_migration();
  std::vector<std::string_view> texts(db::schema_migrations().begin(), db::schema_migrations().begin() + version);
  texts[kNoteIndexes] = older;
  must(db::run_migrations(old, texts));
}

std::vector<std::string> search_hits(const sql::Connection& conn, std::string_view query) {
  std::vector<std::string> out;
  for (const auto& hit : must(models::note_search::search(conn, query))) {
    out.push_back(hit.block_uuid.value_or(hit.page_uuid));
  }
  return out;
}

void expect_indexes_sound(const sql::Connection& conn) {
  for (std::string fts : {"note_page_fts", "note_block_fts"}) {
    auto r = conn.execute_batch("INSERT INTO " + fts + "(" + fts + ", rank) VALUES ('integrity-check', 1)");
    EXPECT_TRUE(r) << fts << ": " << r.error().display();
  }
}

// Edits of the notes that were there before the rebuild, then a search of
// both the untouched and the edited texts.
void expect_old_notes_editable_and_found(const sql::Connection& conn) {
  EXPECT_EQ(search_hits(conn, "journal"), std::vector<std::string>{"p1"});
  EXPECT_EQ(search_hits(conn, "lemon"), std::vector<std::string>{"b2"});
  must(models::note_page::set_title(conn, 2, "Baking", kOpTime));
  must(models::note_block::update(conn, 1, "{}", "evening run", "paragraph", 0, kOpTime));
  EXPECT_EQ(search_hits(conn, "baking"), std::vector<std::string>{"p2"});
  EXPECT_EQ(search_hits(conn, "evening"), std::vector<std::string>{"b1"});
  EXPECT_TRUE(search_hits(conn, "morning").empty());
  expect_indexes_sound(conn);
}

// SQLite's data_version as seen by a connection that stays open: it changes
// when any other connection commits to the file.
std::int64_t data_version(const sql::Connection& watcher) {
  return watcher.query_row<std::int64_t>("PRAGMA data_version").value();
}

}  // namespace

TEST(NoteIndexRepair, DatabaseFromOlderProgramIsRebuiltOnce) {
  struct Case {
    const char* name;
    int version;  // where the older program left the file
  };
  for (const Case c : {Case{"at the latest version", db::latest_version()}, Case{"a few migrations behind", 20}}) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const std::string path = (dir.path() / "old.db").string();
    write_with_older_program(path, c.version);
    {
      // The fault itself: the older program's index refuses the rename.
      auto raw = sql::Connection::open(path).value();
      if (c.version == db::latest_version()) {
        auto r = raw.execute("UPDATE note_pages SET title = 'x' WHERE id = 1");
        ASSERT_FALSE(r);
        EXPECT_NE(r.error().display().find("malformed"), std::string::npos) << r.error().display();
      }
    }
    {
      auto conn = db::open(path);
      ASSERT_TRUE(conn) << conn.error().display();
      EXPECT_EQ(conn->query_row<int>("PRAGMA user_version").value(), db::latest_version());
      expect_old_notes_editable_and_found(*conn);
    }
    auto watcher = sql::Connection::open(path).value();
    const auto before = data_version(watcher);
    ASSERT_TRUE(db::open(path));
    EXPECT_EQ(data_version(watcher), before) << "the second open wrote to the file";
  }
}

TEST(NoteIndexRepair, DatabaseThisProgramMigratedIsNotRebuilt) {
  TempDir dir;
  const std::string path = (dir.path() / "fresh.db").string();
  must(db::open(path).value().execute_batch(kNotes));
  auto watcher = sql::Connection::open(path).value();
  const auto before = data_version(watcher);
  {
    auto conn = db::open(path);
    ASSERT_TRUE(conn) << conn.error().display();
    EXPECT_EQ(data_version(watcher), before) << "the open wrote to the file";
    expect_old_notes_editable_and_found(*conn);
  }
}

// A marked database whose indexes were emptied behind the triggers' back (the
// same state as never having indexed the rows) is rebuilt at the next open.
TEST(NoteIndexRepair, IndexThatLostItsRowsIsRebuilt) {
  TempDir dir;
  const std::string path = (dir.path() / "lost.db").string();
  {
    auto conn = db::open(path).value();
    must(conn.execute_batch(kNotes));
    must(conn.execute_batch("INSERT INTO note_page_fts(note_page_fts) VALUES ('delete-all');"
                            "INSERT INTO note_block_fts(note_block_fts) VALUES ('delete-all');"));
    EXPECT_FALSE(conn.execute("UPDATE note_blocks SET plain_text = 'x' WHERE id = 2"));
  }
  auto conn = db::open(path);
  ASSERT_TRUE(conn) << conn.error().display();
  expect_old_notes_editable_and_found(*conn);
}

// Two programs started together on a database an older program left: one
// rebuilds the note indexes while the other commits a change. The rebuild
// waits its turn instead of failing the open on a read made before that
// change.
TEST(NoteIndexRepair, ChangeOfAnotherProgramDuringTheRebuildDoesNotFailTheOpen) {
  TempDir dir;
  const std::string path = (dir.path() / "shared.db").string();
  write_with_older_program(path, db::latest_version());
  OtherProgram other(path);

  auto raw = sql::Connection::open(path).value();
  other.write_when(raw, "('rebuild')");
  auto conn = db::init(std::move(raw));
  ASSERT_TRUE(conn) << conn.error().display();
  EXPECT_TRUE(other.finish());

  expect_old_notes_editable_and_found(*conn);
  EXPECT_EQ(must(sync::get_sync_state(*conn, OtherProgram::kKey)), "1");
}
