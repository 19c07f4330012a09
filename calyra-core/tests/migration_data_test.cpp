// What the migrations do to the data already in an older database.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "calyra_core/db.h"
#include "calyra_core/uuid.h"
#include "support/temp_db.h"
#include "support/upgrade.h"

using namespace calyra_core;
using calyra_core::testing::open_at_version;
using calyra_core::testing::TempDir;
using calyra_core::testing::upgrade_from;

namespace {

// Each row of a query as its columns joined by "|" (NULL as "NULL").
std::vector<std::string> rows(const sql::Connection& c, std::string_view query) {
  // query_map calls the lambda once per result row and collects the returned strings in query
  // order, so a test whose expected rows have a fixed order needs an ORDER BY in its SQL.
  auto out = c.query_map(query, {}, [](const sql::Row& r) {
    std::string line;
    for (int i = 0; i < r.column_count(); ++i) {
      if (i) line += "|";
      // The null test comes first so that a NULL column becomes the text NULL and never reaches
      // the string conversion. Numbers are read as text too, so id 1, a null parent and name A
      // give "1|NULL|A".
      line += r.is_null(i) ? "NULL" : r.get<std::string>(i);
    }
    return line;
  });
  // A failed query is recorded here with its SQL and error text, then an empty vector is returned,
  // so the caller's comparison runs on no rows instead of on a missing value.
  EXPECT_TRUE(out) << query << ": " << out.error().display();
  return out.value_or(std::vector<std::string>{});
}

using Rows = std::vector<std::string>;

// GoogleTest builds a new fixture object for each test, so each one has its own directory and its
// own old.db, and no seed data passes from one test to another.
class MigrationData : public ::testing::Test {
 protected:
  std::string path() const { return (dir_.path() / "old.db").string(); }
  // Builds a database as it stood at the given version, runs the seed SQL against that old schema
  // and returns a connection after the remaining migrations. The version is the number of the
  // first migration still to run: with 14, migrations 0 to 13 are in place before the seed and
  // migration 14 meets the seeded rows. The seed may therefore use only tables and columns that
  // exist at that point.
  sql::Connection upgrade(int version, std::string_view seed) {
    auto c = upgrade_from(path(), version, seed);
    if (!c) {
      // The ASSERT macros need a function returning void, and there is no connection to hand back,
      // so the failure is recorded first and the process then stops. This ends the whole test
      // program, not just the current test.
      ADD_FAILURE() << c.error().display();
      std::abort();
    }
    return std::move(*c);
  }

 private:
  TempDir dir_;
};

}  // namespace

// The seed gives no list, since the tasks are expected to gain list_id 1, the Inbox, on the way
// up. The gap between ids 2 and 5 shows that rows are not renumbered, and updated_at differs from
// created_at in every row, so a migration that restamped tasks would change the result.
TEST_F(MigrationData, TasksOfTheFirstSchemaEndInTheInboxUnchanged) {
  auto c = upgrade(1, R"sql(
INSERT INTO tasks (id, title, completed, created_at, updated_at) VALUES
  (1, 'A', 0, '2020-01-01 10:00:00', '2020-01-02 10:00:00'),
  (2, 'B', 1, '2020-01-03 10:00:00', '2020-01-04 10:00:00'),
  (5, 'C', 0, '2020-01-05 10:00:00', '2020-01-06 10:00:00');
)sql");
  EXPECT_EQ(rows(c, "SELECT id, list_id, title, completed, created_at, updated_at FROM tasks ORDER BY id"),
            (Rows{"1|1|A|0|2020-01-01 10:00:00|2020-01-02 10:00:00", "2|1|B|1|2020-01-03 10:00:00|2020-01-04 10:00:00",
                  "5|1|C|0|2020-01-05 10:00:00|2020-01-06 10:00:00"}));
  EXPECT_EQ(rows(c, "SELECT id, name FROM lists"), (Rows{"1|Inbox"}));
}

