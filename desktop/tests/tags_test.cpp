/*
 * Runs the tag commands against a notes database and checks both what they answer and what they
 * leave in the tables. A tag can be assigned to a note page through `note_page_tags`, or to any
 * kind of entity through `entity_tags`, and each test builds its pages and tags with the fixture's
 * helpers first. Listings are compared with direct counts of live rows, because a row can be live
 * and still not be listed. The `logged()` count, taken before and after a call, shows whether the
 * call wrote anything.
 */
#include "app_lib/commands/tags.h"

#include <gtest/gtest.h>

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

class TagsTest : public testing::NotesTest {
 protected:
  std::string page(const std::string& title) {
    return ok(add_note_page(state(), std::nullopt, title, "page", std::nullopt));
  }
  std::string tag(const std::string& name, std::optional<std::string> color = std::nullopt) {
    return ok(add_note_tag(state(), name, std::move(color)));
  }
  // Counts links that are not deleted themselves, even if their page or tag is. The listing is
  // stricter, so the two numbers can differ.
  std::int64_t live_page_links() { return count("SELECT COUNT(*) FROM note_page_tags WHERE deleted_at IS NULL"); }
  std::int64_t live_entity_tags() { return count("SELECT COUNT(*) FROM entity_tags WHERE deleted_at IS NULL"); }
};

TEST_F(TagsTest, AddPlacesTrimsAndAnswersTheUuidReadBack) {
  EXPECT_TRUE(ok(list_note_tags(state())).empty());
  EXPECT_TRUE(ok(list_note_page_tags(state())).empty());
  EXPECT_TRUE(ok(list_entity_tags(state())).empty());
  // The blanks around the name must be gone when it is read back. The next tag then has the same
  // name, which is allowed: it gets a uuid of its own.
  const std::string first = tag("  urgent ", "#f00");
  const std::string second = tag("urgent");
  EXPECT_NE(first, second);
  auto tags = ok(list_note_tags(state()));
  ASSERT_EQ(tags.size(), 2u);
  EXPECT_EQ(tags[0].uuid, first);
  EXPECT_EQ(tags[0].name, "urgent");
  EXPECT_EQ(tags[0].color, "#f00");
  // Positions go up in steps of 1000, so the first tag is at 1000 and the second at 2000.
  EXPECT_EQ(tags[0].position, 1000);
  EXPECT_EQ(tags[1].uuid, second);
  EXPECT_EQ(tags[1].position, 2000);
  EXPECT_EQ(tags[1].color, std::nullopt);
  // Reads the row directly, to show that the uuid answered is the one stored.
  EXPECT_EQ(text("SELECT uuid FROM note_tags WHERE position = 1000"), first);
}

TEST_F(TagsTest, UpdateSetsBothNameAndColour) {
  const std::string t = tag("old", "blue");
  // Passing no colour clears "blue" instead of keeping it, so a caller that only renames a tag has
  // to send the old colour again.
  ASSERT_EQ(ok(update_note_tag(state(), t, " new ", std::nullopt)), std::monostate{});
  auto tags = ok(list_note_tags(state()));
  ASSERT_EQ(tags.size(), 1u);
  EXPECT_EQ(tags[0].name, "new");
  EXPECT_EQ(tags[0].color, std::nullopt);
  EXPECT_EQ(to_json_text(tags[0]), "{\"uuid\":\"" + t + "\",\"name\":\"new\",\"color\":null,\"position\":1000,"
                                                        "\"updatedAt\":\"" + tags[0].updated_at + "\"}");
  ASSERT_TRUE(update_note_tag(state(), t, "new", "red"));
  EXPECT_EQ(ok(list_note_tags(state()))[0].color, "red");
}

