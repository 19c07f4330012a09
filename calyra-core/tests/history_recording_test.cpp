// Recording the history feed: scopes, deduplication and the vault scrub.
#include <gtest/gtest.h>

#include "calyra_core/history.h"
#include "calyra_core/sql_conn.h"
#include "support/temp_db.h"

using namespace calyra_core;
using namespace calyra_core::history;
using calyra_core::testing::TempDb;

namespace {

// One row of every entity type: containers L, C, R, P, N (page), A (account),
// T (note tag); each child named after its type.
constexpr const char* kFixture = R"sql(
INSERT INTO lists (id, name, uuid) VALUES (10, 'l', 'L');
INSERT INTO tasks (id, list_id, title, uuid) VALUES (10, 10, 't', 'task');
INSERT INTO tasks (list_id, title, uuid, deleted_at) VALUES (10, '', 'deleted_task', '2024-01-01 00:00:00');
INSERT INTO sections (list_id, name, uuid) VALUES (10, 's', 'section');
INSERT INTO calendars (id, name, uuid) VALUES (10, 'c', 'C');
INSERT INTO events (calendar_id, title, start_at, end_at, uuid) VALUES (10, 'e', 'x', 'x', 'event');
INSERT INTO reading_lists (id, name, uuid) VALUES (10, 'r', 'R');
INSERT INTO saved_pages (reading_list_id, url, title, uuid) VALUES (10, 'u', 't', 'saved_page');
INSERT INTO projects (id, name, uuid) VALUES (10, 'p', 'P');
INSERT INTO project_items (id, project_id, uuid) VALUES (10, 10, 'project_item'), (11, 10, 'item2');
INSERT INTO project_links (pred_id, succ_id, uuid) VALUES (10, 11, 'project_link');
INSERT INTO note_pages (id, uuid) VALUES (10, 'N');
INSERT INTO note_tags (id, uuid) VALUES (10, 'T');
INSERT INTO note_blocks (page_id, uuid) VALUES (10, 'note_block');
INSERT INTO note_attachments (page_id, mime, data, uuid) VALUES (10, 'm', x'00', 'note_attachment');
INSERT INTO note_page_tags (page_id, tag_id, uuid) VALUES (10, 10, 'note_page_tag');
INSERT INTO note_db_tables (id, page_id, uuid) VALUES (10, 10, 'note_db_table');
INSERT INTO note_db_views (page_id, uuid) VALUES (10, 'note_db_view');
INSERT INTO note_db_fields (table_id, uuid) VALUES (10, 'note_db_field');
INSERT INTO note_db_rows (table_id, uuid) VALUES (10, 'note_db_row');
INSERT INTO email_accounts (id, provider, email_address, uuid) VALUES (10, 'p', 'a@b', 'A');
INSERT INTO email_folders (id, account_id, provider_folder_id, name, uuid) VALUES (10, 10, 'f', 'f', 'email_folder');
INSERT INTO email_messages (id, account_id, folder_id, provider_message_id, uuid)
  VALUES (10, 10, 10, 'm', 'email_message');
INSERT INTO email_drafts (account_id, uuid) VALUES (10, 'email_draft');
INSERT INTO email_attachments (message_id, provider_attachment_id, uuid) VALUES (10, 'a', 'email_attachment');
INSERT INTO entity_tags (entity_kind, entity_uuid, tag_id, uuid) VALUES ('task', 'task', 10, 'entity_tag');
)sql";

// GoogleTest builds a new fixture object for each TEST_F, so a test starts from the rows of
// kFixture and an empty log. Member order matters: conn refers to the connection inside db and
// engine wraps conn, so db must be declared first, which also makes it the last to be destroyed.
struct History : ::testing::Test {
  TempDb db;
  const sql::Connection& conn = db.conn();
  SqlConnAdapter engine{conn};

  void SetUp() override {
    auto r = conn.execute_batch(kFixture);
    // A fatal failure in SetUp makes GoogleTest skip the test body, so no test runs against a
    // half-filled database.
    ASSERT_TRUE(r) << r.error().display();
  }

