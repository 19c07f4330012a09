/*
 * Runs the note page functions against the database behind conn() and reads the rows back, so the
 * assertions check what is stored as well as what a call returns. Most tests build a small tree
 * with page(), whose optional argument is the parent id, change it through note_page, and look
 * again with get(). Deletion is soft: rows stay readable with deleted_at set, and many checks rely
 * on that. States that the model functions would refuse, such as a parent cycle, are written with
 * plain SQL. The larger tests follow a subtree delete through blocks, attachments, tags and
 * tables, including its rollback and its handling of very long id lists.
 */
#include "calyra_core/models/note_page.h"

#include <gtest/gtest.h>

#include "calyra_core/models/entity_tag.h"
#include "calyra_core/models/note_attachment.h"
#include "calyra_core/models/note_block.h"
#include "calyra_core/models/note_db.h"
#include "calyra_core/models/note_tag.h"
#include "calyra_core/sync/oplog.h"
#include "calyra_core/uuid.h"
#include "notes_fixture.h"
#include "support/temp_db.h"

using calyra_core::testing::kOpTime;

using namespace calyra_core;
using namespace calyra_core::models;
using calyra_core::testing::must;

namespace {

// Adds page-specific helpers to the shared notes fixture, which supplies page(), count() and
// mark_deleted_long_ago().
class NotePageTest : public calyra_core::testing::NotesTest {
 protected:
  // Also returns pages that are marked deleted; the delete tests depend on this to inspect
  // deleted_at and the remaining values afterwards.
  note_page::NotePage get(std::int64_t id) { return must(note_page::get(conn(), id)); }
  // Points `child` at `parent` directly, as a pulled operation may.
  void set_parent(std::int64_t child, std::int64_t parent) {
    // Bypasses move_to, which would refuse to put a page below its own descendant, so this is the
    // way to build a cycle here.
    must(conn().execute("UPDATE note_pages SET parent_id = ?1 WHERE id = ?2", {parent, child}));
  }
};

TEST_F(NotePageTest, NewPagesGoAfterTheirLiveSiblings) {
  auto top = page();
  auto child1 = page(top);
  auto child2 = page(top);
  auto other_top = page();
  auto other_child = page(other_top);
  EXPECT_EQ(get(top).position, 1000);
  EXPECT_EQ(get(child1).position, 1000);
  EXPECT_EQ(get(child2).position, 2000);
  EXPECT_EQ(get(other_top).position, 2000);
  EXPECT_EQ(get(other_child).position, 1000);

  // With child2 marked, the only live child left is child1 at 1000, so the next child gets 2000
  // again and not 3000. The deleted row still holds 2000, which shows that positions are not
  // unique across deleted siblings.
  must(note_page::delete_subtree(conn(), child2, kOpTime));
  EXPECT_EQ(get(page(top)).position, 2000);
}

TEST_F(NotePageTest, KindIsNormalisedExactly) {
  // Matching is case-sensitive and does not trim: "Folder" and "database " with its trailing space
  // both fall back to "page". An unknown kind is therefore stored as a plain page and not reported
  // as an error.
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"folder", "folder"}, {"database", "database"}, {"Folder", "page"},
      {"page", "page"},     {"", "page"},             {"database ", "page"},
  };
  for (auto [given, stored] : cases) {
    auto out = must(note_page::add(conn(), std::nullopt, "t", given, std::nullopt));
    EXPECT_EQ(get(out.id).kind, stored) << "kind \"" << given << "\"";
  }
}