TEST_F(TagsTest, PageLinksAreMadeOnceAndRemovedTogether) {
  const std::string p = page("page"), t = tag("tag");
  ASSERT_EQ(ok(add_note_page_tag(state(), p, t)), std::monostate{});
  // Taken after the first link is made. The repeated add succeeds but must leave this count
  // unchanged, so it logs no second change.
  const std::int64_t log = logged();
  ASSERT_EQ(ok(add_note_page_tag(state(), p, t)), std::monostate{});
  EXPECT_EQ(live_page_links(), 1);
  EXPECT_EQ(logged(), log);
  auto links = ok(list_note_page_tags(state()));
  ASSERT_EQ(links.size(), 1u);
  EXPECT_EQ(links[0].page_uuid, p);
  EXPECT_EQ(links[0].tag_uuid, t);
  EXPECT_EQ(to_json_text(links[0]),
            "{\"uuid\":\"" + links[0].uuid + "\",\"pageUuid\":\"" + p + "\",\"tagUuid\":\"" + t + "\"}");

  // A second live link of the pair, as sync can bring.
  exec("INSERT INTO note_page_tags (uuid, page_id, tag_id) SELECT ?1, page_id, tag_id FROM note_page_tags",
       {std::string("ffffffff-0000-4000-8000-000000000000")});
  EXPECT_EQ(live_page_links(), 2);
  // Removes every live link of the pair and not just one: the count goes from 2 to 0.
  ASSERT_EQ(ok(remove_note_page_tag(state(), p, t)), std::monostate{});
  EXPECT_EQ(live_page_links(), 0);
  const std::int64_t after_remove = logged();
  // Removing a link that is already gone succeeds and logs nothing.
  ASSERT_EQ(ok(remove_note_page_tag(state(), p, t)), std::monostate{});
  EXPECT_EQ(logged(), after_remove);
}

TEST_F(TagsTest, PageLinkListingDropsLinksWhosePageOrTagIsNotLive) {
  const std::string kept_page = page("kept"), gone_page = page("gone");
  const std::string kept_tag = tag("kept"), gone_tag = tag("gone");
  struct Link {
    const char* name;
    std::string page, tag;
    bool listed;
  };
  // The four combinations of live and deleted ends. Only the first may be listed, although all
  // four links stay live in the table, so the filtering happens when the links are read.
  const Link links[] = {{"both live", kept_page, kept_tag, true},
                        {"page deleted", gone_page, kept_tag, false},
                        {"tag deleted", kept_page, gone_tag, false},
                        {"both deleted", gone_page, gone_tag, false}};
  for (const Link& l : links) ASSERT_TRUE(add_note_page_tag(state(), l.page, l.tag)) << l.name;
  soft_delete("note_pages", gone_page);  // the links themselves stay live
  soft_delete("note_tags", gone_tag);
  EXPECT_EQ(live_page_links(), 4);
  auto listed = ok(list_note_page_tags(state()));
  ASSERT_EQ(listed.size(), 1u);
  EXPECT_EQ(listed[0].page_uuid, kept_page);
  EXPECT_EQ(listed[0].tag_uuid, kept_tag);
  // Linking to deleted rows is accepted but never shown.
  ASSERT_TRUE(add_note_page_tag(state(), gone_page, kept_tag));
  EXPECT_EQ(ok(list_note_page_tags(state())).size(), 1u);
}