// Positions count up in steps of 1000 and start again in each list. In list 1 the open tasks come
// first with the higher id ahead, so C (id 3) gets 1000 and A (id 1) gets 2000, and the completed
// B follows with 3000. D is completed but alone in list 2, so it gets 1000. Lists are numbered the
// same way in id order.
TEST_F(MigrationData, ManualOrderPutsOpenTasksFirstNewestFirst) {
  auto c = upgrade(3, R"sql(
INSERT INTO lists (id, name) VALUES (2, 'Work');
INSERT INTO tasks (id, list_id, title, completed) VALUES (1, 1, 'A', 0), (2, 1, 'B', 1), (3, 1, 'C', 0), (4, 2, 'D', 1);
)sql");
  EXPECT_EQ(rows(c, "SELECT title, position FROM tasks ORDER BY list_id, position"),
            (Rows{"C|1000", "A|2000", "B|3000", "D|1000"}));
  EXPECT_EQ(rows(c, "SELECT id, position FROM lists ORDER BY id"), (Rows{"1|1000", "2|2000"}));
}

TEST_F(MigrationData, ExistingRowsGetDistinctVersion4UuidsAndLaterOnesMayHaveNone) {
  // The recursive query yields 1 to 50, and 1 + value % 3 spreads the tasks over lists 1 to 3:
  // value 1 goes to list 2, value 2 to list 3, value 3 to list 1.
  auto c = upgrade(5, R"sql(
INSERT INTO lists (id, name) VALUES (2, 'Work'), (3, 'Home');
WITH RECURSIVE n(value) AS (SELECT 1 UNION ALL SELECT value + 1 FROM n WHERE value < 50)
INSERT INTO tasks (list_id, title) SELECT 1 + value % 3, 'task ' || value FROM n;
)sql");
  std::set<std::string> seen;
  for (const auto& uuid : rows(c, "SELECT uuid FROM lists UNION ALL SELECT uuid FROM tasks")) {
    EXPECT_TRUE(is_canonical_uuid(uuid)) << uuid;
    // In the 8-4-4-4-12 text form, index 14 holds the version digit and index 19 the variant
    // digit, which must be 8, 9, a or b for a random UUID of this kind.
    EXPECT_EQ(uuid[14], '4') << uuid;
    EXPECT_NE(std::string_view("89ab").find(uuid[19]), std::string_view::npos) << uuid;
    seen.insert(uuid);
  }
  // The Inbox, the two seeded lists and the 50 tasks make 53 rows. The set drops repeats, so a
  // smaller size means that two rows share a UUID.
  EXPECT_EQ(seen.size(), 53u);
  // Two rows are added rather than one because SQLite treats NULLs as distinct in a unique index,
  // so several rows without a UUID must be able to coexist. The count of 2 also shows that no
  // seeded task was left without one.
  ASSERT_TRUE(c.execute("INSERT INTO tasks (list_id, title) VALUES (1, 'x'), (1, 'y')"));
  EXPECT_EQ(c.query_row<int>("SELECT count(*) FROM tasks WHERE uuid IS NULL").value(), 2);
}