TEST_F(NotePageTest, AddKeepsAFreeUuidAndNeverReusesATakenOne) {
  const std::string wanted = "3f2b8c4e-1a2b-4c3d-8e9f-0a1b2c3d4e5f";
  auto first = must(note_page::add(conn(), std::nullopt, "  Hello  world ", "page", wanted));
  ASSERT_TRUE(first.created());
  EXPECT_EQ(get(first.id).uuid, wanted);
  // Trimming touches the ends only; the two spaces between the words survive.
  EXPECT_EQ(get(first.id).title, "Hello  world");

  // A live holder: Existing, and nothing is written whatever else differs.
  auto before = count("SELECT count(*) FROM note_pages");
  // Parent, title and kind all differ from the stored page, and the parent is even the page
  // itself. None of it matters, because the live holder of the uuid ends the call before a write.
  auto again = must(note_page::add(conn(), first.id, "other", "folder", wanted));
  EXPECT_EQ(again, (note_page::AddPageOutcome{note_page::AddPageOutcome::Case::Existing, first.id}));
  EXPECT_EQ(count("SELECT count(*) FROM note_pages"), before);
  EXPECT_EQ(get(first.id).title, "Hello  world");
  EXPECT_EQ(get(first.id).kind, "page");

  // A deleted holder: a new page with a fresh uuid.
  must(note_page::delete_subtree(conn(), first.id, kOpTime));
  // The deleted row keeps its uuid, so the new page must get another one to stay distinct. The
  // title mixes a tab, a space and an ideographic space (U+3000); trimming removes all three and
  // leaves an empty title, which is accepted.
  auto fresh = must(note_page::add(conn(), std::nullopt, "\t \u3000", "page", wanted));
  ASSERT_TRUE(fresh.created());
  EXPECT_NE(fresh.id, first.id);
  EXPECT_NE(get(fresh.id).uuid, wanted);
  EXPECT_TRUE(is_canonical_uuid(get(fresh.id).uuid));
  EXPECT_EQ(get(fresh.id).title, "");

  auto minted = must(note_page::add(conn(), std::nullopt, "t", "page", std::nullopt));
  EXPECT_TRUE(is_canonical_uuid(get(minted.id).uuid));
}

TEST_F(NotePageTest, NewPageDefaultsAndMissingParent) {
  auto p = get(page());
  EXPECT_EQ(p.icon, std::nullopt);
  EXPECT_FALSE(p.favorite);
  EXPECT_EQ(p.deleted_at, std::nullopt);
  EXPECT_EQ(p.parent_id, std::nullopt);

  // The parent is not looked up with a friendlier message: the insert itself fails on the foreign
  // key, and that database error reaches the caller.
  auto orphan = note_page::add(conn(), 999, "t", "page", std::nullopt);
  ASSERT_FALSE(orphan);
  EXPECT_EQ(orphan.error().display(), "sqlite: FOREIGN KEY constraint failed");
}

TEST_F(NotePageTest, LookupsAndListing) {
  auto a = page();
  auto b = page();
  auto c = page();
  // Page a was the first top-level page and holds 1000, so both remaining pages now share one
  // position. The setter accepts the duplicate.
  must(note_page::set_position(conn(), c, 1000, kOpTime));  // ties with a: uuid decides
  must(note_page::delete_subtree(conn(), b, kOpTime));

  auto pages = must(note_page::list(conn()));
  ASSERT_EQ(pages.size(), 2u);
  // The uuids are generated, so which page sorts first differs between runs; the expected order
  // has to be computed from the stored values.
  auto ua = get(a).uuid, uc = get(c).uuid;
  EXPECT_EQ(pages[0].uuid, std::min(ua, uc));
  EXPECT_EQ(pages[1].uuid, std::max(ua, uc));

  // The list leaves out deleted pages, but both lookups by key still find them. Code that needs a
  // live page must check deleted_at itself.
  EXPECT_EQ(must(note_page::get_by_uuid(conn(), get(b).uuid)).id, b);
  EXPECT_TRUE(get(b).deleted_at.has_value());
  EXPECT_EQ(note_page::get(conn(), 999).error().display(), "sqlite: Query returned no rows");
  EXPECT_EQ(note_page::get_by_uuid(conn(), "nope").error().display(), "sqlite: Query returned no rows");
}

TEST_F(NotePageTest, Setters) {
  auto id = page();
  must(note_page::set_title(conn(), id, "  New title ", kOpTime));
  must(note_page::set_icon(conn(), id, "📄", kOpTime));
  must(note_page::set_favorite(conn(), id, true, kOpTime));
  must(note_page::set_position(conn(), id, -5, kOpTime));
  auto p = get(id);
  EXPECT_EQ(p.title, "New title");
  EXPECT_EQ(p.icon, "📄");
  EXPECT_TRUE(p.favorite);
  EXPECT_EQ(p.position, -5);

  must(note_page::set_icon(conn(), id, std::nullopt, kOpTime));
  must(note_page::set_favorite(conn(), id, false, kOpTime));
  EXPECT_EQ(get(id).icon, std::nullopt);
  EXPECT_FALSE(get(id).favorite);
  // Reads the raw column to show that false is stored as the integer 0, which get() alone could
  // not tell apart from another value read as false.
  EXPECT_EQ(count("SELECT favorite FROM note_pages WHERE id = " + std::to_string(id)), 0);

  // Any non-zero integer reads as a favourite.
  must(conn().execute("UPDATE note_pages SET favorite = 7 WHERE id = ?1", {id}));
  EXPECT_TRUE(get(id).favorite);

  // No row: nothing changes, no error.
  must(note_page::set_title(conn(), 999, "x", kOpTime));
  must(note_page::set_icon(conn(), 999, "x", kOpTime));
  must(note_page::set_favorite(conn(), 999, true, kOpTime));
  must(note_page::set_position(conn(), 999, 1, kOpTime));
  // Moving to the top level needs no parent lookup, so an unknown page id passes silently here. An
  // unknown target parent is an error instead, as the move test shows.
  must(note_page::move_to(conn(), 999, std::nullopt, kOpTime));
}

