#include "calyra_core/models/note_block.h"

#include <gtest/gtest.h>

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
  std::int64_t block(std::string_view uuid, std::int64_t page_id, std::string_view type = "paragraph",
                     std::string_view content = "{}", std::int64_t position = 1) {
    return must(note_block::add(conn(), uuid, page_id, type, content, "", position));
  }
};

TEST_F(NoteBlockTest, AddStoresEverythingAsSent) {
  auto p = page();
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
  for (auto taken : {"live", "gone"}) {
    auto r = note_block::add(conn(), taken, p, "paragraph", "{}", "", 5);
    ASSERT_FALSE(r) << taken;
    EXPECT_EQ(r.error().kind(), CoreError::Kind::Sqlite);
    EXPECT_EQ(r.error().display(), "sqlite: UNIQUE constraint failed: note_blocks.uuid");
  }
  EXPECT_EQ(count("SELECT count(*) FROM note_blocks"), 2);
  EXPECT_EQ(must(note_block::get(conn(), live)).position, 1);
}

TEST_F(NoteBlockTest, ListUpdateAndDelete) {
  auto p = page();
  auto other = page();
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
  EXPECT_EQ(must(note_block::list_for_page(conn(), p)).size(), 2u);

  must(note_block::update(conn(), 999, "{}", "", "paragraph", 0, kOpTime));
  must(note_block::delete_block(conn(), 999, kOpTime));
}

TEST_F(NoteBlockTest, ChecklistQuery) {
  auto later = page(std::nullopt, "A title", "bbbbbbbb-0000-4000-8000-000000000000");
  auto first = page(std::nullopt, "Z title", "aaaaaaaa-0000-4000-8000-000000000000");
  auto dead_page = page();

  block("typed", later, "checkListItem", "not json at all", 5);
  block("nested", later, "bulletListItem",
        R"({"type":"bulletListItem","children":[{"type":"checkListItem","props":{"checked":false}}]})", 1);
  block("upper", first, "paragraph", R"({"TYPE":"CHECKLISTITEM"})", 9);
  block("spaced", first, "paragraph", R"({"type": "checkListItem"})", 2);
  block("plain", first, "paragraph", R"({"type":"paragraph"})", 3);
  block("other-case-type", first, "checklistitem", "{}", 4);
  must(note_block::delete_block(conn(), block("deleted", first, "checkListItem", "{}", 1), kOpTime));
  block("on-dead-page", dead_page, "checkListItem", "{}", 1);
  must(note_page::delete_subtree(conn(), dead_page, kOpTime));

  auto todos = must(note_block::list_todo_blocks(conn()));
  std::vector<std::string> uuids;
  for (const auto& t : todos) uuids.push_back(t.block_uuid);
  EXPECT_EQ(uuids, (std::vector<std::string>{"upper", "nested", "typed"}));
  ASSERT_EQ(todos.size(), 3u);
  EXPECT_EQ(todos[2], (note_block::NoteTodoBlock{"typed", "bbbbbbbb-0000-4000-8000-000000000000", "A title",
                                                 "checkListItem", "not json at all", 5}));
}

}  // namespace
