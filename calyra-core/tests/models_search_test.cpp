/*
 * Checks the query parser, both text searches with their LIKE fallback, and the storage accounting
 * against small hand-made data. The FtsQuery cases need no database and compare the exact match
 * expression. The SearchTest cases insert rows through helpers that return the new row id, use
 * those ids to attach children or set deletion times, and then compare the hits. The storage cases
 * check how a table or index name maps to a category, and that the byte counts add up to the size
 * of the database.
 */
#include <gtest/gtest.h>

#include <numeric>

#include "calyra_core/models/global_search.h"
#include "calyra_core/models/note_search.h"
#include "calyra_core/models/storage.h"
#include "calyra_core/uuid.h"
#include "support/db_test.h"
#include "support/temp_db.h"

using namespace calyra_core;
using namespace calyra_core::models;
using calyra_core::testing::TempDb;

namespace {

class SearchTest : public calyra_core::testing::DbTest {
 protected:
  // Like the other add_ helpers, reads the new id straight after its insert, since the next insert
  // on the connection would replace it. No test here writes to a search index, so the insert alone
  // has to make the row findable.
  std::int64_t add_list(const std::string& name, const std::string& kind = "list") {
    EXPECT_TRUE(conn().execute("INSERT INTO lists (name, uuid, kind) VALUES (?1, ?2, ?3)", {name, new_uuid(), kind}));
    return conn().last_insert_rowid();
  }
  std::int64_t add_task(std::int64_t list, const std::string& title, const std::string& notes = "") {
    EXPECT_TRUE(conn().execute("INSERT INTO tasks (list_id, title, notes, uuid) VALUES (?1, ?2, ?3, ?4)",
                               {list, title, notes, new_uuid()}));
    return conn().last_insert_rowid();
  }
  std::int64_t add_page(const std::string& title) {
    EXPECT_TRUE(conn().execute("INSERT INTO note_pages (uuid, title) VALUES (?1, ?2)", {new_uuid(), title}));
    return conn().last_insert_rowid();
  }
  std::int64_t add_block(std::int64_t page, const std::string& text) {
    EXPECT_TRUE(conn().execute("INSERT INTO note_blocks (uuid, page_id, plain_text) VALUES (?1, ?2, ?3)",
                               {new_uuid(), page, text}));
    return conn().last_insert_rowid();
  }
  // Sorts the hits as kind:title strings, so a comparison shows which rows were found but nothing
  // about their ranking. A block has no title of its own and appears under that of its page, as in
  // "note_block:hello page".
  std::vector<std::string> titles(std::string_view query) {
    auto hits = global_search::search(conn(), query);
    EXPECT_TRUE(hits) << hits.error().display();
    std::vector<std::string> out;
    for (const auto& h : *hits) out.push_back(h.kind + ":" + h.title);
    std::sort(out.begin(), out.end());
    return out;
  }
};

}  // namespace