TEST_F(NotePageTest, MoveRefusesTheOwnSubtree) {
  auto root = page();
  auto child = page(root);
  auto grandchild = page(child);
  auto other = page();
  // Covers the page itself, a deeper descendant and a direct child. For grandchild the walk up
  // goes grandchild, child, root and meets the page being moved, so the check must follow the
  // whole chain and not just the first parent.
  for (auto target : {root, grandchild, child}) {
    auto r = note_page::move_to(conn(), root, target, kOpTime);
    ASSERT_FALSE(r) << "target " << target;
    EXPECT_EQ(r.error().display(), "invalid argument: cannot move a note page into its own subtree");
  }
  // Three refused moves have left the root at the top level.
  EXPECT_EQ(get(root).parent_id, std::nullopt);

  must(note_page::move_to(conn(), child, other, kOpTime));
  EXPECT_EQ(get(child).parent_id, other);
  EXPECT_EQ(get(child).position, 1000);  // kept
  must(note_page::move_to(conn(), child, std::nullopt, kOpTime));
  EXPECT_EQ(get(child).parent_id, std::nullopt);

  // The walk has to read the target's row first, so an unknown parent surfaces as "no rows" and
  // not as the foreign key failure that add() gives.
  auto missing = note_page::move_to(conn(), child, 999, kOpTime);
  ASSERT_FALSE(missing);
  EXPECT_TRUE(missing.error().is_no_rows());
}

TEST_F(NotePageTest, ParentCycleFromSyncKeepsBothWalksFinite) {
  auto a = page();
  auto b = page(a);
  set_parent(a, b);  // a and b are now each other's parent
  auto outsider = page();

  // The outsider is not on the cycle: the walk stops where it repeats.
  must(note_page::move_to(conn(), outsider, a, kOpTime));
  // The walk from a visits a, then b, then would reach a again. The outsider was not met by then,
  // so the move is allowed; without the repeat check it would never end.
  EXPECT_EQ(get(outsider).parent_id, a);
  // A page on the cycle is its own ancestor.
  auto into_cycle = note_page::move_to(conn(), a, b, kOpTime);
  // Starting at b, the next parent is a, which is the page being moved, so the ordinary subtree
  // rule already refuses it before any page repeats.
  ASSERT_FALSE(into_cycle);
  EXPECT_EQ(into_cycle.error().message(), "cannot move a note page into its own subtree");

  // The walk down from a finds b and the outsider, and then a again as the child of b. It must
  // skip ids already collected to finish, and still mark each of the three pages.
  must(note_page::delete_subtree(conn(), a, kOpTime));
  for (auto id : {a, b, outsider}) EXPECT_TRUE(get(id).deleted_at.has_value()) << id;
}