// Migration 10 rebuilds lists, calendars and reading lists by drop and
// rename; with foreign keys on, the drops would cascade-delete every task,
// event and saved page.
TEST_F(MigrationData, RebuiltTablesKeepTheirChildRowsAndStopRequiringUniqueNames) {
  constexpr std::string_view kSeed = R"sql(
INSERT INTO lists (id, name, parent_id, position, uuid) VALUES
  (2, 'Work', NULL, 2000, 'aaaaaaaa-0000-4000-8000-000000000002'),
  (3, 'Today', 2, 3000, 'aaaaaaaa-0000-4000-8000-000000000003');
INSERT INTO tasks (id, list_id, title) VALUES (1, 2, 'Report'), (2, 3, 'Call');
INSERT INTO calendars (id, uuid, name) VALUES (1, 'c1', 'Home');
INSERT INTO events (id, uuid, calendar_id, title, start_at, end_at) VALUES (1, 'e1', 1, 'Dentist', '2020-07-01', '2020-07-01');
INSERT INTO reading_lists (id, uuid, name) VALUES (1, 'r1', 'Later');
INSERT INTO saved_pages (id, uuid, reading_list_id, url, title) VALUES (1, 's1', 1, 'https://example.org', 'Read');
INSERT INTO projects (id, uuid, name) VALUES (1, 'p1', 'P');
UPDATE lists SET project_id = 1 WHERE id = 2;
)sql";
  {
    // This test opens the old version itself instead of calling upgrade(), because it has to try
    // statements against the old schema before migrating. The enclosing block ends the old
    // connection's lifetime before db::open works on the same file.
    auto old = open_at_version(path(), 10);
    ASSERT_TRUE(old.execute_batch(kSeed));
    // Proves that the old schema really refuses these names. The same three inserts are repeated
    // after the upgrade, and their success there means something only because they fail here, and
    // fail on the UNIQUE constraint rather than for some other reason.
    for (auto dup : {"INSERT INTO lists (name) VALUES ('Work')", "INSERT INTO calendars (uuid, name) VALUES ('c2', 'Home')",
                     "INSERT INTO reading_lists (uuid, name) VALUES ('r2', 'Later')"}) {
      auto r = old.execute(dup);
      ASSERT_FALSE(r) << dup;
      EXPECT_NE(r.error().message().find("UNIQUE constraint failed"), std::string::npos) << r.error().message();
    }
  }
  // Opening the file the normal way runs the pending migrations, from number 10 on.
  auto c = db::open(path()).value();
  EXPECT_EQ(rows(c, "SELECT id, list_id FROM tasks ORDER BY id"), (Rows{"1|2", "2|3"}));
  // The parent link inside lists has to survive as well: list 3 still points to list 2 although
  // the table it refers to was itself replaced.
  EXPECT_EQ(rows(c, "SELECT id, parent_id FROM lists ORDER BY id"), (Rows{"1|NULL", "2|NULL", "3|2"}));
  EXPECT_EQ(rows(c, "SELECT id, calendar_id FROM events"), (Rows{"1|1"}));
  EXPECT_EQ(rows(c, "SELECT id, reading_list_id FROM saved_pages"), (Rows{"1|1"}));
  EXPECT_TRUE(c.execute("INSERT INTO lists (name) VALUES ('Work')"));
  EXPECT_TRUE(c.execute("INSERT INTO calendars (uuid, name) VALUES ('c2', 'Home')"));
  EXPECT_TRUE(c.execute("INSERT INTO reading_lists (uuid, name) VALUES ('r2', 'Later')"));
  // New ids continue from the old counters, kept under the final names.
  EXPECT_EQ(rows(c, "SELECT name, seq FROM sqlite_sequence WHERE name IN ('lists', 'calendars', 'reading_lists') "
                    "ORDER BY name"),
            (Rows{"calendars|2", "lists|4", "reading_lists|2"}));
  // The cascades still work after the rebuild (foreign keys are on again).
  ASSERT_TRUE(c.execute("DELETE FROM lists WHERE id = 2"));
  // Only task 1 is in list 2. Task 2 is in list 3, a child of list 2, so a count of 0 needs the
  // cascade to pass from list to sublist and then to tasks.
  EXPECT_EQ(c.query_row<int>("SELECT count(*) FROM tasks").value(), 0);
}

