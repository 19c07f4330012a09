/*
 * Checks the blocks of a note page: adding one or a whole batch, listing, updating, deleting and
 * finding checklist items. The caller supplies the uuid, and content is kept as the text it was
 * sent, JSON or not. A batch is all or nothing, and the full-text index must follow the table in
 * both outcomes. Deletes only mark a block, so it still holds its uuid and can still be read and
 * updated by id, while the page list and the checklist query leave it out.
 */
#include "calyra_core/models/note_block.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "calyra_core/models/note_page.h"
#include "notes_fixture.h"
#include "support/temp_db.h"

using calyra_core::testing::kOpTime;

using namespace calyra_core;
using namespace calyra_core::models;
using calyra_core::testing::must;

namespace {

class NoteBlockTest : public calyra_core::testing::NotesTest {
 protected:
  // Leaves the plain text empty, so these blocks add no words to the search index. The default
  // position is shared, so tests that care about order pass their own.
  std::int64_t block(std::string_view uuid, std::int64_t page_id, std::string_view type = "paragraph",
                     std::string_view content = "{}", std::int64_t position = 1) {
    return must(note_block::add(conn(), uuid, page_id, type, content, "", position));
  }
};

TEST_F(NoteBlockTest, AddStoresEverythingAsSent) {
  auto p = page();
  // The uneven spacing would be lost if the JSON were parsed and written again.
  const std::string content = R"({"type": "heading", "props":{"level":2},"content":[],"children":[]})";
  auto id = must(note_block::add(conn(), "b-1", p, "heading", content, "Title text", -3));
  auto b = must(note_block::get(conn(), id));
  EXPECT_EQ(b.uuid, "b-1");
  EXPECT_EQ(b.page_id, p);
  EXPECT_EQ(b.block_type, "heading");
  EXPECT_EQ(b.content, content);
  EXPECT_EQ(b.plain_text, "Title text");
  EXPECT_EQ(b.position, -3);
  EXPECT_EQ(b.deleted_at, std::nullopt);
  EXPECT_EQ(must(note_block::get_by_uuid(conn(), "b-1")), b);
  EXPECT_EQ(note_block::get(conn(), 999).error().display(), "sqlite: Query returned no rows");
  EXPECT_EQ(note_block::get_by_uuid(conn(), "x").error().display(), "sqlite: Query returned no rows");
  EXPECT_EQ(note_block::add(conn(), "b-2", 999, "paragraph", "{}", "", 1).error().display(),
            "sqlite: FOREIGN KEY constraint failed");
}

TEST_F(NoteBlockTest, TakenUuidFailsWithTheTextTheInterfaceRekeysOn) {
  auto p = page();
  auto live = block("live", p);
  auto gone = block("gone", p);
  must(note_block::delete_block(conn(), gone, kOpTime));
  // A deleted block keeps its row and therefore its uuid, so both uuids fail in the same way.
  for (auto taken : {"live", "gone"}) {
    auto r = note_block::add(conn(), taken, p, "paragraph", "{}", "", 5);
    ASSERT_FALSE(r) << taken;
    EXPECT_EQ(r.error().kind(), CoreError::Kind::Sqlite);
    EXPECT_EQ(r.error().display(), "sqlite: UNIQUE constraint failed: note_blocks.uuid");
  }
  // Neither failed add left a row or altered the block that holds the uuid.
  EXPECT_EQ(count("SELECT count(*) FROM note_blocks"), 2);
  EXPECT_EQ(must(note_block::get(conn(), live)).position, 1);
}

// Batch sizes around the statements' row counts (powers of two up to 256).
TEST_F(NoteBlockTest, AddAllStoresEveryBlockInOrderAndIndexesIt) {
  for (const std::size_t size : {0u, 1u, 255u, 256u, 257u, 600u}) {
    SCOPED_TRACE(size);
    const auto p = page();
    std::vector<std::string> uuids, contents, plains;
    for (std::size_t i = 0; i < size; ++i) {
      // The size is part of the uuid because blocks of the earlier rounds stay in the table, where
      // uuids must be unique.
      uuids.push_back("b-" + std::to_string(size) + "-" + std::to_string(i));
      contents.push_back(R"({"n":)" + std::to_string(i) + "}");
      // Blocks with an odd index carry an extra word to search for: size / 2 of them, so 127 for
      // 255 blocks and 128 for 257.
      plains.push_back("word" + std::to_string(i) + (i % 2 ? " odd" : ""));
    }
    std::vector<note_block::NewBlock> blocks;
    for (std::size_t i = 0; i < size; ++i) {
      // Positions run from -10 * size up to -10, so each block has its own and a value bound to
      // the wrong row would show.
      blocks.push_back({uuids[i], i % 3 ? "paragraph" : "heading", contents[i], plains[i],
                        static_cast<std::int64_t>(size - i) * -10});
    }
    // COALESCE gives 0 while the table is empty, where MAX alone would be NULL.
    const std::int64_t before = count("SELECT COALESCE(MAX(id), 0) FROM note_blocks");
    must(note_block::add_all(conn(), p, blocks));
    const auto rows = must(conn().query_map("SELECT id FROM note_blocks WHERE page_id = ?1 ORDER BY id", {p},
                                            [](const sql::Row& r) { return r.get<std::int64_t>(0); }));
    // An empty batch succeeds and stores nothing.
    ASSERT_EQ(rows.size(), size);
    for (std::size_t i = 0; i < size; ++i) {
      // the given order is the order of the ids
      EXPECT_EQ(rows[i], before + static_cast<std::int64_t>(i) + 1);
      const auto b = must(note_block::get(conn(), rows[i]));
      EXPECT_EQ(b.uuid, uuids[i]);
      EXPECT_EQ(b.page_id, p);
      EXPECT_EQ(b.block_type, blocks[i].block_type);
      EXPECT_EQ(b.content, contents[i]);
      EXPECT_EQ(b.plain_text, plains[i]);
      EXPECT_EQ(b.position, blocks[i].position);
    }
    // The rowid condition skips the blocks of earlier rounds, which contain the same word.
    EXPECT_EQ(count("SELECT count(*) FROM note_block_fts WHERE note_block_fts MATCH 'odd' AND rowid > " +
                    std::to_string(before)),
              static_cast<std::int64_t>(size / 2));
  }
  // Makes FTS5 check its own index; the statement fails if it finds the index damaged.
  EXPECT_TRUE(conn().execute("INSERT INTO note_block_fts(note_block_fts) VALUES ('integrity-check')"));
}

TEST_F(NoteBlockTest, AddAllAddsNoneWhenOneFails) {
  const auto p = page();
  // Holds the uuid for the first case. Its plain text is empty, so the search for text below must
  // find nothing at all.
  block("taken", p);
  struct Case {
    const char* name;
    std::size_t size;
    std::size_t at;  // the block that fails
    const char* uuid;
    std::int64_t page;
    const char* error;
  };
  // A batch of 300 is larger than the largest statement, so when index 299 fails, earlier
  // statements have already inserted their blocks and these must be undone. In the second case
  // index 200 repeats the uuid of index 7 from the same batch.
  const Case cases[] = {
      {"a taken uuid in the last statement", 300, 299, "taken", p,
       "sqlite: UNIQUE constraint failed: note_blocks.uuid"},
      {"a uuid twice in the batch", 300, 200, "b-7", p, "sqlite: UNIQUE constraint failed: note_blocks.uuid"},
      {"a page of no row", 3, 0, "b-0", 999, "sqlite: FOREIGN KEY constraint failed"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> uuids;
    for (std::size_t i = 0; i < c.size; ++i) uuids.push_back(i == c.at ? c.uuid : "b-" + std::to_string(i));
    std::vector<note_block::NewBlock> blocks;
    for (const std::string& uuid : uuids) blocks.push_back({uuid, "paragraph", "{}", "text", 1});
    auto r = note_block::add_all(conn(), c.page, blocks);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().display(), c.error);
    // Only the block called taken is left, and the index must have been rolled back along with the
    // table.
    EXPECT_EQ(count("SELECT count(*) FROM note_blocks"), 1);
    EXPECT_EQ(count("SELECT count(*) FROM note_block_fts WHERE note_block_fts MATCH 'text'"), 0);
  }
}

TEST_F(NoteBlockTest, ListUpdateAndDelete) {
  auto p = page();
  auto other = page();
  // b2 is added before b1, so an order by id would differ from the expected order by uuid.
  auto b2 = block("b2", p, "paragraph", "{}", 10);
  auto b1 = block("b1", p, "paragraph", "{}", 10);
  auto b0 = block("b0", p, "paragraph", "{}", 20);
  block("elsewhere", other);

  auto list = must(note_block::list_for_page(conn(), p));
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(list[0].id, b1);  // equal positions: by uuid
  EXPECT_EQ(list[1].id, b2);
  EXPECT_EQ(list[2].id, b0);

  must(note_block::delete_block(conn(), b1, kOpTime));
  auto deleted = must(note_block::get(conn(), b1));
  ASSERT_TRUE(deleted.deleted_at.has_value());
  EXPECT_EQ(deleted.content, "{}");
  // Replaces the mark with an old time, so a second delete that stamped again would be noticed.
  must(conn().execute("UPDATE note_blocks SET deleted_at = '2000-01-01 00:00:00' WHERE id = ?1", {b1}));
  must(note_block::delete_block(conn(), b1, kOpTime));  // already deleted: kept
  EXPECT_EQ(must(note_block::get(conn(), b1)).deleted_at, "2000-01-01 00:00:00");

  // An update reaches a deleted block too and leaves it deleted.
  must(note_block::update(conn(), b1, "{\"new\":1}", "new text", "bulletListItem", 7, kOpTime));
  auto updated = must(note_block::get(conn(), b1));
  EXPECT_EQ(updated.content, "{\"new\":1}");
  EXPECT_EQ(updated.plain_text, "new text");
  EXPECT_EQ(updated.block_type, "bulletListItem");
  EXPECT_EQ(updated.position, 7);
  EXPECT_EQ(updated.deleted_at, "2000-01-01 00:00:00");
  // Only b2 and b0 are left: the update did not bring b1 back into the list.
  EXPECT_EQ(must(note_block::list_for_page(conn(), p)).size(), 2u);

  // An id of no row is no error for an update or a delete.
  must(note_block::update(conn(), 999, "{}", "", "paragraph", 0, kOpTime));
  must(note_block::delete_block(conn(), 999, kOpTime));
}

TEST_F(NoteBlockTest, ChecklistQuery) {
  // The page with the greater uuid is created first and has the earlier title, so the result tells
  // an order by page uuid from one by id or title.
  auto later = page(std::nullopt, "A title", "bbbbbbbb-0000-4000-8000-000000000000");
  auto first = page(std::nullopt, "Z title", "aaaaaaaa-0000-4000-8000-000000000000");
  auto dead_page = page();

  // The block type alone is enough here; the content need not be JSON.
  block("typed", later, "checkListItem", "not json at all", 5);
  // Found through its content, where a child is a checklist item although the block itself is not.
  block("nested", later, "bulletListItem",
        R"({"type":"bulletListItem","children":[{"type":"checkListItem","props":{"checked":false}}]})", 1);
  // The search in the content ignores case.
  block("upper", first, "paragraph", R"({"TYPE":"CHECKLISTITEM"})", 9);
  // The content is matched as text, not parsed: the space after the colon keeps this block out.
  block("spaced", first, "paragraph", R"({"type": "checkListItem"})", 2);
  block("plain", first, "paragraph", R"({"type":"paragraph"})", 3);
  // The block type, unlike the content, is compared with its case.
  block("other-case-type", first, "checklistitem", "{}", 4);
  must(note_block::delete_block(conn(), block("deleted", first, "checkListItem", "{}", 1), kOpTime));
  block("on-dead-page", dead_page, "checkListItem", "{}", 1);
  // Deleting the page is enough to keep its block out of the result.
  must(note_page::delete_subtree(conn(), dead_page, kOpTime));

  auto todos = must(note_block::list_todo_blocks(conn()));
  std::vector<std::string> uuids;
  for (const auto& t : todos) uuids.push_back(t.block_uuid);
  // Pages go by uuid and blocks by position within a page: first has only upper, then later gives
  // nested at 1 and typed at 5.
  EXPECT_EQ(uuids, (std::vector<std::string>{"upper", "nested", "typed"}));
  ASSERT_EQ(todos.size(), 3u);
  EXPECT_EQ(todos[2], (note_block::NoteTodoBlock{"typed", "bbbbbbbb-0000-4000-8000-000000000000", "A title",
                                                 "checkListItem", "not json at all", 5}));
}

}  // namespace