TEST_F(NotePageTest, SubtreeDeleteMarksPagesAndWhatTheyHold) {
  auto root = page();
  auto child = page(root);
  auto grandchild = page(child);
  auto bystander = page();
  // The inner call makes a page under root and the outer call a page under that one. Marking the
  // middle page leaves a live page whose only path to the root runs through a deleted one.
  auto below_deleted = page(page(root));
  mark_deleted_long_ago("note_pages", must(note_page::get(conn(), below_deleted)).parent_id.value());

  auto block = must(note_block::add(conn(), new_uuid(), grandchild, "paragraph", "{\"a\":1}", "text", 1));
  auto kept_block = must(note_block::add(conn(), new_uuid(), bystander, "paragraph", "{}", "", 1));
  std::uint8_t bytes[] = {1, 2, 3};
  auto attachment = must(note_attachment::add(conn(), child, "image/png", "a.png", bytes));
  auto tag = must(note_tag::add(conn(), "t", std::nullopt));
  auto page_tag = must(note_tag::tag_page(conn(), root, tag)).value();
  // Uses the same tag as the page link, but on a task, so it can show that the delete follows the
  // page and not the tag.
  auto entity_tag = must(entity_tag::add(conn(), "task", new_uuid(), tag)).value();
  auto table = must(note_db::add_table(conn(), child, "Table"));
  auto old_table = must(note_db::add_table(conn(), child, "Old"));
  mark_deleted_long_ago("note_db_tables", old_table);
  auto field = must(note_db::add_field(conn(), table, "F", "text", "{\"x\":1}"));
  auto old_field = must(note_db::add_field(conn(), table, "G", "text", "{\"y\":1}"));
  mark_deleted_long_ago("note_db_fields", old_field);
  auto row = must(note_db::add_row(conn(), table, "{\"f\":\"v\"}"));
  // The table is already deleted while this row is still live, so a delete that looked only at
  // live tables would leave the row behind.
  auto row_of_old_table = must(note_db::add_row(conn(), old_table, "{\"f\":\"w\"}"));
  auto view = must(note_db::add_view(conn(), child, "V", "board", "{\"z\":1}"));

  // The delete operation's time, later than every row's own.
  const std::string ts = must(sync::next_op_timestamp(conn()));
  // One timestamp is passed in for the whole operation, which lets the checks below compare marks
  // on different tables for equality.
  must(note_page::delete_subtree(conn(), root, ts));

  for (auto id : {root, child, grandchild}) EXPECT_TRUE(get(id).deleted_at.has_value()) << id;
  EXPECT_EQ(get(grandchild).title, "");
  EXPECT_FALSE(get(bystander).deleted_at.has_value());
  EXPECT_FALSE(get(below_deleted).deleted_at.has_value());  // not reached through a deleted page

  auto b = must(note_block::get(conn(), block));
  EXPECT_TRUE(b.deleted_at.has_value());
  // Text the user wrote is emptied, here {"a":1} to {} and "text" to an empty string, while the
  // block type stays. The same split applies to the other kinds of row below.
  EXPECT_EQ(b.content, "{}");
  EXPECT_EQ(b.plain_text, "");
  EXPECT_EQ(b.block_type, "paragraph");
  EXPECT_FALSE(must(note_block::get(conn(), kept_block)).deleted_at.has_value());

  auto att = must(note_attachment::get(conn(), attachment));
  EXPECT_TRUE(att.deleted_at.has_value());
  // The recorded size still says 3 although the bytes are gone, so after a delete size_bytes no
  // longer describes the stored data.
  EXPECT_EQ(att.size_bytes, 3);
  EXPECT_EQ(att.mime, "image/png");
  EXPECT_EQ(count("SELECT length(data) FROM note_attachments WHERE id = " + std::to_string(attachment)), 0);
  // A length of 0 would also fit an empty string. The type check shows that the column holds an
  // empty blob. The query needs no filter because the test adds a single attachment.
  EXPECT_EQ(must(conn().query_row<std::string>("SELECT typeof(data) FROM note_attachments")), "blob");

  EXPECT_TRUE(must(note_tag::get_page_tag(conn(), page_tag)).deleted_at.has_value());
  // Only the link between page and tag belongs to the page. The tag itself and its use on a task
  // outlive it.
  EXPECT_FALSE(must(entity_tag::get(conn(), entity_tag)).deleted_at.has_value());
  EXPECT_FALSE(must(note_tag::get(conn(), tag)).deleted_at.has_value());

  auto t = must(note_db::get_table(conn(), table));
  EXPECT_TRUE(t.deleted_at.has_value());
  EXPECT_EQ(t.name, "");
  auto f = must(note_db::get_field(conn(), field));
  EXPECT_TRUE(f.deleted_at.has_value());
  EXPECT_EQ(f.name, "");
  EXPECT_EQ(f.config, "{}");
  EXPECT_EQ(f.field_type, "text");
  auto r = must(note_db::get_row(conn(), row));
  EXPECT_EQ(r.data, "{}");
  EXPECT_TRUE(r.deleted_at.has_value());
  // Live rows of an already deleted table of the page are marked too.
  EXPECT_EQ(must(note_db::get_row(conn(), row_of_old_table)).data, "{}");
  auto v = must(note_db::get_view(conn(), view));
  EXPECT_TRUE(v.deleted_at.has_value());
  EXPECT_EQ(v.name, "");
  EXPECT_EQ(v.config, "{}");
  EXPECT_EQ(v.view_type, "board");

  // Earlier deletes keep their marks and values.
  auto of = must(note_db::get_field(conn(), old_field));
  // A second mark would replace the time of the first delete, so rows already marked are skipped
  // and also keep their name.
  EXPECT_EQ(of.deleted_at, "2000-01-01 00:00:00");
  EXPECT_EQ(of.name, "G");
  auto ot = must(note_db::get_table(conn(), old_table));
  EXPECT_EQ(ot.deleted_at, "2000-01-01 00:00:00");
  EXPECT_EQ(ot.name, "Old");

  // The operation's time on everything the delete marked.
  EXPECT_EQ(get(root).deleted_at, ts);
  EXPECT_EQ(get(root).deleted_at, r.deleted_at);
  EXPECT_EQ(get(root).updated_at, *r.deleted_at);
  EXPECT_EQ(att.deleted_at, b.deleted_at);

  auto listed = must(note_page::list(conn()));
  // The two left are the bystander and the page below the earlier deleted one.
  ASSERT_EQ(listed.size(), 2u);
}