  // Unwraps two layers: the outer result tells whether the lookup worked, the inner optional
  // whether a container was found. A failed lookup also comes back as nullopt, but EXPECT_TRUE has
  // marked the test as failed by then, so a case that expects nullopt cannot hide an error.
  std::optional<std::string> scope(std::string_view type, std::string_view uuid,
                                   std::optional<std::string_view> field = std::nullopt,
                                   std::optional<std::string_view> value = std::nullopt) {
    auto s = history_scope_uuid(engine, type, uuid, field, value);
    EXPECT_TRUE(s) << s.error().display();
    return s ? *s : std::nullopt;
  }
  // The condition is pasted into the SQL as it stands, so it must be a complete expression. The
  // default "1" is true for every row and counts the whole log.
  int rows(const std::string& where = "1") {
    return conn.query_row<int>("SELECT count(*) FROM history_log WHERE " + where).value();
  }
  // Callers vary the type, uuid and value; the operation, field, time and origin are fixed.
  // ASSERT_TRUE returns from this helper alone, so after a failure the calling test is marked
  // failed but goes on with its next statement.
  void record_local(std::string_view type, std::string_view uuid, std::optional<std::string_view> value = {}) {
    auto r = record_history(engine, HistoryRecord{type, uuid, "update", "f", value, "2024-01-01 00:00:00.000",
                                                  "local", std::nullopt, std::nullopt});
    ASSERT_TRUE(r) << r.error().display();
  }
};

}  // namespace

