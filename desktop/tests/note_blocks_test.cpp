/*
 * Runs the block commands, and the page commands they depend on, against the database behind
 * state(), then checks the answer, the stored rows and the count from logged(). SetUp adds one
 * page and keeps its uuid in page_. The tests put blocks on it through block() and read them back
 * with list_note_blocks, or with plain SQL once a block is deleted. Refused calls are checked by
 * their exact error text and by snapshots of counts taken beforehand. The last test needs no
 * database and checks only how a search hit is turned into JSON.
 */
#include "app_lib/commands/note_blocks.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "app_lib/commands/note_pages.h"
#include "support/notes_fixture.h"

namespace app_lib::commands {
namespace {

using testing::failure;
using testing::kMissingUuid;
using testing::kNoRows;
using testing::ok;

// The command passes SQLite's text on after a prefix. Tests compare the whole string, so a change
// of wording, table or column name shows up here.
const std::string kUnique = "sqlite: UNIQUE constraint failed: note_blocks.uuid";

// Block uuids that sort in the order of n.
std::string uuid_n(int n) {
  // A uuid has 36 characters, and the 37th byte holds the terminating NUL. Zero padding to eight
  // hex digits makes text order equal number order: 9 gives 00000009 and 10 gives 0000000a, which
  // sorts after it.
  char out[37];
  std::snprintf(out, sizeof out, "%08x-0000-4000-8000-000000000000", n);
  return out;
}

class NoteBlocksTest : public testing::NotesTest {
 protected:
  void SetUp() override {
    NotesTest::SetUp();
    page_ = ok(add_note_page(state(), std::nullopt, "Groceries", "page", std::nullopt));
  }
  // Adds one block and stops at a failure. It returns void because ASSERT_EQ requires that. An
  // empty page stands for page_, since a default argument cannot name a member of the object.
  void block(const std::string& uuid, std::int64_t position, const std::string& type = "paragraph",
             const std::string& content = "{}", const std::string& plain = "", std::string page = "") {
    ASSERT_EQ(ok(add_note_block(state(), uuid, page.empty() ? page_ : page, type, content, plain, position)),
              std::monostate{});
  }
  // Keeps the order of the list, so that one comparison checks both which blocks are there and how
  // they are sorted.
  std::vector<std::string> uuids(const std::vector<NoteBlockDto>& blocks) {
    std::vector<std::string> out;
    for (const auto& b : blocks) out.push_back(b.uuid);
    return out;
  }
  std::string page_;
};

TEST_F(NoteBlocksTest, AddStoresExactlyWhatWasSent) {
  const std::string uuid = uuid_n(1);
  // The spaces at both ends and the broken JSON would not survive trimming or parsing, so equality
  // below proves that the text is stored as sent.
  const std::string content = R"( {"type":"heading", not json at all )";
  ASSERT_EQ(ok(add_note_block(state(), uuid, page_, "heading", content, "  Milk\n", 777)), std::monostate{});
  auto blocks = ok(list_note_blocks(state(), page_));
  ASSERT_EQ(blocks.size(), 1u);
  const NoteBlockDto& b = blocks[0];
  EXPECT_EQ(b.uuid, uuid);
  EXPECT_EQ(b.page_uuid, page_);
  EXPECT_EQ(b.block_type, "heading");
  EXPECT_EQ(b.content, content);
  EXPECT_EQ(b.plain_text, "  Milk\n");
  EXPECT_EQ(b.position, 777);
  // Content travels as a JSON string, never as a nested value.
  EXPECT_EQ(to_json_text(b), "{\"uuid\":\"" + uuid + "\",\"pageUuid\":\"" + page_ +
                                 "\",\"blockType\":\"heading\",\"content\":\" {\\\"type\\\":\\\"heading\\\", not json "
                                 "at all \",\"plainText\":\"  Milk\\n\",\"position\":777,\"updatedAt\":\"" +
                                 b.updated_at + "\"}");
}

TEST_F(NoteBlocksTest, ATakenUuidPassesTheUniqueTextOnAndChangesNothing) {
  const std::string live = uuid_n(1), deleted = uuid_n(2);
  block(live, 1000, "paragraph", R"({"v":1})", "one");
  block(deleted, 2000);
  ASSERT_TRUE(delete_note_block(state(), deleted));
  // The second page is added before the snapshots are taken, so its own log entry does not count
  // as a change.
  const std::string other_page = ok(add_note_page(state(), std::nullopt, "other", "page", std::nullopt));
  const auto before = ok(list_note_blocks(state(), page_));
  // The row count has no filter on deleted_at, so it includes the deleted block that the list
  // leaves out.
  const std::int64_t rows = count("SELECT COUNT(*) FROM note_blocks"), log = logged();
  struct Case {
    const char* name;
    std::string uuid;
    std::string page;
  };
  // A deleted block keeps its row and therefore its uuid, so reusing that uuid fails just like
  // reusing a live one.
  const Case cases[] = {{"live block, same page", live, page_},
                        {"live block, another page", live, other_page},
                        {"deleted block", deleted, page_}};
  for (const Case& c : cases) {
    // Type, content, text and position all differ from the stored block, so an overwrite in place
    // of a refusal would show in the list compared afterwards.
    EXPECT_EQ(failure(add_note_block(state(), c.uuid, c.page, "heading", R"({"v":2})", "two", 5)), kUnique)
        << c.name;
  }
  EXPECT_EQ(ok(list_note_blocks(state(), page_)), before);
  EXPECT_EQ(count("SELECT COUNT(*) FROM note_blocks"), rows);
  EXPECT_EQ(logged(), log);
  // The uuid is unused here, which leaves the missing page as the only reason to fail.
  EXPECT_EQ(failure(add_note_block(state(), uuid_n(3), std::string(kMissingUuid), "p", "{}", "", 1)), kNoRows);
  EXPECT_EQ(count("SELECT COUNT(*) FROM note_blocks"), rows);
}

TEST_F(NoteBlocksTest, ABatchAddsEveryBlockOrNone) {
  // Builds one JSON object by joining strings without escaping, so plain must not hold quotes or
  // backslashes. The content value is itself a JSON string, hence its escaped inner quotes.
  const auto row = [](const std::string& uuid, std::int64_t position, const std::string& plain = "") {
    return R"({"uuid":")" + uuid + R"(","blockType":"paragraph","content":"{\"v\":1}","plainText":")" + plain +
           R"(","position":)" + std::to_string(position) + "}";
  };
  // A block already on the page at 500 must stay ahead of the batch at 1000 and 2000.
  block(uuid_n(9), 500);
  const std::int64_t log = logged();
  ASSERT_EQ(ok(add_note_blocks(state(), page_, "[" + row(uuid_n(1), 1000, "one") + "," + row(uuid_n(2), 2000) + "]")),
            std::monostate{});
  auto blocks = ok(list_note_blocks(state(), page_));
  EXPECT_EQ(uuids(blocks), (std::vector<std::string>{uuid_n(9), uuid_n(1), uuid_n(2)}));
  // The content has lost exactly one level of escaping: the string value was decoded, but the
  // object inside it was not.
  EXPECT_EQ(blocks[1].content, R"({"v":1})");
  EXPECT_EQ(blocks[1].plain_text, "one");
  EXPECT_EQ(logged(), log + 2);  // one create per block, as one by one