TEST_F(NotePageTest, SubtreeDeleteOfADeletedRootStillMarksLiveDescendants) {
  auto root = page();
  auto child = page(root);
  // A deleted page stops the walk when met on the way down, but not when it is the starting point.
  // The live child is thus still reached, and the root keeps its older mark.
  mark_deleted_long_ago("note_pages", root);
  must(note_page::delete_subtree(conn(), root, kOpTime));
  EXPECT_EQ(get(root).deleted_at, "2000-01-01 00:00:00");
  EXPECT_TRUE(get(child).deleted_at.has_value());
}

TEST_F(NotePageTest, SubtreeDeleteFailingHalfwayMarksNothing) {
  auto root = page();
  auto child = page(root);
  auto block = must(note_block::add(conn(), new_uuid(), child, "paragraph", "{}", "", 1));
  // A trigger of this form fires once per updated row, so without a live table on the child the
  // delete would meet no refusal and succeed.
  must(note_db::add_table(conn(), child, "T"));
  must(conn().execute_batch(
      "CREATE TEMP TRIGGER refuse BEFORE UPDATE ON main.note_db_tables BEGIN SELECT RAISE(ABORT, 'refused'); END"));

  auto r = note_page::delete_subtree(conn(), root, kOpTime);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().display(), "sqlite: refused");
  EXPECT_FALSE(get(root).deleted_at.has_value());
  EXPECT_FALSE(must(note_block::get(conn(), block)).deleted_at.has_value());
  // Being back in autocommit means no transaction was left open after the error; later statements
  // on this connection would otherwise join it.
  EXPECT_TRUE(conn().is_autocommit());
}

TEST_F(NotePageTest, SubtreeDeleteSplitsIdListsAtTheParameterLimit) {
  // One more page below the root than one statement may bind.
  sqlite3_limit(conn().handle(), SQLITE_LIMIT_VARIABLE_NUMBER, 32766);
  // The root counts as well: with 32767 children there are 32768 ids to mark, two more than the
  // limit of 32766 bound values.
  auto root = page();
  // One recursive insert builds the children quickly. The short names such as child-1 let the test
  // find a chosen page again by uuid.
  must(conn().execute(
      "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 32767) "
      "INSERT INTO note_pages (uuid, parent_id) SELECT printf('child-%d', i), ?1 FROM n",
      {root}));
  auto last = must(note_page::get_by_uuid(conn(), "child-32767")).id;
  // Hangs a block on the highest-numbered child, so the statements for what pages hold must cover
  // the full id list too, not just those for the pages.
  must(note_block::add(conn(), new_uuid(), last, "paragraph", "{}", "", 1));

  must(note_page::delete_subtree(conn(), root, kOpTime));
  EXPECT_EQ(count("SELECT count(*) FROM note_pages WHERE deleted_at IS NULL"), 0);
  EXPECT_EQ(count("SELECT count(*) FROM note_blocks WHERE deleted_at IS NULL"), 0);
}

}  // namespace