TEST_F(History, EveryEntityTypeScopesToItsContainer) {
  struct Case {
    const char* type;
    const char* uuid;
    std::optional<std::string> scope;
  };
  // Some children need more than one step. The email_attachment row points at message 10, which
  // points at account 10, giving A; the project_link row goes through item 10 to project 10,
  // giving P. The soft-deleted task still yields L, so the lookup must not filter on deleted_at.
  const Case cases[] = {
      // Containers scope to themselves, present or not.
      {"list", "L", "L"},
      {"note_page", "nowhere", "nowhere"},
      {"calendar", "C", "C"},
      {"reading_list", "R", "R"},
      {"project", "P", "P"},
      {"note_tag", "T", "T"},
      {"email_account", "A", "A"},
      // Children find their container through the current rows.
      {"task", "task", "L"},
      {"task", "deleted_task", "L"},
      {"section", "section", "L"},
      {"event", "event", "C"},
      {"saved_page", "saved_page", "R"},
      {"project_item", "project_item", "P"},
      {"project_link", "project_link", "P"},
      {"note_block", "note_block", "N"},
      {"note_attachment", "note_attachment", "N"},
      {"note_page_tag", "note_page_tag", "N"},
      {"note_db_table", "note_db_table", "N"},
      {"note_db_view", "note_db_view", "N"},
      {"note_db_field", "note_db_field", "N"},
      {"note_db_row", "note_db_row", "N"},
      {"email_folder", "email_folder", "A"},
      {"email_message", "email_message", "A"},
      {"email_draft", "email_draft", "A"},
      {"email_attachment", "email_attachment", "A"},
      // Entity tags and unknown types have no rows to look at.
      {"entity_tag", "entity_tag", std::nullopt},
      {"vault", "v", std::nullopt},
      {"Task", "task", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(scope(c.type, c.uuid), c.scope) << c.type << " " << c.uuid;
}

// Covers the fallback: when the entity has no row, the scope comes from the operation's field and
// value. If those give no usable uuid the result is nullopt, not an error, and this includes a
// value that is not valid JSON.
TEST_F(History, RowsNotHereScopeByWhatTheOperationNames) {
  struct Case {
    const char* type;
    const char* uuid;
    std::optional<std::string_view> field;
    std::optional<std::string_view> value;
    std::optional<std::string> scope;
  };
  // The bare string "L2" without a field gives no scope, while "C2" under calendar_uuid does, so a
  // plain string counts only when the field names a container. For a note_db_row, table_uuid is
  // not the answer itself: it leads to the table's row and on to page N, and an absent table gives
  // nullopt.
  const Case cases[] = {
      {"task", "absent", std::nullopt, R"({"list_uuid":"L2"})", "L2"},
      {"task", "absent", std::nullopt, R"({"title":"x"})", std::nullopt},
      {"task", "absent", std::nullopt, R"({"list_uuid":7})", std::nullopt},
      {"task", "absent", std::nullopt, "{unparsable", std::nullopt},
      {"task", "absent", std::nullopt, "\"L2\"", std::nullopt},
      // A move to another container names it as the value.
      {"event", "absent", "calendar_uuid", "\"C2\"", "C2"},
      {"event", "event", "calendar_uuid", "\"C2\"", "C"},  // a present row's container wins
      {"saved_page", "absent", "reading_list_uuid", "\"R2\"", "R2"},
      {"project_item", "absent", std::nullopt, R"({"project_uuid":"P2"})", "P2"},
      {"note_block", "absent", std::nullopt, R"({"page_uuid":"N2"})", "N2"},
      {"email_folder", "absent", std::nullopt, R"({"account_uuid":"A2"})", "A2"},
      {"email_draft", "absent", std::nullopt, R"({"account_uuid":"A2"})", "A2"},
      // These keys are not read for these types.
      {"email_message", "absent", std::nullopt, R"({"account_uuid":"A2"})", std::nullopt},
      {"project_link", "absent", std::nullopt, R"({"project_uuid":"P2"})", std::nullopt},
      // Note-database fields and rows scope through their table's page.
      {"note_db_row", "absent", std::nullopt, R"({"table_uuid":"note_db_table"})", "N"},
      {"note_db_field", "absent", std::nullopt, R"({"table_uuid":"note_db_table"})", "N"},
      {"note_db_row", "absent", std::nullopt, R"({"table_uuid":"absent"})", std::nullopt},
      // An entity tag scopes like the entity it tags.
      {"entity_tag", "new_tag", std::nullopt, R"({"entity_kind":"project_item","entity_uuid":"project_item"})",
       "P"},
      {"entity_tag", "new_tag", std::nullopt, R"({"entity_kind":"list","entity_uuid":"L"})", "L"},
      {"entity_tag", "new_tag", std::nullopt, R"({"entity_kind":"task","entity_uuid":"absent","list_uuid":"L"})",
       std::nullopt},
      {"entity_tag", "new_tag", std::nullopt, R"({"entity_uuid":"task"})", std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(scope(c.type, c.uuid, c.field, c.value), c.scope)
        << c.type << " " << c.uuid << " " << c.value.value_or("");
  }
}

TEST_F(History, RecordsWithScopeAndKeepsTheValueVerbatim) {
  record_local("task", "absent", "{unparsable");
  // The row is read back from the table rather than taken from the call's result, so the test sees
  // what was really stored.
  auto row = conn.query_one(
      "SELECT entity_type, operation, field, value, op_timestamp, origin, scope_uuid, recorded_at IS NOT NULL "
      "FROM history_log",
      {}, [](const sql::Row& r) {
        // scope_uuid is read as an optional because it is NULL here: the task has no row and its
        // value cannot be parsed. recorded_at is reduced to a flag in the query, since its value
        // is not fixed by the test.
        return std::tuple(r.get<std::string>(0), r.get<std::string>(1), r.get<std::string>(2),
                          r.get<std::string>(3), r.get<std::string>(4), r.get<std::string>(5),
                          r.get<std::optional<std::string>>(6), r.get<bool>(7));
      });
  ASSERT_TRUE(row);
  EXPECT_EQ(*row, std::tuple(std::string("task"), std::string("update"), std::string("f"),
                             std::string("{unparsable"), std::string("2024-01-01 00:00:00.000"),
                             std::string("local"), std::optional<std::string>(), true));
}

// Recording a vault entity reports success, which record_local asserts, yet stores nothing. The
// type is compared with case, so "Vault" counts as an ordinary unknown type and is stored.
TEST_F(History, VaultOperationsLeaveNoRowButOtherLettersDo) {
  record_local("vault", "v");
  record_local("vault_blob", "b");
  EXPECT_EQ(rows(), 0);
  record_local("Vault", "v");
  EXPECT_EQ(rows(), 1);
}

// The loop replays the same three recordings twice. Of six calls five rows remain: one for
// sequence number 5, two remote ones without a number and two local ones.
TEST_F(History, APulledOperationIsRecordedOnceBySequenceNumber) {
  for (int i = 0; i < 2; ++i) {
    ASSERT_TRUE(record_remote_history(conn, "task", "task", "update", "title", "\"x\"", "2024-01-01 00:00:00.000",
                                      "device-2", 5));
    // Without a sequence number there is nothing to recognise a repeat by, so identical remote
    // operations must both be kept.
    ASSERT_TRUE(record_remote_history(conn, "task", "task", "update", "title", "\"x\"", "2024-01-01 00:00:00.000",
                                      std::nullopt, std::nullopt));
    record_local("task", "task");
  }
  EXPECT_EQ(rows("server_seq = 5"), 1);
  // The scope L is not passed in; it is found through the task's row in the fixture, as for local
  // records.
  EXPECT_EQ(rows("server_seq = 5 AND origin = 'remote' AND device_id = 'device-2' AND scope_uuid = 'L'"), 1);
  EXPECT_EQ(rows("server_seq IS NULL AND origin = 'remote'"), 2);
  EXPECT_EQ(rows("origin = 'local'"), 2);
}

TEST_F(History, WriterFailuresReachTheCoreAsInvalidArgument) {
  // The trigger makes the insert fail on demand, and the text given to RAISE becomes SQLite's
  // error message. Being TEMP, it belongs to this connection and leaves the stored schema alone.
  ASSERT_TRUE(conn.execute_batch(
      "CREATE TEMP TRIGGER t BEFORE INSERT ON history_log BEGIN SELECT RAISE(ABORT, 'no room'); END"));
  auto r = record_remote_history(conn, "task", "task", "create", std::nullopt, "{}", "ts", std::nullopt, 1);
  // This has to stop the test on an unexpected success, because a successful result holds no error
  // to read.
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().display(), "invalid argument: no room");
}

// A row goes if its own entity_uuid or its scope_uuid is in the list. The list's row matches by
// the first, the three rows scoped to L by the second, and the event stays because its scope is C.
TEST_F(History, ScrubRemovesAnEntitysRowsAndEveryRowScopedToIt) {
  record_local("list", "L");             // the container itself
  record_local("task", "task");          // a member, scoped to L
  record_local("section", "section");    // another member
  record_local("event", "event");        // elsewhere
  record_local("task", "absent", R"({"list_uuid":"L"})");  // a former member, scoped to L only
  // Just the container's uuid is passed; the members are reached through the scope stored when
  // they were recorded.
  const std::vector<std::string> container = {"L"};
  ASSERT_TRUE(scrub_history(conn, container));
  EXPECT_EQ(rows(), 1);
  EXPECT_EQ(rows("entity_uuid = 'event'"), 1);
}

TEST_F(History, ScrubBindsAtMost400UuidsPerStatement) {
  std::vector<std::string> uuids;
  // 401 is one more than a batch holds, so the work splits into 400 uuids and a last batch of one.
  for (int i = 0; i < 401; ++i) uuids.push_back("u" + std::to_string(i));
  // The rows sit at the batch edges: u0 opens the first batch, u399 closes it and u400 is alone in
  // the second. "kept" is not in the list and must survive.
  for (const auto& u : {uuids.front(), uuids[399], uuids.back(), std::string("kept")}) record_local("task", u);

  int deletes = 0;
  // SQLite takes a plain C function pointer here, so the lambda cannot capture; the counter
  // travels through the context pointer instead.
  auto count_deletes = [](unsigned, void* ctx, void* stmt, void*) {
    // For a statement event the third argument is the prepared statement. The prefix test leaves
    // out other statements, such as the SELECT in rows(), but it depends on the exact opening
    // words of the scrub's SQL.
    if (std::string_view(sqlite3_sql(static_cast<sqlite3_stmt*>(stmt))).starts_with("DELETE FROM history_log")) {
      ++*static_cast<int*>(ctx);
    }
    return 0;
  };
  sqlite3_trace_v2(conn.handle(), SQLITE_TRACE_STMT, count_deletes, &deletes);
  ASSERT_TRUE(scrub_history(conn, uuids));
  EXPECT_EQ(deletes, 2);
  EXPECT_EQ(rows(), 1);
  // An empty list must succeed without running a DELETE, so the counter stays at 2.
  ASSERT_TRUE(scrub_history(conn, {}));
  EXPECT_EQ(deletes, 2);
  // The connection belongs to the fixture and outlives this body, so the callback is removed
  // before the local counter it points to goes away.
  sqlite3_trace_v2(conn.handle(), 0, nullptr, nullptr);
}

TEST(EntityTables, EveryEntityTypeHasItsTable) {
  TempDb db;
  const char* types[] = {"task", "list", "section", "event", "calendar", "saved_page", "reading_list",
                         "project", "project_item", "project_link", "note_page", "note_block", "note_tag",
                         "note_page_tag", "note_attachment", "entity_tag", "note_db_table", "note_db_field",
                         "note_db_row", "note_db_view", "email_account", "email_folder", "email_message",
                         "email_attachment", "email_draft", "vault", "vault_blob"};
  for (const char* type : types) {
    auto table = table_for_entity_type(type);
    ASSERT_TRUE(table) << type;
    // The rule is the type plus "s", irregular words included: "reading_list" gives
    // "reading_lists" and "vault_blob" gives "vault_blobs".
    EXPECT_EQ(*table, std::string(type) + "s");
    // Each has the columns the operation log stamps.
    EXPECT_TRUE(db.conn().execute("UPDATE " + std::string(*table) + " SET updated_at = ?1 WHERE uuid = ?2",
                                  {"x", "none"}))
        << *table;
  }
  // The match is exact: a table name, another letter case or an empty string finds nothing.
  for (const char* other : {"tasks", "Task", "", "vaults"}) EXPECT_EQ(table_for_entity_type(other), std::nullopt);
}