// Each term becomes a quoted FTS5 string, which takes operators and column filters out of play;
// inner quotes are doubled. The star stands outside the quotes of the last term and makes it a
// prefix. Input without a term gives nullopt instead of an empty expression.
TEST(FtsQuery, QuotesEveryTermAndPrefixesTheLast) {
  struct Case {
    // Must be a std::string: the cases with NUL bytes pass their length, which a C string would
    // lose at the first NUL.
    std::string in;
    std::optional<std::string> out;
  } cases[] = {
      {"", std::nullopt},
      {" \t\n\xE3\x80\x80", std::nullopt},
      {"buy milk", "\"buy\" \"milk\"*"},
      {"  say \"hi\"  ", "\"say\" \"\"\"hi\"\"\"*"},
      {"NEAR( a:b -x", "\"NEAR(\" \"a:b\" \"-x\"*"},
      // Repeated terms go; the last stays the prefix term even when it came
      // earlier, since as a prefix it matches more.
      {"a a b a", "\"a\" \"b\" \"a\"*"},
      {"b b b", "\"b\" \"b\"*"},
      // NUL separates terms like white space.
      {std::string("hello\0", 6), "\"hello\"*"},
      {std::string("x\0y\0\0", 6), "\"x\" \"y\"*"},
      {std::string("\0", 1), std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(fts_query(c.in), c.out) << c.in;
}

TEST(FtsQuery, KeepsTheFirstDistinctTermsAndTheLast) {
  std::string text, expected;
  // The text runs w0 w0 w1 w0 w2 w0 and so on. The repeats of w0 must not use up places, so w0,
  // w1, w2 and their successors fill all places but one, and that one is kept for the final term.
  for (int i = 0; i < 40; ++i) text += "w" + std::to_string(i) + " w0 ";
  for (std::size_t i = 0; i + 1 < kMaxQueryTerms; ++i) expected += "\"w" + std::to_string(i) + "\" ";
  EXPECT_EQ(fts_query(text + "last"), expected + "\"last\"*");
}

TEST_F(SearchTest, MatchesAllTermsWithPrefixOnTheLastAndIgnoresDiacritics) {
  const auto inbox = 1;
  add_task(inbox, "Buy fresh milk");
  add_task(inbox, "Buy bread");
  add_task(inbox, "Café opening", "with crème brûlée");
  EXPECT_EQ(titles("buy mil"), (std::vector<std::string>{"task:Buy fresh milk"}));
  EXPECT_EQ(titles("bu milk"), std::vector<std::string>{});  // earlier terms are whole tokens
  // One term is in the title and the other in the notes, so a match may spread over the columns of
  // a row.
  EXPECT_EQ(titles("cafe creme"), (std::vector<std::string>{"task:Café opening"}));
  EXPECT_EQ(titles("BRÛLÉE"), (std::vector<std::string>{"task:Café opening"}));
}

TEST_F(SearchTest, QuerySyntaxIsTakenLiterally) {
  add_task(1, "alpha AND beta");
  add_task(1, "gamma");
  // Only success is asserted in this loop: unquoted, several of these would be FTS5 syntax errors.
  for (std::string q : {"\"", "AND", "*", "NEAR(", "-x", "alpha OR gamma", "title:gamma", "(", "^", "a\"b"}) {
    auto hits = global_search::search(conn(), q);
    ASSERT_TRUE(hits) << q << ": " << hits.error().display();
  }
  // OR is a plain word: no task holds both "alpha" and "or".
  EXPECT_EQ(titles("alpha OR gamma"), std::vector<std::string>{});
  EXPECT_EQ(titles("AND beta"), (std::vector<std::string>{"task:alpha AND beta"}));
  // Quoted, the hyphen is dropped as punctuation rather than read as an exclusion, so the word
  // itself is found.
  EXPECT_EQ(titles("-gamma"), (std::vector<std::string>{"task:gamma"}));
}

// Each list and task here holds a word starting with "errand", so text alone would match them all,
// and whatever is absent from the result is absent because of its state.
TEST_F(SearchTest, LeavesOutDeletedArchivedAndGroupRowsButKeepsArchivedSections) {
  const auto live = add_list("Errands");
  const auto gone = add_list("Old errands");
  add_list("Errands group", "group");
  ASSERT_TRUE(conn().execute("UPDATE lists SET deleted_at = datetime('now') WHERE id = ?1", {gone}));
  add_task(live, "errand visible");
  add_task(gone, "errand of deleted list");
  const auto deleted = add_task(live, "errand deleted");
  const auto archived = add_task(live, "errand archived");
  const auto sectioned = add_task(live, "errand in archived section");
  ASSERT_TRUE(conn().execute("UPDATE tasks SET deleted_at = datetime('now') WHERE id = ?1", {deleted}));
  ASSERT_TRUE(conn().execute("UPDATE tasks SET archived_at = datetime('now') WHERE id = ?1", {archived}));
  ASSERT_TRUE(conn().execute(
      "INSERT INTO sections (uuid, list_id, name, archived_at) VALUES (?1, ?2, 'S', datetime('now'))", {new_uuid(), live}));
  // last_insert_rowid() is the section inserted just above; another insert in between would put
  // the task in the wrong section.
  ASSERT_TRUE(conn().execute("UPDATE tasks SET section_id = ?1 WHERE id = ?2", {conn().last_insert_rowid(), sectioned}));

  EXPECT_EQ(titles("errand"), (std::vector<std::string>{"task:errand in archived section", "task:errand visible",
                                                        "task_list:Errands"}));
  auto hits = global_search::search(conn(), "visible");
  ASSERT_EQ(hits->size(), 1u);
  EXPECT_EQ((*hits)[0].context, "Errands");
  EXPECT_EQ((*hits)[0].parent_id, live);
}

TEST_F(SearchTest, BlockHitsCarryTheirPageAndResultsAreCapped) {
  const auto page = add_page("Garden plans");
  add_block(page, "plant tomatoes in spring");
  // Only the page is marked deleted and its block stays live, so the single hit below shows that
  // the search checks the container as well as the row.
  const auto dead_page = add_page("Dead page");
  add_block(dead_page, "tomatoes forgotten");
  ASSERT_TRUE(conn().execute("UPDATE note_pages SET deleted_at = datetime('now') WHERE id = ?1", {dead_page}));

  auto hits = global_search::search(conn(), "tomatoes");
  ASSERT_TRUE(hits);
  ASSERT_EQ(hits->size(), 1u);
  EXPECT_EQ((*hits)[0].kind, "note_block");
  EXPECT_EQ((*hits)[0].title, "Garden plans");
  EXPECT_EQ((*hits)[0].parent_id, page);
  EXPECT_EQ((*hits)[0].snippet, "plant tomatoes in spring");

  // 70 matches against a cap of 60. The number is written out, so a changed limit fails here.
  for (int i = 0; i < 70; ++i) add_task(1, "capped " + std::to_string(i));
  EXPECT_EQ(global_search::search(conn(), "capped")->size(), 60u);
}

TEST_F(SearchTest, NoteSearchFindsTitleAndBlocksOfOnePage) {
  const auto page = add_page("Recipes for soup");
  const auto b1 = add_block(page, "a soup of leeks");
  add_block(page, "soup stock");
  add_block(page, "no match here");
  const auto dead = add_block(page, "deleted soup");
  ASSERT_TRUE(conn().execute("UPDATE note_blocks SET deleted_at = datetime('now') WHERE id = ?1", {dead}));

  auto hits = note_search::search(conn(), "soup");
  ASSERT_TRUE(hits) << hits.error().display();
  // The page title, the leeks block and the stock block; the deleted block and the one without the
  // word stay out.
  ASSERT_EQ(hits->size(), 3u);
  int title_hits = 0;
  for (const auto& h : *hits) {
    EXPECT_EQ(h.page_title, "Recipes for soup");
    // A hit on the page title has no block uuid, which is how a caller tells it from a block hit.
    if (!h.block_uuid) ++title_hits;
  }
  EXPECT_EQ(title_hits, 1);
  // Every term must occur in the same block.
  auto both = note_search::search(conn(), "leeks soup");
  ASSERT_EQ(both->size(), 1u);
  EXPECT_EQ(both->front().block_uuid, conn().query_row<std::string>("SELECT uuid FROM note_blocks WHERE id = ?1", {b1}).value());
  EXPECT_TRUE(note_search::search(conn(), "   ")->empty());
}

TEST_F(SearchTest, PastedTextAnswersLikeItsDistinctTerms) {
  add_task(kInbox, "hello world");
  const auto page = add_page("hello page");
  add_block(page, "hello block");
  std::string many;
  for (int i = 0; i < 16000; ++i) many += "hello ";
  // One word fewer than the limit, so that in the last two cases these words and the final term
  // fill every place, and "nowhere" and "elsewhere" are dropped. With "zet" as the prefix the task
  // ending in "zeta" is found; with "zzz" it is not.
  std::string words;
  for (std::size_t i = 0; i + 1 < kMaxQueryTerms; ++i) words += "w" + std::to_string(i) + " ";
  add_task(kInbox, words + "zeta");
  struct Case {
    std::string query;
    std::vector<std::string> all;
    // The number of note search hits. It is 2 for "hello" (page title and block) and 0 where the
    // terms occur only in tasks.
    std::size_t notes;
  } cases[] = {
      {std::string("hello\0", 6), {"note_block:hello page", "note_page:hello page", "task:hello world"}, 2},
      {std::string("world\0hel", 9), {"task:hello world"}, 0},
      {many, {"note_block:hello page", "note_page:hello page", "task:hello world"}, 2},
      // Terms past the limit are ignored, the last one still counts.
      {words + "nowhere elsewhere zet", {"task:" + words + "zeta"}, 0},
      {words + "nowhere elsewhere zzz", {}, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(titles(c.query), c.all) << c.query.substr(0, 40);
    auto notes = note_search::search(conn(), c.query);
    ASSERT_TRUE(notes) << notes.error().display();
    EXPECT_EQ(notes->size(), c.notes) << c.query.substr(0, 40);
  }
}

TEST_F(SearchTest, FallsBackToLikeWhenAnIndexIsGone) {
  const auto page = add_page("Holiday 100% sure");
  add_block(page, "pack the bags");
  add_task(1, "book_flight");
  // Losing one index sends the whole combined search to LIKE, also for kinds whose own index is
  // still there: the block below comes back with the fixed rank 1.0.
  ASSERT_TRUE(conn().execute_batch("DROP TABLE task_fts"));

  auto hits = global_search::search(conn(), "  bag ");
  ASSERT_TRUE(hits) << hits.error().display();
  ASSERT_EQ(hits->size(), 1u);
  EXPECT_EQ((*hits)[0].kind, "note_block");
  EXPECT_EQ((*hits)[0].rank, 1.0);
  // LIKE wildcards act as such in the fallback, and titles rank before blocks.
  EXPECT_EQ(titles("book_f"), (std::vector<std::string>{"task:book_flight"}));
  add_block(page, "holiday mood");
  auto mixed = global_search::search(conn(), "holiday");
  ASSERT_EQ(mixed->size(), 2u);
  EXPECT_EQ((*mixed)[0].kind, "note_page");
  EXPECT_EQ((*mixed)[1].kind, "note_block");

  // Note search is now missing its own index and must fall back in the same way, with the same
  // fixed rank for a block.
  ASSERT_TRUE(conn().execute_batch("DROP TABLE note_block_fts"));
  auto notes = note_search::search(conn(), "bags");
  ASSERT_TRUE(notes) << notes.error().display();
  ASSERT_EQ(notes->size(), 1u);
  EXPECT_EQ(notes->front().rank, 1.0);
}

TEST(StorageCategory, FoldsNamesByPrefix) {
  struct Case {
    const char* name;
    const char* category;
  } cases[] = {
      {"idx_history_server_seq", "system"}, {"entity_tags", "system"},       {"vault_blobs", "system"},
      {"sqlite_sequence", "system"},        {"task_fts_data", "system"},     {"sqlite_autoindex_lists_1", "todo"},
      {"note_page_fts_idx", "notes"},       {"idx_", "system"},              {"reading_lists", "reading"},
      {"tasks_x", "todo"},                  {"tasksx", "system"},            {"idx_tasks_list_position", "todo"},
      {"email_messages", "email"},          {"note_page_tags", "notes"},     {"sync_state", "system"},
      {"project_items", "projects"},        {"idx_events_calendar_id_start", "calendar"},
  };
  for (const auto& c : cases) EXPECT_EQ(storage_category(c.name), c.category) << c.name;
}

TEST(StorageUsage, CategoriesAddUpToTheFileSize) {
  TempDb db;
  const auto& conn = db.conn();
  ASSERT_TRUE(conn.execute("INSERT INTO note_pages (uuid, title) VALUES (?1, 'p')", {new_uuid()}));
  const auto page = conn.last_insert_rowid();
  for (int i = 0; i < 200; ++i) {
    ASSERT_TRUE(conn.execute("INSERT INTO note_blocks (uuid, page_id, plain_text) VALUES (?1, ?2, ?3)",
                             {new_uuid(), page, std::string(500, 'x')}));
  }
  // The free pages still count in page_count, so the sum below is only right if the usage assigns
  // them to some category too.
  ASSERT_TRUE(conn.execute("DELETE FROM note_blocks WHERE id % 2 = 0"));  // leaves free pages
  auto usage = storage::usage_by_category(conn);
  ASSERT_TRUE(usage) << usage.error().display();
  const auto total = conn.query_row<std::int64_t>("PRAGMA page_count").value() *
                     conn.query_row<std::int64_t>("PRAGMA page_size").value();
  std::int64_t sum = 0;
  for (const auto& [_, bytes] : *usage) sum += bytes;
  EXPECT_EQ(sum, total);
  // 200 blocks of 500 bytes less the deleted half leave 100 * 500 = 50,000 bytes of text alone,
  // and row and page overhead comes on top.
  EXPECT_GT(usage->at("notes"), 50'000);
  // The test adds no list or task, but even an empty table occupies a page.
  EXPECT_TRUE(usage->contains("todo"));
}