TEST_F(MigrationData, OutlineReplacesTheRetiredProjectDomainsWithItsData) {
  // Two project domains exist side by side at this version: the retired one in projects and
  // project_phases, and the outline in the p2_ tables. The outline project has id 7 while the old
  // one has id 1, so the result shows which of them ended up in projects.
  auto c = upgrade(17, R"sql(
INSERT INTO projects (id, uuid, name) VALUES (1, 'old-project', 'Old');
INSERT INTO project_phases (id, uuid, project_id, name) VALUES (1, 'old-phase', 1, 'Phase');
INSERT INTO lists (id, name, uuid, project_id) VALUES (2, 'Linked', 'list-2', 1);
INSERT INTO p2_projects (id, uuid, name, description) VALUES (7, 'outline', 'Launch', 'big');
INSERT INTO p2_items (id, uuid, project_id, parent_id, name) VALUES (1, 'item-1', 7, NULL, 'Design'), (2, 'item-2', 7, 1, 'Mockups');
INSERT INTO p2_links (id, uuid, pred_id, succ_id, lag_days) VALUES (1, 'link-1', 1, 2, 3);
INSERT INTO sync_log (entity_type, entity_uuid, operation) VALUES
  ('project', 'old-project', 'create'), ('project_phase', 'old-phase', 'update'),
  ('project_milestone', 'm', 'create'), ('project_note', 'n', 'create'),
  ('p2_project', 'outline', 'create'), ('p2_item', 'item-2', 'update'), ('p2_link', 'link-1', 'create'),
  ('list', 'list-2', 'update');
)sql");
  // The type name project means the retired domain before the migration and the outline after it.
  // Old entries therefore have to go before p2_project is renamed to project, or the two could no
  // longer be told apart by type. Four retired entries vanish, three are renamed, and the list
  // entry stays as it was.
  EXPECT_EQ(rows(c, "SELECT entity_type, entity_uuid FROM sync_log ORDER BY id"),
            (Rows{"project|outline", "project_item|item-2", "project_link|link-1", "list|list-2"}));
  EXPECT_EQ(rows(c, "SELECT id, uuid, name, description FROM projects"), (Rows{"7|outline|Launch|big"}));
  EXPECT_EQ(rows(c, "SELECT id, project_id, parent_id, name FROM project_items ORDER BY id"),
            (Rows{"1|7|NULL|Design", "2|7|1|Mockups"}));
  EXPECT_EQ(rows(c, "SELECT pred_id, succ_id, lag_days FROM project_links"), (Rows{"1|2|3"}));
  // A list that was linked to a retired project is kept; only its project_id column goes.
  EXPECT_EQ(rows(c, "SELECT id, name FROM lists WHERE id = 2"), (Rows{"2|Linked"}));
  EXPECT_EQ(c.query_row<int>("SELECT count(*) FROM pragma_table_info('lists') WHERE name = 'project_id'").value(), 0);
  // sqlite_schema also holds indexes, triggers and views, so this catches leftovers of those kinds
  // too. In LIKE the underscore matches any single character, which makes the second pattern cover
  // every name that starts with p2 and has at least one more character.
  EXPECT_EQ(c.query_row<int>("SELECT count(*) FROM sqlite_schema WHERE name LIKE 'project_phases' OR name LIKE 'p2_%'")
                .value(),
            0);
  // The children follow the renamed parents.
  ASSERT_TRUE(c.execute("DELETE FROM projects WHERE id = 7"));
  // Item 2 is a child of item 1, and the link refers to both items rather than to the project, so
  // the link disappears only if the delete carries on from project to items to links.
  EXPECT_EQ(c.query_row<int>("SELECT count(*) FROM project_items").value(), 0);
  EXPECT_EQ(c.query_row<int>("SELECT count(*) FROM project_links").value(), 0);
}

TEST_F(MigrationData, RetiredCommissioningOperationsArePurged) {
  // All nine p2_ types must go whether synced or not; the first is marked synced, the others are
  // not. The two survivors also differ in that flag, so the purge has to go by type and leave the
  // flag alone. Starting at 16 matters: entries of type p2_project seeded at version 17 belong to
  // the outline and are kept under a new name.
  auto c = upgrade(16, R"sql(
INSERT INTO sync_log (entity_type, entity_uuid, operation, synced) VALUES
  ('p2_template', 'a', 'create', 1), ('p2_template_milestone', 'b', 'create', 0), ('p2_template_dep', 'c', 'create', 0),
  ('p2_project', 'd', 'create', 0), ('p2_subproject', 'e', 'create', 0), ('p2_milestone_def', 'f', 'create', 0),
  ('p2_milestone_instance', 'g', 'create', 0), ('p2_task', 'h', 'create', 0), ('p2_dep', 'i', 'create', 0),
  ('task', 'kept', 'create', 0), ('note_page', 'kept too', 'update', 1);
)sql");
  EXPECT_EQ(rows(c, "SELECT entity_type, entity_uuid, synced FROM sync_log ORDER BY id"),
            (Rows{"task|kept|0", "note_page|kept too|1"}));
}

