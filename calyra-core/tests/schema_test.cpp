// The schema every road reaches: a fresh database, and one upgraded from
// each older version while holding data of every kind that version knew.
#include <gtest/gtest.h>

#include <map>
#include <tuple>
#include <vector>

#include "calyra_core/db.h"
#include "calyra_core/uuid.h"
#include "support/temp_db.h"
#include "support/upgrade.h"

using namespace calyra_core;
using calyra_core::testing::open_at_version;
using calyra_core::testing::TempDb;
using calyra_core::testing::TempDir;
using calyra_core::testing::upgrade_from;

namespace {

// Everything of the schema but the page numbers: each entry of
// sqlite_schema and the column list of each table.
std::vector<std::string> schema_of(const sql::Connection& c) {
  // Automatic indexes have a NULL sql in sqlite_schema, hence the coalesce. Ordering by type and
  // name makes the list independent of the order in which the migrations created things, so two
  // databases can be compared line by line.
  auto entries = c.query_map(
      "SELECT type, name, tbl_name, coalesce(sql, '') FROM sqlite_schema ORDER BY type, name", {},
      [](const sql::Row& r) {
        // One entry becomes one line of text, for example "table lists on lists: CREATE TABLE
        // ...". Because the stored statement is part of it, a difference in constraints, triggers
        // or even spacing shows up in a comparison.
        return r.get<std::string>(0) + " " + r.get<std::string>(1) + " on " + r.get<std::string>(2) + ": " +
               r.get<std::string>(3);
      });
  // Here notnull is quoted because it is also an SQL keyword. A column without a default has a
  // NULL dflt_value, and NULL joined with || would turn the whole line into NULL, so it is
  // replaced by 'none'. A column "id INTEGER PRIMARY KEY" of a table t gives "t.id INTEGER
  // notnull=0 default=none pk=1". Ordering by cid makes the position of a column count too.
  auto columns = c.query_map(
      "SELECT m.name || '.' || p.name || ' ' || p.type || ' notnull=' || p.\"notnull\" || ' default=' || "
      "coalesce(p.dflt_value, 'none') || ' pk=' || p.pk "
      "FROM sqlite_schema m JOIN pragma_table_info(m.name) p WHERE m.type = 'table' ORDER BY m.name, p.cid",
      {}, [](const sql::Row& r) { return r.get<std::string>(0); });
  // EXPECT and not ASSERT, since the fatal macros return without a value and cannot be used in a
  // function that returns one. After a failed query the test is already marked as failed, and the
  // empty fallbacks below let the function finish.
  EXPECT_TRUE(entries && columns);
  auto out = entries.value_or(std::vector<std::string>{});
  // The column lines follow all the schema entries, so the vectors of two databases line up only
  // when both parts agree.
  for (auto& col : columns.value_or(std::vector<std::string>{})) out.push_back(std::move(col));
  return out;
}

// Builds the expected schema once per process, at the first call, and hands out the same vector to
// every later caller. The many upgrade cases then compare against it without creating a new
// database each time.
const std::vector<std::string>& fresh_schema() {
  static const std::vector<std::string> schema = [] {
    // The database lives only inside the lambda. The strings returned are copies, so they stay
    // valid after it is gone.
    TempDb db;
    return schema_of(db.conn());
  }();
  return schema;
}

// The nine full-text indexes, each with a statement that changes every
// indexed column of every row of its content table.
const std::map<std::string, std::string> kFtsEdits = {
    {"note_page_fts", "UPDATE note_pages SET title = title || ' edited'"},
    {"note_block_fts", "UPDATE note_blocks SET plain_text = plain_text || ' edited'"},
    {"task_fts", "UPDATE tasks SET title = title || ' edited', notes = notes || ' edited'"},
    {"list_fts", "UPDATE lists SET name = name || ' edited'"},
    {"event_fts", "UPDATE events SET title = title || ' edited', notes = notes || ' edited'"},
    {"saved_page_fts",
     "UPDATE saved_pages SET title = title || ' edited', url = url || '#e', excerpt = excerpt || ' edited'"},
    {"project_fts", "UPDATE projects SET name = name || ' edited', description = description || ' edited'"},
    {"project_item_fts", "UPDATE project_items SET name = name || ' edited'"},
    {"email_message_fts",
     "UPDATE email_messages SET subject = subject || ' edited', from_addr = from_addr || '.e', "
     "snippet = snippet || ' edited'"},
};

// FTS5's own check of an external-content index against its content table.
void expect_fts_sound(const sql::Connection& c, const std::string& fts, std::string_view when) {
  // FTS5 takes commands as an insert into the column that has the table's own name. The rank of 1
  // is what makes it compare the index with the content table; without it an external-content
  // index is checked only for being consistent in itself.
  auto r = c.execute_batch("INSERT INTO " + fts + "(" + fts + ", rank) VALUES ('integrity-check', 1)");
  // The streamed message is evaluated only when the expectation fails, so error() is not called on
  // a successful result.
  EXPECT_TRUE(r) << fts << " " << when << ": " << r.error().display();
}

// Data that a user of each older version could have, inserted when the
// database has the version's schema (the key: the number of migrations
// applied). Ids and uuids are fixed so that later seeds can refer to them.
const std::map<int, std::string_view> kSeeds = {
    {1, R"sql(
INSERT INTO tasks (id, title, completed, created_at, updated_at) VALUES
  (1, 'Buy milk', 0, '2020-01-01 10:00:00', '2020-01-02 11:00:00'),
  (2, 'File taxes', 1, '2020-01-03 10:00:00', '2020-01-03 10:00:00'),
  (3, 'Call mum', 0, '2020-01-04 10:00:00', '2020-01-04 10:00:00');
)sql"},
    {2, R"sql(
INSERT INTO lists (id, name) VALUES (2, 'Work');
INSERT INTO tasks (id, list_id, title) VALUES (4, 2, 'Write report');
)sql"},
    {3, "INSERT INTO lists (id, name, parent_id) VALUES (3, 'Reports', 2);"},
    {5, "INSERT INTO tasks (id, list_id, title, due_date, notes) VALUES (5, 3, 'Figures', '2020-03-31', 'sheet');"},
    {6, R"sql(
INSERT INTO lists (id, name, position, uuid, deleted_at)
  VALUES (4, 'Old', 4000, 'aaaaaaaa-0000-4000-8000-000000000004', '2020-05-01 00:00:00');
INSERT INTO tasks (id, list_id, title, uuid) VALUES (6, 4, 'In a deleted list', 'bbbbbbbb-0000-4000-8000-000000000006');
INSERT INTO sync_log (entity_type, entity_uuid, operation, field, value, timestamp)
  SELECT 'task', uuid, 'create', NULL, '{"title":"Buy milk"}', '2020-05-01 00:00:01.000' FROM tasks WHERE id = 1;
INSERT INTO sync_log (entity_type, entity_uuid, operation, field, value, timestamp, synced) VALUES
  ('task', 'bbbbbbbb-0000-4000-8000-000000000006', 'update', 'title', '"In a deleted list"', '2020-05-01 00:00:02.000', 1),
  ('list', 'aaaaaaaa-0000-4000-8000-000000000004', 'delete', NULL, NULL, '2020-05-01 00:00:03.000', 0);
INSERT INTO sync_state (key, value) VALUES ('cursor', '42');
)sql"},
    {7, "UPDATE tasks SET archived_at = '2020-06-01 00:00:00' WHERE id = 2;"},
    {8, R"sql(
INSERT INTO calendars (id, uuid, name) VALUES (1, 'ca000000-0000-4000-8000-000000000001', 'Home');
INSERT INTO events (id, uuid, calendar_id, title, start_at, end_at, notes)
  VALUES (1, 'e0000000-0000-4000-8000-000000000001', 1, 'Dentist', '2020-07-01T09:00:00', '2020-07-01T10:00:00', 'card');
INSERT INTO sync_log (entity_type, entity_uuid, operation, timestamp)
  VALUES ('event', 'e0000000-0000-4000-8000-000000000001', 'create', '2020-07-01 00:00:00.000');
)sql"},
    {9, R"sql(
INSERT INTO reading_lists (id, uuid, name) VALUES (1, 'ae000000-0000-4000-8000-000000000001', 'Later');
INSERT INTO saved_pages (id, uuid, reading_list_id, url, title, excerpt)
  VALUES (1, '5a000000-0000-4000-8000-000000000001', 1, 'https://example.org/a', 'Long read', 'An excerpt');
)sql"},
    {10, R"sql(
INSERT INTO projects (id, uuid, name) VALUES (1, 'f1000000-0000-4000-8000-000000000001', 'Old project');
INSERT INTO project_phases (id, uuid, project_id, name) VALUES (1, 'f2000000-0000-4000-8000-000000000001', 1, 'Phase');
INSERT INTO project_milestones (id, uuid, project_id, name, due_date)
  VALUES (1, 'f3000000-0000-4000-8000-000000000001', 1, 'Milestone', '2020-09-01');
INSERT INTO project_notes (id, uuid, project_id) VALUES (1, 'f4000000-0000-4000-8000-000000000001', 1);
UPDATE lists SET project_id = 1 WHERE id = 2;
INSERT INTO sync_log (entity_type, entity_uuid, operation, timestamp) VALUES
  ('project', 'f1000000-0000-4000-8000-000000000001', 'create', '2020-08-01 00:00:00.000'),
  ('project_phase', 'f2000000-0000-4000-8000-000000000001', 'create', '2020-08-01 00:00:00.001');
)sql"},
    {11, R"sql(
INSERT INTO lists (id, name, parent_id, position, uuid) VALUES (5, 'Work', 3, 5000, 'aaaaaaaa-0000-4000-8000-000000000005');
INSERT INTO calendars (id, uuid, name) VALUES (2, 'ca000000-0000-4000-8000-000000000002', 'Home');
INSERT INTO reading_lists (id, uuid, name) VALUES (2, 'ae000000-0000-4000-8000-000000000002', 'Later');
)sql"},
    {12, R"sql(
INSERT INTO p2_templates (id, uuid, name) VALUES (1, 'd1000000-0000-4000-8000-000000000001', 'Template');
INSERT INTO p2_template_milestones (id, uuid, template_id, name) VALUES (1, 'd2000000-0000-4000-8000-000000000001', 1, 'M');
INSERT INTO p2_template_deps (id, uuid, template_id, milestone_def_id, depends_on_def_id)
  VALUES (1, 'd3000000-0000-4000-8000-000000000001', 1, 1, 1);
INSERT INTO p2_projects (id, uuid, name) VALUES (1, 'd4000000-0000-4000-8000-000000000001', 'Plant');
INSERT INTO p2_subprojects (id, uuid, project_id, name) VALUES (1, 'd5000000-0000-4000-8000-000000000001', 1, 'Pumps');
INSERT INTO p2_milestone_defs (id, uuid, project_id, name) VALUES (1, 'd6000000-0000-4000-8000-000000000001', 1, 'FAT');
INSERT INTO p2_milestone_instances (id, uuid, def_id, subproject_id) VALUES (1, 'd7000000-0000-4000-8000-000000000001', 1, 1);
INSERT INTO p2_tasks (id, uuid, subproject_id, title) VALUES (1, 'd8000000-0000-4000-8000-000000000001', 1, 'Test');
INSERT INTO p2_deps (id, uuid, instance_id, kind, dep_task_id) VALUES (1, 'd9000000-0000-4000-8000-000000000001', 1, 'task', 1);
INSERT INTO sync_log (entity_type, entity_uuid, operation, timestamp) VALUES
  ('p2_project', 'd4000000-0000-4000-8000-000000000001', 'create', '2020-10-01 00:00:00.000'),
  ('p2_task', 'd8000000-0000-4000-8000-000000000001', 'create', '2020-10-01 00:00:00.001');
)sql"},
    {13, R"sql(
INSERT INTO sections (id, uuid, list_id, name) VALUES (1, '5e000000-0000-4000-8000-000000000001', 2, 'Drafts');
UPDATE tasks SET section_id = 1 WHERE id = 4;
INSERT INTO sync_log (entity_type, entity_uuid, operation, timestamp)
  VALUES ('section', '5e000000-0000-4000-8000-000000000001', 'create', '2020-11-01 00:00:00.000');
)sql"},
    {14, R"sql(
INSERT INTO note_pages (id, uuid, parent_id, title) VALUES
  (1, 'c1000000-0000-4000-8000-000000000001', NULL, 'Journal'),
  (2, 'c1000000-0000-4000-8000-000000000002', 1, 'Day one');
INSERT INTO note_blocks (id, uuid, page_id, plain_text, position) VALUES
  (1, 'c2000000-0000-4000-8000-000000000001', 1, 'first words', 1000),
  (2, 'c2000000-0000-4000-8000-000000000002', 2, 'second page text', 1000);
INSERT INTO note_attachments (id, uuid, page_id, mime, filename, size_bytes, data)
  VALUES (1, 'c3000000-0000-4000-8000-000000000001', 1, 'image/png', 'a.png', 3, x'010203');
INSERT INTO sync_log (entity_type, entity_uuid, operation, timestamp) VALUES
  ('note_page', 'c1000000-0000-4000-8000-000000000002', 'create', '2020-12-01 00:00:00.000'),
  ('note_block', 'c2000000-0000-4000-8000-000000000002', 'create', '2020-12-01 00:00:00.001');
)sql"},
    {15, R"sql(
INSERT INTO note_pages (id, uuid, title) VALUES (3, 'c1000000-0000-4000-8000-000000000003', 'After search');
UPDATE note_pages SET title = 'Journal 2020' WHERE id = 1;
)sql"},
    {16, R"sql(
INSERT INTO note_pages (id, uuid, title, kind) VALUES (4, 'c1000000-0000-4000-8000-000000000004', 'Folder', 'folder');
INSERT INTO note_tags (id, uuid, name) VALUES (1, 'c4000000-0000-4000-8000-000000000001', 'urgent');
INSERT INTO note_page_tags (id, uuid, page_id, tag_id) VALUES (1, 'c5000000-0000-4000-8000-000000000001', 1, 1);
INSERT INTO sync_log (entity_type, entity_uuid, operation, timestamp)
  VALUES ('p2_template', 'd1000000-0000-4000-8000-000000000001', 'update', '2021-01-01 00:00:00.000');
)sql"},
    {17, R"sql(
INSERT INTO p2_projects (id, uuid, name, description) VALUES (1, 'b1000000-0000-4000-8000-000000000001', 'Launch', 'big');
INSERT INTO p2_items (id, uuid, project_id, parent_id, name) VALUES
  (1, 'b2000000-0000-4000-8000-000000000001', 1, NULL, 'Design'),
  (2, 'b2000000-0000-4000-8000-000000000002', 1, 1, 'Mockups');
INSERT INTO p2_links (id, uuid, pred_id, succ_id, lag_days) VALUES (1, 'b3000000-0000-4000-8000-000000000001', 1, 2, 2);
INSERT INTO sync_log (entity_type, entity_uuid, operation, timestamp) VALUES
  ('p2_project', 'b1000000-0000-4000-8000-000000000001', 'create', '2021-02-01 00:00:00.000'),
  ('p2_item', 'b2000000-0000-4000-8000-000000000002', 'create', '2021-02-01 00:00:00.001'),
  ('p2_link', 'b3000000-0000-4000-8000-000000000001', 'create', '2021-02-01 00:00:00.002');
)sql"},
    {19, "UPDATE saved_pages SET archived_at = '2021-03-01 00:00:00' WHERE id = 1;"},
    {20, R"sql(
INSERT INTO lists (id, name, position, uuid, kind) VALUES (6, 'Areas', 6000, 'aaaaaaaa-0000-4000-8000-000000000006', 'group');
)sql"},
    {21, R"sql(UPDATE tasks SET recurrence = '{"type":"days","n":3}' WHERE id = 3;)sql"},
    {22, "UPDATE sections SET archived_at = '2021-04-01 00:00:00' WHERE id = 1;"},
    {23, R"sql(
INSERT INTO email_accounts (id, uuid, provider, email_address) VALUES (1, 'e1000000-0000-4000-8000-000000000001', 'gmail', 'me@example.org');
INSERT INTO email_folders (id, uuid, account_id, provider_folder_id, name, kind, offline_policy)
  VALUES (1, 'e2000000-0000-4000-8000-000000000001', 1, 'INBOX', 'Inbox', 'inbox', 'offline');
INSERT INTO email_messages (id, uuid, account_id, folder_id, provider_message_id, subject, from_addr, snippet)
  VALUES (1, 'e3000000-0000-4000-8000-000000000001', 1, 1, 'msg-1', 'Hello there', 'a@example.org', 'hi');
INSERT INTO email_attachments (id, uuid, message_id, provider_attachment_id)
  VALUES (1, 'e4000000-0000-4000-8000-000000000001', 1, 'att-1');
INSERT INTO email_drafts (id, uuid, account_id, subject) VALUES (1, 'e5000000-0000-4000-8000-000000000001', 1, 'Re: hello');
INSERT INTO sync_log (entity_type, entity_uuid, operation, timestamp)
  VALUES ('email_attachment', 'e4000000-0000-4000-8000-000000000001', 'create', '2021-05-01 00:00:00.000');
)sql"},
    {24, "UPDATE saved_pages SET favicon = 'data:image/png;base64,AAAA' WHERE id = 1;"},
    {25, R"sql(
INSERT INTO vaults (id, uuid, name) VALUES (1, 'fa000000-0000-4000-8000-000000000001', 'Private');
INSERT INTO vault_blobs (id, uuid, vault_id, ciphertext) VALUES (1, 'c1000000-0000-4000-8000-000000000002', 1, x'00');
INSERT INTO sync_log (entity_type, entity_uuid, operation, timestamp)
  VALUES ('vault', 'fa000000-0000-4000-8000-000000000001', 'create', '2021-06-01 00:00:00.000');
)sql"},
    {26, R"sql(
INSERT INTO entity_tags (id, uuid, entity_kind, entity_uuid, tag_id)
  VALUES (1, 'c6000000-0000-4000-8000-000000000001', 'task', 'bbbbbbbb-0000-4000-8000-000000000006', 1);
)sql"},
    {27, R"sql(
INSERT INTO tasks (id, list_id, title, uuid, parent_id) VALUES (7, 2, 'Outline', 'bbbbbbbb-0000-4000-8000-000000000007', 4);
)sql"},
    {28, R"sql(
INSERT INTO note_db_tables (id, uuid, page_id, name) VALUES (1, 'c7000000-0000-4000-8000-000000000001', 4, 'Books');
INSERT INTO note_db_fields (id, uuid, table_id, name) VALUES (1, 'c8000000-0000-4000-8000-000000000001', 1, 'Title');
INSERT INTO note_db_rows (id, uuid, table_id, data) VALUES (1, 'c9000000-0000-4000-8000-000000000001', 1, '{}');
INSERT INTO note_db_views (id, uuid, page_id, name) VALUES (1, 'ca100000-0000-4000-8000-000000000001', 4, 'All');
)sql"},
    {29, "UPDATE tasks SET title = 'Buy oat milk' WHERE id = 1;"},
    {30, R"sql(
INSERT INTO history_log (entity_type, entity_uuid, operation, op_timestamp, origin)
  VALUES ('task', 'bbbbbbbb-0000-4000-8000-000000000007', 'update', '2021-07-01 00:00:00.000', 'local');
)sql"},
    {32, "UPDATE lists SET updated_at = '2022-01-01 00:00:00.000' WHERE id = 2;"},
    {33, "UPDATE project_items SET notes = 'remember' WHERE id = 1;"},
    {34, "UPDATE project_items SET not_applicable = 1 WHERE id = 2;"},
};

// Versions without an entry in kSeeds, namely 0, 4, 18, 31 and 35, give an empty batch, which
// callers can run like any other. The view refers to a string literal and so never dangles.
std::string_view seed_at(int version) {
  auto it = kSeeds.find(version);
  return it == kSeeds.end() ? std::string_view() : it->second;
}

// A database that lived through every version up to `version`, gathering
// that version's data, then opened by this program.
CoreResult<sql::Connection> lived_in_upgraded_from(const std::string& path, int version) {
  // Each pass opens the same file one version further on and adds that version's rows. For version
  // 3 the loop seeds at 0, 1 and 2, and the seed of 3 goes to upgrade_from below. For version 0
  // the loop does not run at all.
  for (int v = 0; v < version; ++v) {
    // The connection belongs to one pass of the loop and is closed at its end, before the next
    // pass opens the file again.
    auto c = open_at_version(path, v);
    // Enforcement of foreign keys is a setting of the connection, not of the file, so it has to be
    // turned on after every open. With it on, a seed that refers to a row that does not exist
    // fails here instead of leaving a broken reference for the final checks to find.
    EXPECT_TRUE(c.execute_batch("PRAGMA foreign_keys = ON"));
    // Seeds build on earlier ones: seed 3 puts list 3 under list 2, which came with seed 2, and
    // seed 5 adds a task to list 3. A failure does not stop the loop, so one broken seed can make
    // later ones fail as well; the first version reported is the one to look at.
    auto r = c.execute_batch(seed_at(v));
    EXPECT_TRUE(r) << "seed at " << v << ": " << r.error().display();
  }
  // The seed of the last version is passed on rather than run in the loop, so that its rows too
  // are in place before the upgrade.
  return upgrade_from(path, version, seed_at(version));
}

// The parameter is the number of migrations the old database has had, the same number that keys
// kSeeds.
class UpgradeFrom : public ::testing::TestWithParam<int> {};

}  // namespace