TEST_F(TagsTest, EntityTagsLookAtTheTagOnly) {
  const std::string t = tag("t"), gone = tag("gone");
  // The task does not exist, yet the tag is assigned: only the tag's uuid is looked up. The
  // repeated call adds no second row.
  ASSERT_EQ(ok(add_entity_tag(state(), "task", "no-such-task", t)), std::monostate{});
  ASSERT_EQ(ok(add_entity_tag(state(), "task", "no-such-task", t)), std::monostate{});
  EXPECT_EQ(live_entity_tags(), 1);
  ASSERT_TRUE(add_entity_tag(state(), "", "", t));  // never validated
  ASSERT_TRUE(delete_note_tag(state(), gone));
  ASSERT_TRUE(add_entity_tag(state(), "event", "e", gone));  // stored, not listed
  auto listed = ok(list_entity_tags(state()));
  // The two are the task's assignment and the one with an empty kind and uuid; the event's is
  // hidden because its tag is deleted.
  ASSERT_EQ(listed.size(), 2u);
  for (const auto& e : listed) EXPECT_EQ(e.tag_uuid, t);
  // Finds the task's row by its kind, so the test does not depend on the order of the listing.
  const EntityTagDto* task = listed[0].entity_kind == "task" ? &listed[0] : &listed[1];
  EXPECT_EQ(task->entity_uuid, "no-such-task");
  EXPECT_EQ(to_json_text(*task), "{\"uuid\":\"" + task->uuid +
                                     "\",\"entityKind\":\"task\",\"entityUuid\":\"no-such-task\",\"tagUuid\":\"" + t +
                                     "\"}");

  ASSERT_EQ(ok(remove_entity_tag(state(), "task", "no-such-task", t)), std::monostate{});
  ASSERT_EQ(ok(remove_entity_tag(state(), "task", "no-such-task", t)), std::monostate{});
  EXPECT_EQ(ok(list_entity_tags(state())).size(), 1u);
}

// Unlike a `soft_delete` on the tag's row alone, the command also removes the tag's assignments.
// The page's link to the other tag must survive.
TEST_F(TagsTest, DeletingATagTakesItsAssignments) {
  const std::string p = page("p"), t = tag("t"), other = tag("other");
  ASSERT_TRUE(add_note_page_tag(state(), p, t));
  ASSERT_TRUE(add_note_page_tag(state(), p, other));
  ASSERT_TRUE(add_entity_tag(state(), "list", "l", t));
  ASSERT_EQ(ok(delete_note_tag(state(), t)), std::monostate{});
  auto tags = ok(list_note_tags(state()));
  ASSERT_EQ(tags.size(), 1u);
  EXPECT_EQ(tags[0].uuid, other);
  auto links = ok(list_note_page_tags(state()));
  ASSERT_EQ(links.size(), 1u);
  EXPECT_EQ(links[0].tag_uuid, other);
  EXPECT_TRUE(ok(list_entity_tags(state())).empty());
  // An empty listing could also come from the filter on deleted tags, so the rows themselves are
  // counted too.
  EXPECT_EQ(live_entity_tags(), 0);
}

TEST_F(TagsTest, UnknownUuidsWriteNothingAndThePageIsResolvedFirst) {
  const std::string p = page("p"), t = tag("t");
  const std::string missing(kMissingUuid);
  // A page's uuid is no tag's: each uuid is read from its own table.
  const std::string page_as_tag = p;
  // Taken after the page and the tag are created, so that only writes by the failing calls below
  // could change it.
  const std::int64_t log = logged();
  EXPECT_EQ(failure(update_note_tag(state(), missing, "n", std::nullopt)), kNoRows);
  EXPECT_EQ(failure(delete_note_tag(state(), missing)), kNoRows);
  EXPECT_EQ(failure(add_note_page_tag(state(), missing, t)), kNoRows);
  EXPECT_EQ(failure(add_note_page_tag(state(), p, missing)), kNoRows);
  EXPECT_EQ(failure(add_note_page_tag(state(), p, page_as_tag)), kNoRows);
  EXPECT_EQ(failure(remove_note_page_tag(state(), missing, t)), kNoRows);
  EXPECT_EQ(failure(remove_note_page_tag(state(), p, missing)), kNoRows);
  // `p` is no task, but that is not checked; the call fails because of the missing tag alone.
  EXPECT_EQ(failure(add_entity_tag(state(), "task", p, missing)), kNoRows);
  EXPECT_EQ(failure(remove_entity_tag(state(), "task", p, missing)), kNoRows);
  EXPECT_EQ(logged(), log);
  // Neither count can be negative, so a sum of 0 means that both tables have no live rows.
  EXPECT_EQ(live_page_links() + live_entity_tags(), 0);
}

}  // namespace
}  // namespace app_lib::commands