// Migration 28 indexes the rows already present, so they are found without
// having been edited.
TEST_F(MigrationData, GlobalSearchFindsRowsThatExistedBefore) {
  auto c = upgrade(28, R"sql(
INSERT INTO tasks (id, list_id, title, notes) VALUES (1, 1, 'Renew passport', 'photos');
INSERT INTO calendars (id, uuid, name) VALUES (1, 'c1', 'Home');
INSERT INTO events (id, uuid, calendar_id, title, start_at, end_at, notes) VALUES (1, 'e1', 1, 'Dentist', '2020-07-01', '2020-07-01', '');
INSERT INTO reading_lists (id, uuid, name) VALUES (1, 'r1', 'Later');
INSERT INTO saved_pages (id, uuid, reading_list_id, url, title, excerpt) VALUES (1, 's1', 1, 'https://example.org/x', 'Gardening', 'soil');
INSERT INTO projects (id, uuid, name, description) VALUES (1, 'p1', 'Kitchen', 'remodel');
INSERT INTO project_items (id, uuid, project_id, name) VALUES (1, 'i1', 1, 'Cabinets');
INSERT INTO email_accounts (id, uuid, provider, email_address) VALUES (1, 'a1', 'gmail', 'me@example.org');
INSERT INTO email_folders (id, uuid, account_id, provider_folder_id, name) VALUES (1, 'f1', 1, 'INBOX', 'Inbox');
INSERT INTO email_messages (id, uuid, account_id, folder_id, provider_message_id, subject, from_addr, snippet)
  VALUES (1, 'm1', 1, 1, 'x', 'Invoice', 'billing@example.org', 'due');
)sql");
  // The words are lower case while most of the seeded text is capitalised, so matching must ignore
  // case. Photos, soil, remodel and billing come from notes, excerpt, description and sender,
  // which shows that more than titles is indexed. The word inbox finds the built-in list, which
  // the seed does not insert.
  const std::pair<const char*, const char*> cases[] = {
      {"task_fts", "passport"}, {"task_fts", "photos"},     {"list_fts", "inbox"},     {"event_fts", "dentist"},
      {"saved_page_fts", "soil"}, {"project_fts", "remodel"}, {"project_item_fts", "cabinets"},
      {"email_message_fts", "invoice"}, {"email_message_fts", "billing"},
  };
  for (auto [fts, word] : cases) {
    // SQL parameters can stand for values but not for table names, so the index name is joined
    // into the text and only the word is bound. Naming the table itself on the left of MATCH
    // searches all of its columns.
    auto n = c.query_row<int>(std::string("SELECT count(*) FROM ") + fts + " WHERE " + fts + " MATCH ?1", {word});
    ASSERT_TRUE(n) << fts << ": " << n.error().display();
    EXPECT_EQ(*n, 1) << fts << " " << word;
  }
}