// Pins what a new user starts with: the version number, a single list and its exact values.
TEST(Schema, FreshDatabaseIsAtLatestVersionWithOnlyTheInbox) {
  TempDb db;
  auto& c = db.conn();
  // The version is written out here on purpose of the comparison: latest_version() is checked
  // against a literal, not against itself. A new migration has to raise this number, the one on
  // the next line and the end of the range at the bottom of the file.
  EXPECT_EQ(db::latest_version(), 35);
  EXPECT_EQ(c.query_row<int>("PRAGMA user_version").value(), 35);
  EXPECT_EQ(c.query_row<int>("SELECT count(*) FROM lists").value(), 1);
  // The column updated_at is read as an optional because NULL is the expected value for a list
  // that has not been changed yet.
  auto inbox = c.query_one("SELECT id, name, position, kind, uuid, updated_at FROM lists", {}, [](const sql::Row& r) {
    return std::tuple(r.get<int>(0), r.get<std::string>(1), r.get<int>(2), r.get<std::string>(3),
                      r.get<std::string>(4), r.get<std::optional<std::string>>(5));
  });
  ASSERT_TRUE(inbox) << inbox.error().display();
  auto [id, name, position, kind, uuid, updated_at] = *inbox;
  EXPECT_EQ(id, 1);
  EXPECT_EQ(name, "Inbox");
  EXPECT_EQ(position, 1000);
  EXPECT_EQ(kind, "list");
  // Only the form of the uuid is checked; its value is not pinned.
  EXPECT_TRUE(is_canonical_uuid(uuid)) << uuid;
  EXPECT_EQ(updated_at, std::nullopt);
  // No other table holds a row.
  for (auto table : {"tasks", "calendars", "reading_lists", "projects", "note_tags", "sync_log", "history_log"}) {
    // A table name cannot be bound as a parameter, so it is joined into the statement. The names
    // come from the fixed list above.
    EXPECT_EQ(c.query_row<int>(std::string("SELECT count(*) FROM ") + table).value(), 0) << table;
  }
}