  // Taken once, after the good batch, and not refreshed between cases, so a leftover from one
  // failure would also show in the cases after it.
  const std::int64_t rows = count("SELECT COUNT(*) FROM note_blocks"), before = logged();
  struct Case {
    const char* name;
    std::string page;
    std::string blocks;
    std::string failure;
  };
  // In the first case uuid_n(3) is acceptable and comes before the taken uuid_n(1), so an
  // unchanged row count proves that the whole batch is undone. In the third, column 57 is the
  // closing brace of the block, where the parser learns that position is absent.
  const Case cases[] = {
      {"a taken uuid after a good block", page_, "[" + row(uuid_n(3), 3000) + "," + row(uuid_n(1), 4000) + "]",
       std::string(kUnique)},
      {"no such page", std::string(kMissingUuid), "[" + row(uuid_n(4), 1) + "]", std::string(kNoRows)},
      {"a block without its position", page_, R"([{"uuid":"x","blockType":"p","content":"","plainText":""}])",
       "invalid argument: blocks: missing field `position` at line 1 column 57"},
      {"not a list", page_, "{}", "invalid argument: blocks: invalid type: map, expected a sequence at line 1 column 0"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(failure(add_note_blocks(state(), c.page, c.blocks)), c.failure) << c.name;
    EXPECT_EQ(count("SELECT COUNT(*) FROM note_blocks"), rows) << c.name;
    EXPECT_EQ(logged(), before) << c.name;
  }
  // An empty list is valid input and succeeds, unlike the empty object refused above.
  EXPECT_TRUE(ok(add_note_blocks(state(), page_, "[]")) == std::monostate{});
}

TEST_F(NoteBlocksTest, ListOrdersByPositionThenUuidAndLeavesDeletedOut) {
  EXPECT_TRUE(ok(list_note_blocks(state(), page_)).empty());
  // Blocks go in out of order. Position 5 must come first, then the three at 10 sorted by uuid as
  // 1, 2, 3. The deleted block at position 1 would lead the list if it were not filtered out.
  block(uuid_n(3), 10);
  block(uuid_n(1), 10);
  block(uuid_n(4), 5);
  block(uuid_n(2), 10);
  block(uuid_n(5), 1);
  ASSERT_TRUE(delete_note_block(state(), uuid_n(5)));
  EXPECT_EQ(uuids(ok(list_note_blocks(state(), page_))),
            (std::vector<std::string>{uuid_n(4), uuid_n(1), uuid_n(2), uuid_n(3)}));
  // A page without blocks answers an empty list, while an unknown page is an error.
  EXPECT_EQ(failure(list_note_blocks(state(), std::string(kMissingUuid))), kNoRows);
}

TEST_F(NoteBlocksTest, UpdateTakesContentPlainTextTypeAndPositionInThatOrder) {
  const std::string b = uuid_n(1);
  block(b, 1000);
  // The order differs from add_note_block, which takes the type before content and plain text. All
  // three are strings, so the compiler accepts a mix-up; the distinct values reveal it.
  ASSERT_EQ(ok(update_note_block(state(), b, "CONTENT", "PLAIN", "TYPE", 3)), std::monostate{});
  auto blocks = ok(list_note_blocks(state(), page_));
  ASSERT_EQ(blocks.size(), 1u);
  EXPECT_EQ(blocks[0].content, "CONTENT");
  EXPECT_EQ(blocks[0].plain_text, "PLAIN");
  EXPECT_EQ(blocks[0].block_type, "TYPE");
  EXPECT_EQ(blocks[0].position, 3);

  // A deleted block is still found, changed, and stays deleted.
  ASSERT_TRUE(delete_note_block(state(), b));
  ASSERT_EQ(ok(delete_note_block(state(), b)), std::monostate{});
  ASSERT_TRUE(update_note_block(state(), b, "later", "later text", "paragraph", 9));
  // Read with SQL because list_note_blocks no longer returns the deleted block.
  EXPECT_EQ(text("SELECT content FROM note_blocks WHERE uuid = ?1", {b}), "later");
  EXPECT_EQ(count("SELECT COUNT(*) FROM note_blocks WHERE uuid = ?1 AND deleted_at IS NOT NULL", {b}), 1);
  EXPECT_TRUE(ok(list_note_blocks(state(), page_)).empty());
  EXPECT_EQ(failure(update_note_block(state(), std::string(kMissingUuid), "c", "p", "t", 1)), kNoRows);
  EXPECT_EQ(failure(delete_note_block(state(), std::string(kMissingUuid))), kNoRows);
}

TEST_F(NoteBlocksTest, TodoBlocksAreChecklistItemsOfLivePages) {
  const std::string gone = ok(add_note_page(state(), std::nullopt, "Gone", "page", std::nullopt));
  block(uuid_n(1), 2000, "checkListItem", R"({"props":{"checked":false}})", "milk");
  // This block qualifies through the checkListItem nested in its content, although its own type is
  // bulletListItem.
  block(uuid_n(2), 1000, "bulletListItem",
        R"({"children":[{"type":"checkListItem","content":[]}]})", "nested");
  block(uuid_n(3), 500, "paragraph", R"({"content":"plain"})", "plain");
  // Position 1 would put this item first if the deleted page were not excluded.
  block(uuid_n(4), 1, "checkListItem", "{}", "", gone);
  ASSERT_TRUE(delete_note_page(state(), gone));
  auto todos = ok(list_note_todo_blocks(state()));
  ASSERT_EQ(todos.size(), 2u);
  // The nested item comes first because its position 1000 is below 2000, and it carries the title
  // of its page.
  EXPECT_EQ(todos[0], (NoteTodoBlockDto{uuid_n(2), page_, "Groceries", "bulletListItem",
                                        R"({"children":[{"type":"checkListItem","content":[]}]})", 1000}));
  EXPECT_EQ(todos[1].block_uuid, uuid_n(1));
  EXPECT_EQ(todos[1].block_type, "checkListItem");
}

TEST_F(NoteBlocksTest, SearchIsCappedAndFindsTitles) {
  // An empty or blank query answers no hits and no error.
  EXPECT_TRUE(ok(search_notes(state(), "")).empty());
  EXPECT_TRUE(ok(search_notes(state(), " \t\n ")).empty());
  // 45 matching blocks exceed the cap of 40. Their uuids start at 100, so uuid_n(1) is still free
  // further down.
  for (int i = 0; i < 45; ++i) block(uuid_n(100 + i), i, "paragraph", "{}", "walrus number " + std::to_string(i));
  EXPECT_EQ(ok(search_notes(state(), "walrus")).size(), 40u);

  const std::string titled = ok(add_note_page(state(), std::nullopt, "Zeppelin plans", "page", std::nullopt));
  // The lower-case query finds the capitalised title, and a hit on a title has no block uuid.
  auto hits = ok(search_notes(state(), "zeppelin"));
  ASSERT_EQ(hits.size(), 1u);
  EXPECT_EQ(hits[0].page_uuid, titled);
  EXPECT_EQ(hits[0].page_title, "Zeppelin plans");
  EXPECT_EQ(hits[0].block_uuid, std::nullopt);

  block(uuid_n(1), 1, "paragraph", "{}", "kayak trip");
  hits = ok(search_notes(state(), "kayak"));
  ASSERT_EQ(hits.size(), 1u);
  EXPECT_EQ(hits[0].block_uuid, uuid_n(1));
  EXPECT_EQ(hits[0].page_uuid, page_);
  EXPECT_EQ(hits[0].page_title, "Groceries");
}

TEST(NoteSearchHitJson, ARankThatIsNotFiniteIsNull) {
  // JSON has no notation for NaN, so the rank must be written as null to keep the text valid. The
  // second check shows that a finite rank stays a number.
  NoteSearchHitDto hit{"p", "t", std::nullopt, "s", std::nan("")};
  EXPECT_EQ(to_json_text(hit), R"({"pageUuid":"p","pageTitle":"t","blockUuid":null,"snippet":"s","rank":null})");
  hit.rank = -1.5;
  hit.block_uuid = "b";
  EXPECT_EQ(to_json_text(hit), R"({"pageUuid":"p","pageTitle":"t","blockUuid":"b","snippet":"s","rank":-1.5})");
}

}  // namespace
}  // namespace app_lib::commands