TEST_F(MigrationData, HistorySeedScopesOperationsAndForgetsVaultMembers) {
  // The vault blob has the same UUID as note page 2, which marks that page as a vault member. Its
  // title edit and the creation of its block must then stay out of the history, as must the
  // entries for the vault and the blob themselves. That removes four of the twelve logged
  // operations and leaves eight.
  auto c = upgrade(29, R"sql(
INSERT INTO lists (id, name, uuid, deleted_at) VALUES (2, 'Gone', 'list-gone', '2021-01-01 00:00:00');
INSERT INTO tasks (id, list_id, title, uuid) VALUES (1, 2, 'Orphan', 'task-in-deleted-list');
INSERT INTO calendars (id, uuid, name) VALUES (1, 'cal', 'Home');
INSERT INTO events (id, uuid, calendar_id, title, start_at, end_at) VALUES (1, 'event', 1, 'E', '2020-01-01', '2020-01-01');
INSERT INTO projects (id, uuid, name) VALUES (1, 'proj', 'P');
INSERT INTO project_items (id, uuid, project_id, name) VALUES (1, 'item-a', 1, 'A'), (2, 'item-b', 1, 'B');
INSERT INTO project_links (id, uuid, pred_id, succ_id) VALUES (1, 'link', 1, 2);
INSERT INTO note_pages (id, uuid, title) VALUES (1, 'page', 'P'), (2, 'vaulted-page', 'Secret');
INSERT INTO note_blocks (id, uuid, page_id) VALUES (1, 'block-of-vaulted', 2);
INSERT INTO note_db_tables (id, uuid, page_id) VALUES (1, 'dbt', 1);
INSERT INTO note_db_rows (id, uuid, table_id) VALUES (1, 'dbrow', 1);
INSERT INTO email_accounts (id, uuid, provider, email_address) VALUES (1, 'acct', 'gmail', 'me@example.org');
INSERT INTO email_folders (id, uuid, account_id, provider_folder_id, name) VALUES (1, 'fold', 1, 'INBOX', 'Inbox');
INSERT INTO email_messages (id, uuid, account_id, folder_id, provider_message_id) VALUES (1, 'msg', 1, 1, 'x');
INSERT INTO email_attachments (id, uuid, message_id, provider_attachment_id) VALUES (1, 'att', 1, 'y');
INSERT INTO vaults (id, uuid) VALUES (1, 'vault');
INSERT INTO vault_blobs (id, uuid, vault_id, ciphertext) VALUES (1, 'vaulted-page', 1, x'00');
INSERT INTO sync_log (entity_type, entity_uuid, operation, field, value, timestamp, synced) VALUES
  ('list', 'list-gone', 'delete', NULL, NULL, '2021-01-01 00:00:00.000', 1),
  ('task', 'task-in-deleted-list', 'update', 'title', '"Orphan"', '2021-01-01 00:00:00.001', 0),
  ('task', 'task-vanished', 'create', NULL, '{}', '2021-01-01 00:00:00.002', 0),
  ('event', 'event', 'create', NULL, NULL, '2021-01-01 00:00:00.003', 0),
  ('project_link', 'link', 'create', NULL, NULL, '2021-01-01 00:00:00.004', 0),
  ('note_db_row', 'dbrow', 'update', 'data', '{"a":1}', '2021-01-01 00:00:00.005', 0),
  ('email_attachment', 'att', 'create', NULL, NULL, '2021-01-01 00:00:00.006', 0),
  ('vault', 'vault', 'create', NULL, NULL, '2021-01-01 00:00:00.007', 0),
  ('vault_blob', 'vaulted-page', 'create', NULL, NULL, '2021-01-01 00:00:00.008', 0),
  ('note_page', 'vaulted-page', 'update', 'title', '"Secret"', '2021-01-01 00:00:00.009', 0),
  ('note_block', 'block-of-vaulted', 'create', NULL, NULL, '2021-01-01 00:00:00.010', 0),
  ('mystery', 'm', 'create', NULL, NULL, '2021-01-01 00:00:00.011', 0);
)sql");
  // The scope is the UUID of the top-level container, reached through the parent rows: attachment
  // to message to account, link to item to project, database row to table to page. A list is its
  // own scope, and a task keeps its list's scope even when that list is marked deleted. Where the
  // row is gone or the type is unknown, the operation is kept with a NULL scope. Both time columns
  // take the logged timestamp, so the time of the upgrade does not leak into the history.
  EXPECT_EQ(rows(c, "SELECT entity_type, entity_uuid, operation, field, value, op_timestamp, recorded_at, origin, "
                    "device_id, server_seq, scope_uuid FROM history_log ORDER BY id"),
            (Rows{
                "list|list-gone|delete|NULL|NULL|2021-01-01 00:00:00.000|2021-01-01 00:00:00.000|seed|NULL|NULL|list-gone",
                "task|task-in-deleted-list|update|title|\"Orphan\"|2021-01-01 00:00:00.001|2021-01-01 00:00:00.001|seed|"
                "NULL|NULL|list-gone",
                "task|task-vanished|create|NULL|{}|2021-01-01 00:00:00.002|2021-01-01 00:00:00.002|seed|NULL|NULL|NULL",
                "event|event|create|NULL|NULL|2021-01-01 00:00:00.003|2021-01-01 00:00:00.003|seed|NULL|NULL|cal",
                "project_link|link|create|NULL|NULL|2021-01-01 00:00:00.004|2021-01-01 00:00:00.004|seed|NULL|NULL|proj",
                "note_db_row|dbrow|update|data|{\"a\":1}|2021-01-01 00:00:00.005|2021-01-01 00:00:00.005|seed|NULL|NULL|"
                "page",
                "email_attachment|att|create|NULL|NULL|2021-01-01 00:00:00.006|2021-01-01 00:00:00.006|seed|NULL|NULL|"
                "acct",
                "mystery|m|create|NULL|NULL|2021-01-01 00:00:00.011|2021-01-01 00:00:00.011|seed|NULL|NULL|NULL",
            }));
}