// Checks the columns of lists by name and order, then shows by inserting duplicates that names
// carry no unique constraint.
TEST(Schema, ListsHaveTheFinalColumnsAndNamesNeedNotBeUnique) {
  TempDb db;
  auto& c = db.conn();
  auto cols = c.query_map("SELECT name FROM pragma_table_info('lists') ORDER BY cid", {},
                          [](const sql::Row& r) { return r.get<std::string>(0); });
  // There is no project_id here, although the seed of version 10 writes one to lists: a later
  // migration removes that column.
  EXPECT_EQ(cols.value(), (std::vector<std::string>{"id", "name", "created_at", "parent_id", "position", "uuid",
                                                    "deleted_at", "kind", "updated_at"}));
  // A fresh database already holds a list called Inbox, so this insert is itself the duplicate.
  EXPECT_TRUE(c.execute("INSERT INTO lists (name) VALUES ('Inbox')"));
  // The uuids differ, so the name is the only value the two rows share and a refusal could only
  // come from it. The reading lists below work the same way.
  EXPECT_TRUE(c.execute("INSERT INTO calendars (uuid, name) VALUES ('a', 'Home'), ('b', 'Home')"));
  EXPECT_TRUE(c.execute("INSERT INTO reading_lists (uuid, name) VALUES ('a', 'Later'), ('b', 'Later')"));
}

