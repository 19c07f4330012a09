/*
 * Checks tags and their links to pages by calling note_tag and reading the rows back, deleted ones
 * included. A link has a row and uuid of its own, so tagging, untagging and tagging again leaves a
 * trail of rows of which one is live. Duplicate or late links, which tag_page would not create,
 * are inserted with SQL. The last test follows a tag delete into page links and entity links.
 */
#include "calyra_core/models/note_tag.h"

#include <gtest/gtest.h>

#include "calyra_core/models/entity_tag.h"
#include "calyra_core/models/note_page.h"
#include "notes_fixture.h"
#include "support/temp_db.h"

using calyra_core::testing::kOpTime;

using namespace calyra_core;
using namespace calyra_core::models;
using calyra_core::testing::must;

namespace {

// Extends the notes fixture with a quick way to make tags and a raw way to make links.
class NoteTagTest : public calyra_core::testing::NotesTest {
 protected:
  // Repeated calls give separate tags with the same name, since names need not be unique.
  std::int64_t tag(std::string_view name = "t") { return must(note_tag::add(conn(), name, std::nullopt)); }
  // A second live link of a pair, as sync can leave one.
  void add_link(std::string_view uuid, std::int64_t page_id, std::int64_t tag_id) {
    // Goes around tag_page, which returns nothing for a pair that is already linked. The caller
    // picks the uuid, so sort order is known in advance.
    must(conn().execute("INSERT INTO note_page_tags (uuid, page_id, tag_id) VALUES (?1, ?2, ?3)",
                        {uuid, page_id, tag_id}));
  }
};

TEST_F(NoteTagTest, TagsAddListAndUpdate) {
  auto a = must(note_tag::add(conn(), "  Work  ", "#ff0000"));
  // After trimming, both tags are called "Work" and both are kept, at 1000 and 2000.
  auto b = tag("Work");
  EXPECT_EQ(must(note_tag::get(conn(), a)).name, "Work");
  EXPECT_EQ(must(note_tag::get(conn(), a)).color, "#ff0000");
  EXPECT_EQ(must(note_tag::get(conn(), a)).position, 1000);
  EXPECT_EQ(must(note_tag::get(conn(), b)).position, 2000);
  EXPECT_EQ(must(note_tag::get(conn(), b)).color, std::nullopt);

  must(note_tag::delete_tag(conn(), b, kOpTime));
  // The deleted tag no longer counts, so 2000 is given out again. A name of only whitespace is
  // stored as an empty string and not refused.
  auto c = tag(" \t ");
  EXPECT_EQ(must(note_tag::get(conn(), c)).position, 2000);
  EXPECT_EQ(must(note_tag::get(conn(), c)).name, "");

  auto tags = must(note_tag::list(conn()));
  ASSERT_EQ(tags.size(), 2u);
  EXPECT_EQ(tags[0].id, a);
  EXPECT_EQ(tags[1].id, c);
  EXPECT_EQ(must(note_tag::get_by_uuid(conn(), tags[1].uuid)).id, c);

  // Update replaces name and colour together: passing no colour clears the old one and does not
  // mean "leave as is". The position is not part of it.
  must(note_tag::update(conn(), a, " Home ", std::nullopt, kOpTime));
  auto updated = must(note_tag::get(conn(), a));
  EXPECT_EQ(updated.name, "Home");
  EXPECT_EQ(updated.color, std::nullopt);
  EXPECT_EQ(updated.position, 1000);
  must(note_tag::update(conn(), 999, "x", "y", kOpTime));

  EXPECT_EQ(note_tag::get(conn(), 999).error().display(), "sqlite: Query returned no rows");
  EXPECT_EQ(note_tag::get_by_uuid(conn(), "x").error().display(), "sqlite: Query returned no rows");
  EXPECT_EQ(note_tag::get_page_tag(conn(), 999).error().display(), "sqlite: Query returned no rows");
}

TEST_F(NoteTagTest, TagAndUntagNeverLeaveTwoLiveLinks) {
  auto p = page();
  auto t = tag();
  auto first = must(note_tag::tag_page(conn(), p, t));
  ASSERT_TRUE(first.has_value());
  // An empty result says the live link already existed; it is not an error, and the count below
  // shows that no second row was added.
  EXPECT_EQ(must(note_tag::tag_page(conn(), p, t)), std::nullopt);
  EXPECT_EQ(count("SELECT count(*) FROM note_page_tags"), 1);

  auto link = must(note_tag::get_page_tag(conn(), *first));
  EXPECT_EQ(link.page_id, p);
  EXPECT_EQ(link.tag_id, t);
  EXPECT_EQ(must(note_tag::untag_page(conn(), p, t, kOpTime)), link.uuid);
  EXPECT_TRUE(must(note_tag::get_page_tag(conn(), *first)).deleted_at.has_value());
  // The second untag finds no live link, so there is no uuid to report.
  EXPECT_EQ(must(note_tag::untag_page(conn(), p, t, kOpTime)), std::nullopt);

  auto again = must(note_tag::tag_page(conn(), p, t));
  // Tagging again creates a new row with a new uuid; the deleted link is not revived.
  ASSERT_TRUE(again.has_value());
  EXPECT_NE(must(note_tag::get_page_tag(conn(), *again)).uuid, link.uuid);

  EXPECT_EQ(note_tag::tag_page(conn(), p, 999).error().display(), "sqlite: FOREIGN KEY constraint failed");
}

TEST_F(NoteTagTest, UntagRemovesDuplicateLinksAndReportsTheSmallestUuid) {
  auto p = page();
  auto t = tag();
  auto other = tag();
  // The larger uuid goes in first, so returning the first inserted link would give "ffff" and fail
  // the check.
  add_link("ffff", p, t);
  add_link("0000", p, t);
  add_link("1111", p, other);
  EXPECT_EQ(must(note_tag::untag_page(conn(), p, t, kOpTime)), "0000");
  // Both links of the pair are marked by one call, and the link to the other tag is the one that
  // remains.
  EXPECT_EQ(count("SELECT count(*) FROM note_page_tags WHERE deleted_at IS NULL"), 1);

  auto links = must(note_tag::list_page_tags(conn()));
  ASSERT_EQ(links.size(), 1u);
  EXPECT_EQ(links[0].uuid, "1111");
}

TEST_F(NoteTagTest, ListPageTagsByUuidIncludingLinksOfDeletedPages) {
  auto p1 = page();
  auto p2 = page();
  auto t = tag();
  add_link("cc", p1, t);
  add_link("aa", p2, t);
  add_link("bb", p1, tag());
  // Marks only the page row, so its link stays live. Readers of the list must expect links whose
  // page is deleted.
  mark_deleted_long_ago("note_pages", p2);
  std::vector<std::string> uuids;
  for (const auto& l : must(note_tag::list_page_tags(conn()))) uuids.push_back(l.uuid);
  EXPECT_EQ(uuids, (std::vector<std::string>{"aa", "bb", "cc"}));
}

TEST_F(NoteTagTest, DeleteMarksTheTagItsPageTagsAndEntityTags) {
  auto p = page();
  auto t = must(note_tag::add(conn(), "Doomed", "#123456"));
  auto keep = tag();
  auto link = must(note_tag::tag_page(conn(), p, t)).value();
  auto kept_link = must(note_tag::tag_page(conn(), p, keep)).value();
  // This link is on a page of its own and is marked before the tag goes, to show that its older
  // time is kept.
  auto old_link = must(note_tag::tag_page(conn(), page(), t)).value();
  mark_deleted_long_ago("note_page_tags", old_link);
  auto on_task = must(entity_tag::add(conn(), "task", "task-uuid", t)).value();
  auto kept_on_task = must(entity_tag::add(conn(), "task", "task-uuid", keep)).value();

  must(note_tag::delete_tag(conn(), t, kOpTime));
  auto gone = must(note_tag::get(conn(), t));
  ASSERT_TRUE(gone.deleted_at.has_value());
  EXPECT_EQ(gone.name, "");
  // The name is blanked but the colour stays, so not every value is cleared by a delete.
  EXPECT_EQ(gone.color, "#123456");
  // Links on pages and on tasks carry the same time as the tag, since one call marks them all.
  EXPECT_EQ(must(note_tag::get_page_tag(conn(), link)).deleted_at, gone.deleted_at);
  EXPECT_EQ(must(entity_tag::get(conn(), on_task)).deleted_at, gone.deleted_at);
  EXPECT_EQ(must(note_tag::get_page_tag(conn(), old_link)).deleted_at, "2000-01-01 00:00:00");
  EXPECT_FALSE(must(note_tag::get_page_tag(conn(), kept_link)).deleted_at.has_value());
  EXPECT_FALSE(must(entity_tag::get(conn(), kept_on_task)).deleted_at.has_value());

  // A tag deleted before still takes live links that point to it.
  add_link("late", p, t);
  // The tag is already marked here, so the call must look for links by tag id whatever the tag's
  // own state.
  must(note_tag::delete_tag(conn(), t, kOpTime));
  EXPECT_EQ(count("SELECT count(*) FROM note_page_tags WHERE tag_id = " + std::to_string(t) +
                  " AND deleted_at IS NULL"),
            0);
  EXPECT_EQ(must(note_tag::get(conn(), t)).deleted_at, gone.deleted_at);
}

}  // namespace