// Existing rows must keep NULL after the column is added, rather than receive the time of the
// migration, which would look like a real edit.
TEST_F(MigrationData, ListsAndCalendarsHaveNoUpdateTimeUntilStamped) {
  auto c = upgrade(31, R"sql(
INSERT INTO lists (id, name, uuid) VALUES (2, 'Work', 'l2');
INSERT INTO calendars (id, uuid, name) VALUES (1, 'c1', 'Home');
)sql");
  EXPECT_EQ(rows(c, "SELECT id, updated_at FROM lists ORDER BY id"), (Rows{"1|NULL", "2|NULL"}));
  EXPECT_EQ(rows(c, "SELECT id, updated_at FROM calendars"), (Rows{"1|NULL"}));
}

// Note rows written before the note indexes existed (a database that has had
// migrations 0 to 13) must be indexed by migration 14; otherwise the first
// rename or edit sends FTS5 a 'delete' of values it never indexed, and the
// index is corrupt.
TEST_F(MigrationData, NotesWrittenBeforeTheirIndexesSurviveRenamesAndEdits) {
  auto c = upgrade(14, R"sql(
INSERT INTO note_pages (id, uuid, parent_id, title) VALUES (1, 'p1', NULL, 'Journal'), (2, 'p2', 1, 'Day one');
INSERT INTO note_blocks (id, uuid, page_id, plain_text) VALUES (1, 'b1', 1, 'first words'), (2, 'b2', 2, 'more words');
)sql");
  // Checked before any edit, so the match can only come from the migration having indexed the
  // existing row.
  EXPECT_EQ(c.query_row<int>("SELECT count(*) FROM note_block_fts WHERE note_block_fts MATCH 'first'").value(), 1);
  ASSERT_TRUE(c.execute("UPDATE note_pages SET title = 'Diary' WHERE id = 1"));
  ASSERT_TRUE(c.execute("UPDATE note_blocks SET plain_text = 'changed words' WHERE id = 2"));
  for (auto fts : {"note_page_fts", "note_block_fts"}) {
    // Inserting into the column named after the table is how FTS5 takes commands. The rank value 1
    // makes the check compare the index with the content table as well; without it, an
    // external-content index is checked only for internal consistency.
    auto r = c.execute_batch(std::string("INSERT INTO ") + fts + "(" + fts + ", rank) VALUES ('integrity-check', 1)");
    EXPECT_TRUE(r) << fts << ": " << r.error().display();
  }
  // Page 1 must come back once under its new title, while page 2, titled Day one, matches neither
  // word.
  EXPECT_EQ(rows(c, "SELECT rowid FROM note_page_fts WHERE note_page_fts MATCH 'diary OR journal'"), (Rows{"1"}));
}