// Follows the full-text index of tasks through insert, update, soft delete and real delete.
// Nothing here writes to task_fts directly, so whatever the searches find was put there by the
// schema itself.
TEST(Schema, TaskIndexFollowsTitleAndNotesOnly) {
  TempDb db;
  auto& c = db.conn();
  // Returns the rowids of the matching index entries, which the checks below compare with the ids
  // of tasks. The order is fixed so that the vectors can be compared directly.
  auto hits = [&](std::string_view word) {
    return c.query_map("SELECT rowid FROM task_fts WHERE task_fts MATCH ?1 ORDER BY rowid", {word},
                       [](const sql::Row& r) { return r.get<int>(0); })
        .value();
  };
  // Both tasks go into list 1, the Inbox that a fresh database comes with.
  ASSERT_TRUE(c.execute("INSERT INTO tasks (id, list_id, title, notes) VALUES (1, 1, 'Buy milk', 'café'), "
                        "(2, 1, 'Sell milk', '')"));
  EXPECT_EQ(hits("milk"), (std::vector<int>{1, 2}));
  EXPECT_EQ(hits("cafe"), (std::vector<int>{1}));  // diacritics removed
  // Neither column is indexed. If this update harmed the entry of task 1, the searches and the
  // integrity check that follow would show it.
  ASSERT_TRUE(c.execute("UPDATE tasks SET position = 5, updated_at = 'x' WHERE id = 1"));
  // The old words have to leave the index as the new ones enter: "milk" must now find only task 2,
  // and "bread" only task 1.
  ASSERT_TRUE(c.execute("UPDATE tasks SET title = 'Buy bread' WHERE id = 1"));
  EXPECT_EQ(hits("milk"), (std::vector<int>{2}));
  EXPECT_EQ(hits("bread"), (std::vector<int>{1}));
  ASSERT_TRUE(c.execute("UPDATE tasks SET deleted_at = datetime('now') WHERE id = 1"));
  EXPECT_EQ(hits("bread"), (std::vector<int>{1}));  // soft-deleted rows stay indexed
  // Task 2 was the last one with "milk" in its title, so a real delete must leave that search
  // empty.
  ASSERT_TRUE(c.execute("DELETE FROM tasks WHERE id = 2"));
  EXPECT_EQ(hits("milk"), (std::vector<int>{}));
  // The searches see only the words they ask for. This check covers the rest of the index, such as
  // entries left behind for words not searched above.
  expect_fts_sound(c, "task_fts", "after edits");
}

