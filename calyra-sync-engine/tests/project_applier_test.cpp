// Pulled project, project item, project link and entity tag operations.
#include <gtest/gtest.h>

#include "calyra_sync_engine/appliers/entity_tag.h"
#include "calyra_sync_engine/appliers/note.h"
#include "calyra_sync_engine/appliers/project.h"
#include "support/apply_fixture.h"
#include "support/remote_ops.h"

namespace calyra_sync_engine {
namespace {

using namespace testing;
using namespace project;

// The fixture holds a chain of three items, a second top item and a second project, enough to
// check nesting, sibling order and the borders between projects. Parents are created before the
// records that name them, since an operation with an unresolved parent is dropped. L5 has a uuid
// in the middle of the range, so that later links on the same pair can sort on either side of it.
class ProjectApplier : public ::testing::Test {
 protected:
  // Project "P" with items A > B > C and a top item D; project "O" with
  // item X; link A -> D ("L5"). All at kT0.
  void SetUp() override {
    db.create(apply_project, "P", R"({"name":"Plan","description":"d","position":10})");
    db.create(apply_project, "O", R"({"name":"Other"})");
    db.create(apply_project_item, "A",
              R"({"project_uuid":"P","name":"a","start_date":"2024-01-01","percent_complete":150})");
    db.create(apply_project_item, "B", R"({"project_uuid":"P","parent_uuid":"A","name":"b"})");
    db.create(apply_project_item, "C", R"({"project_uuid":"P","parent_uuid":"B","name":"c"})");
    db.create(apply_project_item, "D",
              R"({"project_uuid":"P","parent_uuid":null,"name":"d","percent_complete":-5})");
    db.create(apply_project_item, "X", R"({"project_uuid":"O","name":"x"})");
    db.create(apply_project_link, "L5", R"({"pred_uuid":"A","succ_uuid":"D","lag_days":-2})");
  }
  // The columns go into the statement as written, so a caller may pass a list. The values come
  // back in that order, and index 0 is the first column named.
  SqlRow item(const char* uuid, const char* columns) {
    return db.row("SELECT " + std::string(columns) + " FROM project_items WHERE uuid = '" + uuid + "'");
  }
  // Items refer to their parent by local id while operations use uuids. An expected parent_id
  // therefore has to be looked up.
  SqlValue item_id(const char* uuid) { return item(uuid, "id")[0]; }
  ApplyDb db;
};

// Covers the defaults, the clamping of percentages, the computed positions and what happens under
// missing, foreign or deleted parents.
TEST_F(ProjectApplier, Creates) {
  // No position was sent for O, so it lands 1000 after the highest one: 10 for P gives 1010.
  EXPECT_EQ(db.row("SELECT name, description, status, position, deleted_at FROM projects WHERE uuid = 'O'"),
            (SqlRow{SqlValue("Other"), SqlValue(""), SqlValue("active"), SqlValue(1010), SqlValue()}));
  // The percentage 150 is clamped to 100. As the first top item A gets position 1000.
  EXPECT_EQ(item("A", "position, percent_complete, parent_id"), (SqlRow{SqlValue(1000), SqlValue(100), SqlValue()}));
  // Positions count within one parent. D is the second top item and gets 2000, although B and C
  // were created in between, and its -5 is clamped to 0.
  EXPECT_EQ(item("D", "position, percent_complete"), (SqlRow{SqlValue(2000), SqlValue(0)}));
  // C is the first child of B, so its count starts again at 1000.
  EXPECT_EQ(item("C", "parent_id, position"), (SqlRow{item_id("B"), SqlValue(1000)}));
  // 42.5 is not a whole number and gives 0, not a rounded 42. The position follows the top items A
  // at 1000 and D at 2000.
  EXPECT_EQ(db.apply(apply_project_item, "E", "create", {}, R"({"project_uuid":"P","percent_complete":42.5})", kT1),
            "ok");
  EXPECT_EQ(item("E", "percent_complete, position, is_milestone, notes"),
            (SqlRow{SqlValue(0), SqlValue(3000), SqlValue(0), SqlValue("")}));
  // Dropped: a parent in another project, a dead project. Under a tombstoned
  // parent the item is stored tombstoned, as the parent's delete leaves it.
  ASSERT_EQ(db.apply(apply_project_item, "D", "delete", {}, {}, kT1), "ok");
  ASSERT_EQ(db.apply(apply_project, "O", "delete", {}, {}, kT1), "ok");
  EXPECT_EQ(db.apply(apply_project_item, "F1", "create", {}, R"({"project_uuid":"P","parent_uuid":"X"})", kT2), "ok");
  EXPECT_EQ(db.apply(apply_project_item, "F2", "create", {}, R"({"project_uuid":"P","parent_uuid":"D"})", kT2), "ok");
  EXPECT_EQ(db.apply(apply_project_item, "F3", "create", {}, R"({"project_uuid":"O"})", kT2), "ok");
  // Only F2 is stored. F1 names a parent in project O, and F3 names a project that is already
  // deleted.
  EXPECT_EQ(db.count("SELECT COUNT(*) FROM project_items WHERE uuid LIKE 'F%'"), 1);
  // F2 takes the time of D's delete, kT1, and not its own kT2, so it ends up as if it had been
  // there when D was deleted.
  EXPECT_EQ(item("F2", "deleted_at")[0], SqlValue(kT1));
  // A create carrying deleted_at arrives as a tombstone.
  EXPECT_EQ(db.apply(apply_project, "Z", "create", {}, R"({"name":"gone","deleted_at":"2024-01-01"})", kT2), "ok");
  // The deletion time is stored just as the value carried it, not replaced by the operation's
  // time.
  EXPECT_EQ(db.cell("SELECT deleted_at FROM projects WHERE uuid = 'Z'"), SqlValue("2024-01-01"));
}

// One update of item A and the state expected after it. The columns are a raw select list, and the
// values after it must stand in the same order.
struct ItemUpdate {
  const char* field;
  const char* value;
  const char* columns;
  SqlRow after;
  bool stamps;  // whether updated_at moves to the operation's time
};

// The cases run in order on the same item, so an expectation may rest on earlier ones:
// not_applicable stays 1 after the case that set it. Wrong types differ by field. A milestone flag
// of "yes" becomes 0, while a null name writes nothing. In a move, a null position becomes 0, and
// a parent that is unknown or in another project drops the whole move, position included. A parent
// uuid that is a number does not stop the position 9 from being stored.
TEST_F(ProjectApplier, ItemUpdates) {
  const ItemUpdate cases[] = {
      {"percent_complete", "150", "percent_complete", {SqlValue(100)}, true},
      {"percent_complete", "42.5", "percent_complete", {SqlValue(0)}, true},
      {"progress", "{}", "percent_complete, not_applicable", {SqlValue(0), SqlValue(0)}, false},
      {"progress", R"({"not_applicable":true})", "percent_complete, not_applicable", {SqlValue(0), SqlValue(1)}, true},
      {"progress", R"({"percent_complete":-5})", "percent_complete, not_applicable", {SqlValue(0), SqlValue(1)}, true},
      {"progress", R"({"percent_complete":77})", "percent_complete", {SqlValue(77)}, true},
      {"dates",
       R"({"end_date":"2024-02-01","is_milestone":true})",
       "start_date, end_date, is_milestone",
       {SqlValue("2024-01-01"), SqlValue("2024-02-01"), SqlValue(1)},
       true},
      {"dates",
       R"({"end_date":null})",
       "start_date, end_date, is_milestone",
       {SqlValue("2024-01-01"), SqlValue(), SqlValue(1)},
       true},
      {"dates", R"({"is_milestone":"yes"})", "is_milestone", {SqlValue(0)}, true},
      {"name", "null", "name", {SqlValue("a")}, false},
      {"notes", R"("why")", "notes", {SqlValue("why")}, true},
      {"move", R"({"position":5})", "parent_id, position", {SqlValue(), SqlValue(5)}, true},
      {"move", R"({"parent_uuid":"D","position":null})", "position", {SqlValue(0)}, true},
      {"move", R"({"parent_uuid":null})", "parent_id, position", {SqlValue(), SqlValue(0)}, true},
      {"move", R"({"parent_uuid":"X","position":9})", "parent_id, position", {SqlValue(), SqlValue(0)}, false},
      {"move", R"({"parent_uuid":"nope","position":9})", "position", {SqlValue(0)}, false},
      {"move", R"({"parent_uuid":7,"position":9})", "parent_id, position", {SqlValue(), SqlValue(9)}, true},
  };
  int ms = 0;
  for (const ItemUpdate& c : cases) {
    SCOPED_TRACE(std::string(c.field) + " = " + c.value);
    // Each case has a later time than the one before, so the gate always passes. Where nothing is
    // written, the value is the cause and not the time.
    const std::string ts = fmt_ts(++ms);
    // Read before the operation, because a case that writes nothing must leave the time of
    // whichever earlier case wrote last.
    const SqlValue before = item("A", "updated_at")[0];
    EXPECT_EQ(db.apply(apply_project_item, "A", "update", c.field, c.value, ts), "ok");
    EXPECT_EQ(item("A", c.columns), c.after);
    EXPECT_EQ(item("A", "updated_at")[0], c.stamps ? SqlValue(ts) : before);
  }
}

TEST_F(ProjectApplier, MoveUnderADeletedParentDeletesTheSubtreeAndItsLinks) {
  // The link reaches C, two levels below the item's old parent, so the check covers descendants of
  // the moved item and not just the item itself.
  ASSERT_EQ(db.apply(apply_project_link, "L1", "create", {}, R"({"pred_uuid":"D","succ_uuid":"C"})", kT0), "ok");
  ASSERT_EQ(db.apply(apply_project_item, "D", "delete", {}, {}, kT1), "ok");
  ASSERT_EQ(db.cell("SELECT deleted_at FROM project_links WHERE uuid = 'L5'"), SqlValue(kT1));
  // The move is made, then D's delete takes B's subtree at D's time.
  EXPECT_EQ(db.apply(apply_project_item, "B", "update", "move", R"({"parent_uuid":"D","position":3})", kT2), "ok");
  // The new parent and position are kept on the tombstone, but the name is blanked. The deletion
  // time is D's kT1, not the move's kT2.
  EXPECT_EQ(item("B", "parent_id, position, name, deleted_at"),
            (SqlRow{item_id("D"), SqlValue(3), SqlValue(""), SqlValue(kT1)}));
  // Only the first column is compared. C was never named by the move and ends because it sits
  // under B.
  EXPECT_EQ(item("C", "deleted_at, start_date")[0], SqlValue(kT1));
  EXPECT_EQ(db.cell("SELECT deleted_at FROM project_links WHERE uuid = 'L1'"), SqlValue(kT1));
  // The old parent A is not part of the moved subtree and stays live.
  EXPECT_EQ(item("A", "deleted_at")[0], SqlValue());
}

TEST_F(ProjectApplier, ProjectUpdatesAndDelete) {
  EXPECT_EQ(db.apply(apply_project, "P", "update", "status", R"("archived")", kT1), "ok");
  // At kT2 the gate passes, so an unknown field is an error. It must leave the stored time alone.
  EXPECT_EQ(db.apply(apply_project, "P", "update", "owner", R"("me")", kT2), "unknown project update field: owner");
  EXPECT_EQ(db.apply(apply_project, "P", "update", {}, {}, kT2), "invalid argument: update requires field");
  // This name is older than the status update at kT1, so it is skipped and "Plan" stays. The gate
  // works on the project's one updated_at, not on a time for each field.
  EXPECT_EQ(db.apply(apply_project, "P", "update", "name", R"("old")", kT0), "ok");
  EXPECT_EQ(db.row("SELECT status, name FROM projects WHERE uuid = 'P'"),
            (SqlRow{SqlValue("archived"), SqlValue("Plan")}));
  // The project delete also reaches links from items tombstoned earlier.
  ASSERT_EQ(db.apply(apply_project_item, "A", "update", "dates", R"({"start_date":"x"})", kT1), "ok");
  // A is tombstoned directly in the table so that its link and its start date survive. A delete
  // through the applier would have dealt with the link already.
  db.exec("UPDATE project_items SET deleted_at = '2024-05-01 10:00:01.500' WHERE uuid = 'A'");
  EXPECT_EQ(db.apply(apply_project, "P", "delete", {}, {}, kT2), "ok");
  EXPECT_EQ(db.cell("SELECT deleted_at FROM project_links WHERE uuid = 'L5'"), SqlValue(kT2));
  EXPECT_EQ(item("D", "deleted_at, name, notes")[0], SqlValue(kT2));
  // The project's delete skips an item that is already a tombstone: A keeps its earlier time and
  // even its start date "x".
  EXPECT_EQ(item("A", "deleted_at, start_date"), (SqlRow{SqlValue("2024-05-01 10:00:01.500"), SqlValue("x")}));
  // The texts are blanked, while the status is kept as it was last set.
  EXPECT_EQ(db.row("SELECT name, description, status, deleted_at FROM projects WHERE uuid = 'P'"),
            (SqlRow{SqlValue(""), SqlValue(""), SqlValue("archived"), SqlValue(kT2)}));
  EXPECT_EQ(item("X", "deleted_at")[0], SqlValue());
}

// At most one link may be live for a predecessor and successor, and the smallest uuid wins,
// whatever the order of arrival. L9 loses to L5 at once, L3 then replaces L5, and L2 replaces L3.
// The reverse pair is a different link, so R1 lives beside L2. A link from an item to itself,
// across projects or without a successor is not stored at all.
TEST_F(ProjectApplier, LinksConvergeOnTheOrderedPair) {
  EXPECT_EQ(db.row("SELECT lag_days FROM project_links WHERE uuid = 'L5'"), (SqlRow{SqlValue(-2)}));
  // The inserted flag tells whether a row exists afterwards, live or not. A link that loses at
  // once, such as L9, still counts as inserted.
  struct Case {
    const char* uuid;
    const char* value;
    const char* ts;
    bool inserted;
  } cases[] = {
      {"L9", R"({"pred_uuid":"A","succ_uuid":"D"})", "2024-05-01 10:00:01.000", true},   // larger uuid: retired
      {"L3", R"({"pred_uuid":"A","succ_uuid":"D"})", "2024-05-01 10:00:01.000", true},   // smaller: L5 retired
      {"L2", R"({"pred_uuid":"A","succ_uuid":"D"})", "2024-05-01 10:00:01.001", true},   // smaller still
      {"R1", R"({"pred_uuid":"D","succ_uuid":"A"})", "2024-05-01 10:00:01.000", true},   // the reverse pair
      {"S1", R"({"pred_uuid":"A","succ_uuid":"A"})", "2024-05-01 10:00:01.000", false},  // self-link
      {"S2", R"({"pred_uuid":"A","succ_uuid":"X"})", "2024-05-01 10:00:01.000", false},  // across projects
      {"S3", R"({"pred_uuid":"A"})", "2024-05-01 10:00:01.000", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.uuid);
    EXPECT_EQ(db.apply(apply_project_link, c.uuid, "create", {}, c.value, c.ts), "ok");
    EXPECT_EQ(db.count("SELECT COUNT(*) FROM project_links WHERE uuid = '" + std::string(c.uuid) + "'"),
              c.inserted ? 1 : 0);
  }
  // The inner query sorts the uuids before they are joined, so the expected text does not depend
  // on the order of the rows.
  EXPECT_EQ(db.row("SELECT group_concat(uuid) FROM (SELECT uuid FROM project_links WHERE deleted_at IS NULL "
                   "ORDER BY uuid)"),
            (SqlRow{SqlValue("L2,R1")}));
  // Each link of the pair that is not live ends at the later of its own
  // create and the live link's, whichever live link it lost to first.
  EXPECT_EQ(db.cell("SELECT group_concat(uuid || ' ' || deleted_at, ', ') FROM (SELECT uuid, deleted_at FROM "
                    "project_links WHERE deleted_at IS NOT NULL ORDER BY uuid)"),
            SqlValue("L3 2024-05-01 10:00:01.001, L5 2024-05-01 10:00:01.001, L9 2024-05-01 10:00:01.001"));
  EXPECT_EQ(db.apply(apply_project_link, "L2", "update", "lag_days", "3", kT3), "ok");
  // The ends of a link cannot be changed after its create. The time is later than the lag update's
  // kT3, so the gate passes and the field is looked at.
  EXPECT_EQ(db.apply(apply_project_link, "L2", "update", "pred_uuid", R"("D")", "2024-05-01 10:00:04.000"),
            "unknown project_link update field: pred_uuid");
  EXPECT_EQ(db.cell("SELECT lag_days FROM project_links WHERE uuid = 'L2'"), SqlValue(3));
  // The delete carries the same time as the lag update and still takes effect. An update would
  // need a strictly newer one.
  EXPECT_EQ(db.apply(apply_project_link, "L2", "delete", {}, {}, kT3), "ok");
  EXPECT_EQ(db.cell("SELECT deleted_at FROM project_links WHERE uuid = 'L2'"), SqlValue(kT3));
}

// Entity tags tie a tag to any kind of entity. The fixture offers one live tag and one deleted tag
// to point at.
class EntityTagApplier : public ::testing::Test {
 protected:
  // An ASSERT that fails in SetUp keeps the test body from running, so no test works on a
  // half-built state.
  void SetUp() override {
    ASSERT_EQ(db.apply(note::apply_note_tag, "T", "create", {}, R"({"name":"red"})", kT0), "ok");
    ASSERT_EQ(db.apply(note::apply_note_tag, "DEAD", "create", {}, R"({"name":"old"})", kT0), "ok");
    // Deleted at the time of its own create. Links made on this tag later must end at kT0.
    ASSERT_EQ(db.apply(note::apply_note_tag, "DEAD", "delete", {}, {}, kT0), "ok");
  }
  // Joins the live uuids in sorted order. The aggregate gives null when no row matches, which is
  // turned into an empty string here.
  std::string live() {
    const SqlValue v =
        db.cell("SELECT group_concat(uuid) FROM (SELECT uuid FROM entity_tags WHERE deleted_at IS NULL ORDER BY uuid)");
    return v.text() ? *v.text() : "";
  }
  ApplyDb db;
};

// A triple is the entity kind, the entity uuid and the tag. As with project links, the smallest
// uuid stays live and the others are kept as tombstones. The same entity uuid under the kind
// "list" makes another triple, so F1 lives beside E2.
TEST_F(EntityTagApplier, CreatesSettleTheirTriple) {
  const char* tag_task = R"({"entity_kind":"task","entity_uuid":"t1","tag_uuid":"T"})";
  // The last member is the whole live list after the case, not just the fate of the link created.
  // An unchanged list shows that the operation had no live effect.
  struct Case {
    const char* uuid;
    const char* value;
    const char* ts;
    const char* live_after;
  } cases[] = {
      {"E5", tag_task, "2024-05-01 10:00:01.000", "E5"},
      {"E7", tag_task, "2024-05-01 10:00:01.000", "E5"},
      {"E3", tag_task, "2024-05-01 10:00:01.000", "E3"},
      {"E2", tag_task, "2024-05-01 10:00:01.001", "E2"},
      {"E5", tag_task, "2024-05-01 10:00:09.000", "E2"},  // a stored uuid is not created again
      {"F1", R"({"entity_kind":"list","entity_uuid":"t1","tag_uuid":"T"})", "2024-05-01 10:00:01.000", "E2,F1"},
      // Made on a tag deleted meanwhile: stored, ended with the tag.
      {"F0", R"({"entity_kind":"task","entity_uuid":"t1","tag_uuid":"DEAD"})", kT1.data(), "E2,F1"},
      {"F2", R"({"entity_kind":"task","entity_uuid":"t1","tag_uuid":"nope"})", kT1.data(), "E2,F1"},
      {"F3", R"({"entity_kind":"task","entity_uuid":"t1","tag_uuid":5})", kT1.data(), "E2,F1"},
      {"F4", R"({"entity_kind":"task","tag_uuid":"T"})", kT1.data(), "E2,F1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.uuid) + " at " + c.ts);
    EXPECT_EQ(db.apply(entity_tag::apply_entity_tag, c.uuid, "create", {}, c.value, c.ts), "ok");
    EXPECT_EQ(live(), c.live_after);
  }
  // Stored are E5, E7, E3, E2, F1 and F0. The second create of E5 adds no row, and F2, F3 and F4
  // are dropped for an unknown tag, a non-string tag and a missing entity uuid.
  EXPECT_EQ(db.count("SELECT COUNT(*) FROM entity_tags"), 6);
  EXPECT_EQ(db.cell("SELECT deleted_at FROM entity_tags WHERE uuid = 'E3'"), SqlValue("2024-05-01 10:00:01.001"));
  // E7 had already lost to E5 at 01.000. Its end moves on to 01.001, the create time of E2, so it
  // matches what E7 would get if it met E2 first.
  EXPECT_EQ(db.cell("SELECT deleted_at FROM entity_tags WHERE uuid = 'E7'"), SqlValue("2024-05-01 10:00:01.001"));
  // The two times have different sources: deleted_at is the tag's own delete, updated_at is the
  // create of the link.
  EXPECT_EQ(db.row("SELECT deleted_at, updated_at FROM entity_tags WHERE uuid = 'F0'"),
            (SqlRow{SqlValue(kT0), SqlValue(kT1)}));
  EXPECT_EQ(db.apply(entity_tag::apply_entity_tag, "X", "create", {}, "{", kT1).rfind("invalid argument: ", 0), 0u);
}

TEST_F(EntityTagApplier, UpdatesAndDeletes) {
  // The entity is not looked up, so a link may be stored for one that is not known here. Only the
  // tag has to exist.
  ASSERT_EQ(db.apply(entity_tag::apply_entity_tag, "E", "create", {},
                     R"({"entity_kind":"event","entity_uuid":"missing","tag_uuid":"T"})", kT1),
            "ok");
  // Entity tags have nothing to update. An update is accepted and ignored, without a field and, as
  // the next line shows, even with malformed JSON.
  EXPECT_EQ(db.apply(entity_tag::apply_entity_tag, "E", "update", {}, {}, kT2), "ok");
  EXPECT_EQ(db.apply(entity_tag::apply_entity_tag, "E", "update", "tag_uuid", "{", kT2), "ok");
  // Recorded as the pull records them: a link ends at its earliest delete,
  // read from the history.
  EXPECT_EQ(testing::deliver_as_pulled(db, {testing::deletion("entity_tag", "E", kT2),
                                            testing::deletion("entity_tag", "E", kT3)}),
            "ok");
  EXPECT_EQ(db.apply(entity_tag::apply_entity_tag, "nope", "delete", {}, {}, kT3), "ok");
  // Of the two deletes the earlier one, kT2, sets the end. The entity's kind and uuid are kept on
  // the tombstone.
  EXPECT_EQ(db.row("SELECT entity_kind, entity_uuid, deleted_at, updated_at FROM entity_tags WHERE uuid = 'E'"),
            (SqlRow{SqlValue("event"), SqlValue("missing"), SqlValue(kT2), SqlValue(kT2)}));
  EXPECT_EQ(db.apply(entity_tag::apply_entity_tag, "E", "merge", {}, {}, kT3),
            "invalid argument: unknown entity_tag operation: merge");
}

}  // namespace
}  // namespace calyra_sync_engine
