/*
 * Inserts rows straight into history_log on a test database and checks what the history readers
 * return for them. Writing by SQL lets a test choose the entity type, uuid and container itself,
 * while the ids follow insertion order and serve both as expected values and as the paging cursor.
 * feed reads the whole log, for_entity one entity with the rows scoped to it. Labels are looked up
 * when the log is read, so the last test edits the labelled tables and reads the same log rows
 * again.
 */
#include <gtest/gtest.h>

#include "calyra_core/models/history.h"
#include "calyra_core/uuid.h"
#include "support/db_test.h"

using namespace calyra_core;
using namespace calyra_core::models;

namespace {

class HistoryTest : public calyra_core::testing::DbTest {
 protected:
  // The rows share one op_timestamp, so newest first can show only through the id. A missing scope
  // is bound as NULL.
  void record(const std::string& type, const std::string& uuid, const std::optional<std::string>& scope) {
    ASSERT_TRUE(conn().execute(
        "INSERT INTO history_log (entity_type, entity_uuid, operation, op_timestamp, origin, scope_uuid)"
        " VALUES (?1, ?2, 'update', '2026-01-01 00:00:00.000', 'local', ?3)",
        {type, uuid, scope}));
  }
  std::vector<std::int64_t> ids(const CoreResult<std::vector<history::HistoryEntry>>& r) {
    EXPECT_TRUE(r) << r.error().display();
    std::vector<std::int64_t> out;
    for (const auto& e : *r) out.push_back(e.id);
    return out;
  }
};

}  // namespace

TEST_F(HistoryTest, FeedPagesWithoutGapsOrOverlaps) {
  for (int i = 0; i < 25; ++i) record("task", new_uuid(), std::nullopt);
  std::vector<std::int64_t> seen;
  std::optional<std::int64_t> before;
  // With 25 rows and a limit of 10 the pages hold ids 25 to 16, 15 to 6 and 5 to 1, and the fourth
  // is empty. The cursor must be exclusive: otherwise the page before id 1 would return 1 again
  // and the loop would not end.
  for (;;) {
    auto page = ids(history::feed(conn(), before, 10, {}));
    if (page.empty()) break;
    seen.insert(seen.end(), page.begin(), page.end());
    before = page.back();
  }
  ASSERT_EQ(seen.size(), 25u);
  for (std::size_t i = 0; i < seen.size(); ++i) EXPECT_EQ(seen[i], 25 - static_cast<std::int64_t>(i));

  // The limit is clamped to 1 at the bottom and to 500 at the top; the log holds 525 rows by the
  // last check.
  EXPECT_EQ(ids(history::feed(conn(), std::nullopt, 0, {})).size(), 1u);
  EXPECT_EQ(ids(history::feed(conn(), std::nullopt, -5, {})).size(), 1u);
  for (int i = 0; i < 500; ++i) record("task", "x", std::nullopt);
  EXPECT_EQ(ids(history::feed(conn(), std::nullopt, 10000, {})).size(), 500u);
}

TEST_F(HistoryTest, TypeFilterIsReducedBeforeMatching) {
  record("task", "t", std::nullopt);
  record("note_page", "p", std::nullopt);
  record("event", "e", std::nullopt);
  // Capitals, the hyphen and the space are dropped, not converted, so N and P vanish from the
  // result. The underscore survives, as the note_page match below shows.
  EXPECT_EQ(history::reduce_type_filter("Note-Page x"), "oteagex");
  auto only = [&](std::vector<std::string> types) {
    std::vector<std::string> out;
    auto rows = history::feed(conn(), std::nullopt, 50, types);
    EXPECT_TRUE(rows) << rows.error().display();
    for (const auto& e : *rows) out.push_back(e.entity_type);
    return out;
  };
  EXPECT_EQ(only({"note_ page", "event"}), (std::vector<std::string>{"event", "note_page"}));
  // This reduces to taskhistory_log, which is not empty and so still filters, but equals no stored
  // type.
  EXPECT_EQ(only({"task'); DROP TABLE history_log; --"}), std::vector<std::string>{});
  EXPECT_EQ(only({"---", "  ", ""}).size(), 3u);  // nothing left: every type
  EXPECT_EQ(only({}).size(), 3u);
  // Tests that the query succeeds, not the count: it would fail if the table were gone.
  EXPECT_TRUE(conn().query_row<int>("SELECT count(*) FROM history_log"));
}

TEST_F(HistoryTest, EntityHistoryCoversContainerAndLabels) {
  const std::string list_uuid = new_uuid(), task_uuid = new_uuid(), other = new_uuid();
  ASSERT_TRUE(conn().execute("INSERT INTO lists (name, uuid) VALUES ('Groceries', ?1)", {list_uuid}));
  const auto list_id = conn().last_insert_rowid();
  ASSERT_TRUE(conn().execute("INSERT INTO tasks (list_id, title, uuid) VALUES (?1, 'Milk', ?2)", {list_id, task_uuid}));
  const std::string page_uuid = new_uuid(), block_uuid = new_uuid();
  ASSERT_TRUE(conn().execute("INSERT INTO note_pages (uuid, title) VALUES (?1, 'Diary')", {page_uuid}));
  // The arguments are evaluated before execute runs, so last_insert_rowid is still the id of the
  // page.
  ASSERT_TRUE(conn().execute("INSERT INTO note_blocks (uuid, page_id) VALUES (?1, ?2)",
                             {block_uuid, conn().last_insert_rowid()}));

  record("list", list_uuid, list_uuid);
  record("task", task_uuid, list_uuid);
  record("task", other, new_uuid());
  record("note_block", block_uuid, page_uuid);
  record("project_link", new_uuid(), std::nullopt);

  auto rows = history::for_entity(conn(), list_uuid, std::nullopt, 50);
  ASSERT_TRUE(rows);
  ASSERT_EQ(rows->size(), 2u);
  EXPECT_EQ((*rows)[0].entity_uuid, task_uuid);  // newest first
  EXPECT_EQ((*rows)[0].entity_label, "Milk");
  EXPECT_EQ((*rows)[0].scope_label, "Groceries");
  EXPECT_EQ((*rows)[1].entity_label, "Groceries");

  // Newest first, so indexes 0 to 2 are the last three records above, in reverse.
  auto feed = history::feed(conn(), std::nullopt, 50, {});
  ASSERT_TRUE(feed);
  EXPECT_EQ((*feed)[0].entity_label, std::nullopt);  // project links have no label
  EXPECT_EQ((*feed)[1].entity_label, "Diary");       // a block borrows its page's title
  EXPECT_EQ((*feed)[2].scope_label, std::nullopt);   // unknown container

  // A deleted, blanked entity has a NULL label but its rows stay.
  ASSERT_TRUE(conn().execute("UPDATE tasks SET title = '', deleted_at = datetime('now') WHERE uuid = ?1", {task_uuid}));
  // The list is only blanked, not deleted: an empty name alone is enough to turn its label into
  // NULL.
  ASSERT_TRUE(conn().execute("UPDATE lists SET name = '' WHERE uuid = ?1", {list_uuid}));
  rows = history::for_entity(conn(), list_uuid, std::nullopt, 50);
  ASSERT_EQ(rows->size(), 2u);
  EXPECT_EQ((*rows)[0].entity_label, std::nullopt);
  EXPECT_EQ((*rows)[0].scope_label, std::nullopt);

  auto paged = history::for_entity(conn(), list_uuid, (*rows)[0].id, 50);
  ASSERT_EQ(paged->size(), 1u);
  EXPECT_EQ(paged->front().entity_type, "list");
}
