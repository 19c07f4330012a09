/*
 * Checks links between tags and entities, where a link is a kind, an entity uuid and a tag id. add
 * returns the new row's id, or nothing if the same link is already live. remove marks the matching
 * live rows and returns a uuid, or nothing if there were none.
 */
#include "calyra_core/models/entity_tag.h"

#include <gtest/gtest.h>

#include "calyra_core/models/note_tag.h"
#include "notes_fixture.h"
#include "support/temp_db.h"

using calyra_core::testing::kOpTime;

using namespace calyra_core;
using namespace calyra_core::models;
using calyra_core::testing::must;

namespace {

class EntityTagTest : public calyra_core::testing::NotesTest {
 protected:
  std::int64_t tag() { return must(note_tag::add(conn(), "t", std::nullopt)); }
  // Inserts straight into the table, because add chooses no uuid from its caller and makes no
  // second live row for the same link.
  void add_row(std::string_view uuid, std::string_view kind, std::string_view entity, std::int64_t tag_id) {
    must(conn().execute("INSERT INTO entity_tags (uuid, entity_kind, entity_uuid, tag_id) VALUES (?1, ?2, ?3, ?4)",
                        {uuid, kind, entity, tag_id}));
  }
};

TEST_F(EntityTagTest, AddOncePerKindEntityAndTag) {
  auto t = tag();
  auto first = must(entity_tag::add(conn(), "task", "e-1", t));
  ASSERT_TRUE(first.has_value());
  EXPECT_EQ(must(entity_tag::add(conn(), "task", "e-1", t)), std::nullopt);
  // The kind is part of the link, so the same entity uuid and tag under event make a new row. It
  // is also free text, as the next call shows.
  EXPECT_TRUE(must(entity_tag::add(conn(), "event", "e-1", t)).has_value());
  auto odd = must(entity_tag::add(conn(), "Not A Kind", "e-1", t));
  ASSERT_TRUE(odd.has_value());
  EXPECT_EQ(must(entity_tag::get(conn(), *odd)).entity_kind, "Not A Kind");
  EXPECT_EQ(count("SELECT count(*) FROM entity_tags"), 3);

  auto row = must(entity_tag::get(conn(), *first));
  EXPECT_EQ(row.entity_kind, "task");
  EXPECT_EQ(row.entity_uuid, "e-1");
  EXPECT_EQ(row.tag_id, t);
  EXPECT_EQ(entity_tag::get(conn(), 999).error().display(), "sqlite: Query returned no rows");
  EXPECT_EQ(entity_tag::add(conn(), "task", "e-1", 999).error().display(), "sqlite: FOREIGN KEY constraint failed");
}

TEST_F(EntityTagTest, RemoveMarksEveryLiveRowAndReportsTheSmallestUuid) {
  auto t = tag();
  EXPECT_EQ(must(entity_tag::remove(conn(), "task", "e-1", t, kOpTime)), std::nullopt);
  // Two live rows hold the same link. One remove marks both and returns 3, the smaller uuid, while
  // the row of kind list stays live.
  add_row("9", "task", "e-1", t);
  add_row("3", "task", "e-1", t);
  add_row("5", "list", "e-1", t);
  EXPECT_EQ(must(entity_tag::remove(conn(), "task", "e-1", t, kOpTime)), "3");
  EXPECT_EQ(must(entity_tag::remove(conn(), "task", "e-1", t, kOpTime)), std::nullopt);

  auto live = must(entity_tag::list(conn()));
  ASSERT_EQ(live.size(), 1u);
  EXPECT_EQ(live[0].uuid, "5");

  auto again = must(entity_tag::add(conn(), "task", "e-1", t));
  ASSERT_TRUE(again.has_value());
  // Removed rows neither block a new link nor come back to life: two marked rows and the new one
  // make three.
  EXPECT_EQ(count("SELECT count(*) FROM entity_tags WHERE entity_kind = 'task'"), 3);
}

TEST_F(EntityTagTest, ListIsByUuidAndDropsRowsOfDeletedTags) {
  auto t = tag();
  auto doomed = tag();
  add_row("c", "task", "e-1", t);
  add_row("a", "saved_page", "e-9", t);
  add_row("b", "event", "e-2", t);
  // Uuid 0 would sort first, so its absence below shows that deleting the tag took the row out of
  // the list.
  add_row("0", "task", "e-1", doomed);
  must(note_tag::delete_tag(conn(), doomed, kOpTime));
  std::vector<std::string> uuids;
  for (const auto& row : must(entity_tag::list(conn()))) uuids.push_back(row.uuid);
  EXPECT_EQ(uuids, (std::vector<std::string>{"a", "b", "c"}));
}

}  // namespace