// Runs once for each starting version. It first compares the structure with a fresh database, then
// checks that the data survived in a consistent state, and last that the full-text indexes still
// follow their tables.
TEST_P(UpgradeFrom, VersionReachesTheFreshSchemaWithSoundData) {
  const int version = GetParam();
  TempDir dir;
  // The directory is declared before the connection, so it is destroyed after it and the file is
  // closed by then.
  auto conn = lived_in_upgraded_from((dir.path() / "old.db").string(), version);
  ASSERT_TRUE(conn) << conn.error().display();
  auto& c = *conn;
  EXPECT_EQ(c.query_row<int>("PRAGMA user_version").value(), db::latest_version());
  // The comparison includes the stored text of every CREATE statement. A migration that arrives at
  // the same columns through a differently written statement therefore fails here too.
  EXPECT_EQ(schema_of(c), fresh_schema());
  // SQLite answers with a single row "ok" when it finds nothing wrong; otherwise the first row
  // describes a problem.
  EXPECT_EQ(c.query_row<std::string>("PRAGMA integrity_check").value(), "ok");
  // Lists rows whose reference points nowhere, whether or not enforcement was on when they were
  // written. Rebuilding a table during a migration can leave such rows without any statement
  // failing.
  EXPECT_EQ(c.query_row<int>("SELECT count(*) FROM pragma_foreign_key_check").value(), 0);
  // The counters of AUTOINCREMENT live under the final table names only.
  EXPECT_EQ(c.query_row<int>("SELECT count(*) FROM sqlite_sequence WHERE name NOT IN "
                             "(SELECT name FROM sqlite_schema WHERE type = 'table')")
                .value(),
            0);
  // The index is checked before and after the edit because the two can fail apart: the upgrade may
  // leave stale entries, or it may leave a sound index whose triggers are missing or wrong.
  for (const auto& [fts, edit] : kFtsEdits) {
    expect_fts_sound(c, fts, "after upgrade");
    // For early versions some of these tables are empty; a database from version 1 has no email
    // messages, for instance. The edit then changes no row and the check still has to pass.
    ASSERT_TRUE(c.execute_batch(edit)) << edit;
    expect_fts_sound(c, fts, "after edits");
  }
}

// The end of the range is not included, so the versions run from 0 to 35. The last case starts at
// the latest version, where opening has nothing left to migrate. If the end is not raised with a
// new migration, databases seeded at the newest version go untested.
INSTANTIATE_TEST_SUITE_P(EveryOlderVersion, UpgradeFrom, ::testing::Range(0, 36));
