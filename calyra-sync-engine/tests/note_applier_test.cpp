// Pulled note tag, page, block, page tag and attachment operations.
#include <gtest/gtest.h>

#include <map>

#include "calyra_sync_engine/appliers/note.h"
#include "calyra_sync_engine/appliers/note_db.h"
#include "support/apply_fixture.h"

namespace calyra_sync_engine {
namespace {

using namespace testing;
using namespace note;

// Starts each test from the same small tree in its own database, since the framework builds a new
// fixture object per test. Expected times such as kT1 are later than the kT0 of these rows, so a
// test's first update of a row passes the time comparison, and a row that still shows kT0 was not
// written.
class NoteApplier : public ::testing::Test {
 protected:
  // Page tree P > C > G, a root page Q, tag "T" on C, block "B" and
  // attachment "A" on G, a note database table "DT" on G; all at kT0.
  void SetUp() override {
    // Parents must come before children, and pages and tags before what refers to them: a create
    // whose page, parent page or tag is unknown stores nothing, so another order would silently
    // leave the tree incomplete.
    db.create(apply_note_page, "P", R"({"title":"Root","icon":"*","favorite":true,"position":3})");
    db.create(apply_note_page, "C", R"({"title":"Child","parent_uuid":"P","kind":"folder"})");
    db.create(apply_note_page, "G", R"({"title":"Grandchild","parent_uuid":"C","kind":"database"})");
    db.create(apply_note_page, "Q", R"({"title":"Other"})");
    db.create(apply_note_tag, "T", R"({"name":"red","color":"#f00","position":1})");
    db.create(apply_note_page_tag, "PT", R"({"page_uuid":"C","tag_uuid":"T"})");
    db.create(apply_note_block, "B", R"({"page_uuid":"G","content":"{\"t\":1}","plain_text":"one"})");
    db.create(apply_note_attachment, "A", R"({"page_uuid":"G","mime":"image/png","data_base64":"AAE="})");
    db.create(note_db::apply_note_db_table, "DT", R"({"page_uuid":"G"})");
  }
  // Tests index into this row by column order: 0 is the title, 4 the kind, 5 the parent_id and 6
  // the deleted_at. Changing the SELECT list means changing those indexes too.
  SqlRow page(const char* uuid) {
    return db.row("SELECT title, icon, favorite, position, kind, parent_id, deleted_at FROM note_pages WHERE uuid = '" +
                  std::string(uuid) + "'");
  }
  // Operations name pages by uuid while the table links them by local row id, so expected parents
  // are looked up here instead of being written as numbers.
  SqlValue id_of(const char* uuid) {
    return db.cell("SELECT id FROM note_pages WHERE uuid = '" + std::string(uuid) + "'");
  }
  ApplyDb db;
};

// Covers stored values, defaults and the effect of the parent's state. A kind is matched by case,
// so "Folder" is not recognised and falls back to "page".
TEST_F(NoteApplier, PageCreates) {
  EXPECT_EQ(page("P"), (SqlRow{SqlValue("Root"), SqlValue("*"), SqlValue(1), SqlValue(3), SqlValue("page"), SqlValue(),
                               SqlValue()}));
  EXPECT_EQ(page("C")[4], SqlValue("folder"));
  EXPECT_EQ(page("C")[5], id_of("P"));
  EXPECT_EQ(db.apply(apply_note_page, "N", "create", {}, R"({"kind":"Folder"})", kT1), "ok");
  EXPECT_EQ(page("N"),
            (SqlRow{SqlValue(""), SqlValue(), SqlValue(0), SqlValue(0), SqlValue("page"), SqlValue(), SqlValue()}));
  // Under a tombstoned parent the page is stored tombstoned, as the
  // parent's delete leaves it had it come second; under an unknown parent
  // nothing is created.
  ASSERT_EQ(db.apply(apply_note_page, "Q", "delete", {}, {}, kT1), "ok");
  EXPECT_EQ(db.apply(apply_note_page, "N2", "create", {}, R"({"parent_uuid":"Q"})", kT2), "ok");
  EXPECT_EQ(db.apply(apply_note_page, "N3", "create", {}, R"({"parent_uuid":"nope"})", kT2), "ok");
  EXPECT_EQ(db.apply(apply_note_page, "Q", "create", {}, R"({"title":"back"})", kT2), "ok");
  // Six rows are P, C, G, Q, N and N2. N3 is missing because its parent is unknown, and the
  // repeated create of Q adds nothing.
  EXPECT_EQ(db.count("SELECT COUNT(*) FROM note_pages"), 6);
  // N2 was created at kT2 but carries kT1, the time of its parent's delete.
  EXPECT_EQ(page("N2")[6], SqlValue(kT1));
  EXPECT_EQ(page("Q")[6], SqlValue(kT1));
}

struct FieldCase {
  ApplierFn applier;
  const char* uuid;
  const char* field;
  // An empty optional means the operation carries no value at all, which differs from the JSON
  // text "null": a null can clear a column, as it does for a page's icon.
  std::optional<const char*> value;
  const char* column;
  SqlValue expected;
  bool writes;  // whether updated_at moves to the operation's time
};

TEST_F(NoteApplier, FieldUpdates) {
  // The cases run in order on the same rows and nothing is reset, so an expected value may come
  // from an earlier case: the name is still "blue" after the colour was set to null. Sent under
  // name or content, an object acts as a patch of several columns and leaves alone those it does
  // not mention. For favorite, only the JSON value true gives 1; the string "true" and even
  // malformed text give 0 and still count as a write.
  const FieldCase cases[] = {
      {apply_note_tag, "T", "name", R"("blue")", "name", SqlValue("blue"), true},
      {apply_note_tag, "T", "name", R"({"color":null})", "color", SqlValue(), true},
      {apply_note_tag, "T", "name", R"({"color":null})", "name", SqlValue("blue"), true},
      {apply_note_tag, "T", "color", R"("#0f0")", "color", SqlValue("#0f0"), true},
      {apply_note_tag, "T", "name", R"({"name":"green"})", "color", SqlValue("#0f0"), true},
      {apply_note_tag, "T", "name", R"({"name":"green"})", "name", SqlValue("green"), true},
      {apply_note_tag, "T", "name", "[1]", "name", SqlValue("green"), false},
      {apply_note_tag, "T", "name", std::nullopt, "name", SqlValue("green"), false},
      {apply_note_tag, "T", "position", R"("x")", "position", SqlValue(0), true},
      {apply_note_page, "P", "title", "null", "title", SqlValue("Root"), false},
      {apply_note_page, "P", "title", R"("Home")", "title", SqlValue("Home"), true},
      {apply_note_page, "P", "icon", "null", "icon", SqlValue(), true},
      {apply_note_page, "P", "favorite", R"("true")", "favorite", SqlValue(0), true},
      {apply_note_page, "P", "favorite", "true", "favorite", SqlValue(1), true},
      {apply_note_page, "P", "favorite", "{bad", "favorite", SqlValue(0), true},
      {apply_note_page, "P", "position", "12", "position", SqlValue(12), true},
      {apply_note_block, "B", "plain_text", "null", "plain_text", SqlValue(""), true},
      {apply_note_block, "B", "block_type", "null", "block_type", SqlValue("paragraph"), false},
      {apply_note_block, "B", "block_type", R"("heading")", "block_type", SqlValue("heading"), true},
      {apply_note_block, "B", "content", R"("{\"t\":2}")", "content", SqlValue(R"({"t":2})"), true},
      {apply_note_block, "B", "content", R"({"plain_text":"two","position":5})", "position", SqlValue(5), true},
      {apply_note_block, "B", "content", R"({"plain_text":"two","position":5})", "content", SqlValue(R"({"t":2})"),
       true},
      {apply_note_block, "B", "content", "7", "content", SqlValue(R"({"t":2})"), false},
      {apply_note_block, "B", "position", "1.5", "position", SqlValue(0), true},
  };
  // Each applier used in the table needs an entry here, because at() throws for a key it does not
  // find.
  const std::map<ApplierFn, std::string> tables{
      {apply_note_tag, "note_tags"}, {apply_note_page, "note_pages"}, {apply_note_block, "note_blocks"}};
  int ms = 0;
  for (const FieldCase& c : cases) {
    SCOPED_TRACE(std::string(c.field) + " = " + c.value.value_or("(absent)") + " -> " + c.column);
    // Each case gets a later time than the one before. With a repeated time, the second write to a
    // row would be ignored by the time comparison.
    const std::string ts = fmt_ts(++ms);
    const std::string where = " FROM " + tables.at(c.applier) + " WHERE uuid = '" + c.uuid + "'";
    // Read before the operation runs, because a dropped update must leave exactly this time
    // behind.
    const SqlValue before = db.cell("SELECT updated_at" + where);
    EXPECT_EQ(db.apply(c.applier, c.uuid, "update", c.field,
                       c.value ? std::optional<std::string_view>(*c.value) : std::nullopt, ts),
              "ok");
    // The column checked may differ from the field sent, which is how one patch is tested for both
    // what it changes and what it leaves alone.
    EXPECT_EQ(db.cell("SELECT " + std::string(c.column) + where), c.expected);
    EXPECT_EQ(db.cell("SELECT updated_at" + where), c.writes ? SqlValue(ts) : before);
  }
}

// Together these calls pin the order of the checks: first the operation name, then whether the row
// exists, then the time, and last the field and its value.
TEST_F(NoteApplier, UpdateErrorsAndNoOps) {
  // Searching for the prefix backwards from position 0 gives 0 only if the text starts with it, so
  // the parser's own detail after the prefix is not compared.
  EXPECT_EQ(db.apply(apply_note_tag, "T", "update", "name", "{x", kT1).rfind("invalid argument: ", 0), 0u);
  EXPECT_EQ(db.apply(apply_note_block, "B", "update", "content", "{x", kT1).rfind("invalid argument: ", 0), 0u);
  EXPECT_EQ(db.apply(apply_note_page, "P", "update", "kind", R"("folder")", kT1),
            "unknown note_page update field: kind");
  EXPECT_EQ(db.apply(apply_note_block, "B", "update", "page_uuid", R"("P")", kT1),
            "unknown note_block update field: page_uuid");
  EXPECT_EQ(db.apply(apply_note_tag, "T", "update", {}, {}, kT1), "invalid argument: update requires field");
  // A missing row or an equal time: applied, whatever the field.
  EXPECT_EQ(db.apply(apply_note_tag, "nope", "update", {}, {}, kT1), "ok");
  // The field is the same one rejected above, but at kT0, the time already stored, the operation
  // is dropped before its field is looked at.
  EXPECT_EQ(db.apply(apply_note_page, "P", "update", "kind", R"("x")", kT0), "ok");
  // The time here equals the stored one too, yet the error is reported, since the operation name
  // is checked before the row's time.
  EXPECT_EQ(db.apply(apply_note_block, "B", "Create", {}, {}, kT0),
            "invalid argument: unknown note_block operation: Create");
}

// A known parent is linked, null makes the page a root, and an unknown parent leaves the old link
// in place. G moves twice, so its second move needs the later kT2.
TEST_F(NoteApplier, PageMoves) {
  EXPECT_EQ(db.apply(apply_note_page, "G", "update", "parent_uuid", R"("Q")", kT1), "ok");
  EXPECT_EQ(page("G")[5], id_of("Q"));
  EXPECT_EQ(db.apply(apply_note_page, "G", "update", "parent_uuid", "null", kT2), "ok");
  EXPECT_EQ(page("G")[5], SqlValue());
  EXPECT_EQ(db.apply(apply_note_page, "C", "update", "parent_uuid", R"("nope")", kT2), "ok");
  EXPECT_EQ(page("C")[5], id_of("P"));
  // A move under its own descendant is kept as told; walks still end.
  EXPECT_EQ(db.apply(apply_note_page, "P", "update", "parent_uuid", R"("C")", kT1), "ok");
  // P and C are now each other's parent, so the delete below must reach C and still come to an
  // end.
  EXPECT_EQ(page("P")[5], id_of("C"));
  EXPECT_EQ(db.apply(apply_note_page, "P", "delete", {}, {}, kT3), "ok");
  EXPECT_EQ(page("C")[6], SqlValue(kT3));
}

// C brings its whole subtree along: G below it, with a block, an attachment and a database table,
// and C's own tag link. All of them must end up tombstoned although only C is named in the
// operation.
TEST_F(NoteApplier, MoveUnderATombstonedParentDeletesTheSubtree) {
  ASSERT_EQ(db.apply(apply_note_page, "Q", "delete", {}, {}, kT1), "ok");
  EXPECT_EQ(db.apply(apply_note_page, "C", "update", "parent_uuid", R"("Q")", kT2), "ok");
  // Moved, then tombstoned by Q's delete at Q's time, as had the delete
  // arrived after the move.
  EXPECT_EQ(page("C")[5], id_of("Q"));
  EXPECT_EQ(page("C")[0], SqlValue(""));
  // The times are kT1, that of Q's delete, not kT2, that of the move. Devices that receive the two
  // operations in either order therefore store the same tombstone.
  EXPECT_EQ(db.row("SELECT title, icon, deleted_at, updated_at FROM note_pages WHERE uuid = 'G'"),
            (SqlRow{SqlValue(""), SqlValue(), SqlValue(kT1), SqlValue(kT1)}));
  EXPECT_EQ(db.row("SELECT content, plain_text, deleted_at FROM note_blocks WHERE uuid = 'B'"),
            (SqlRow{SqlValue("{}"), SqlValue(""), SqlValue(kT1)}));
  // The bytes are dropped, while size_bytes and mime keep describing what was there.
  EXPECT_EQ(db.row("SELECT data, size_bytes, mime, deleted_at FROM note_attachments WHERE uuid = 'A'"),
            (SqlRow{SqlValue(calyra_core::sql::Blob{}), SqlValue(2), SqlValue("image/png"), SqlValue(kT1)}));
  EXPECT_EQ(db.cell("SELECT deleted_at FROM note_page_tags WHERE uuid = 'PT'"), SqlValue(kT1));
  EXPECT_EQ(db.cell("SELECT deleted_at FROM note_db_tables WHERE uuid = 'DT'"), SqlValue(kT1));
  // The former parent is not part of the moved subtree and stays live.
  EXPECT_EQ(page("P")[6], SqlValue());
}

TEST_F(NoteApplier, DeletingATombstonedPageStillReachesLiveDescendants) {
  // The tombstone is written directly to the page row, so G and its block stay live beneath a
  // deleted page. Its time differs from both kT0 and kT1, which makes an overwrite visible.
  db.exec("UPDATE note_pages SET deleted_at = '2024-05-01 10:00:00.500' WHERE uuid = 'C'");
  EXPECT_EQ(db.apply(apply_note_page, "C", "delete", {}, {}, kT1), "ok");
  EXPECT_EQ(page("C")[6], SqlValue("2024-05-01 10:00:00.500"));
  EXPECT_EQ(page("G")[6], SqlValue(kT1));
  EXPECT_EQ(db.cell("SELECT deleted_at FROM note_blocks WHERE uuid = 'B'"), SqlValue(kT1));
  EXPECT_EQ(db.apply(apply_note_page, "nope", "delete", {}, {}, kT1), "ok");
  // The walk ends on a stored cycle.
  db.exec("UPDATE note_pages SET parent_id = (SELECT id FROM note_pages WHERE uuid = 'G') WHERE uuid = 'P'");
  // The chain is now P > C > G > P, with C and G already tombstoned. P is the one live page left
  // in it and takes kT2.
  EXPECT_EQ(db.apply(apply_note_page, "P", "delete", {}, {}, kT2), "ok");
  EXPECT_EQ(page("P")[6], SqlValue(kT2));
}

TEST_F(NoteApplier, TagDeleteTombstonesOnlyLiveLinks) {
  // PT2 is a link that was removed before the tag itself. It must keep kT1, while the live PT
  // takes the time of the tag's delete.
  ASSERT_EQ(db.apply(apply_note_page_tag, "PT2", "create", {}, R"({"page_uuid":"P","tag_uuid":"T"})", kT0), "ok");
  ASSERT_EQ(db.apply(apply_note_page_tag, "PT2", "delete", {}, {}, kT1), "ok");
  // Inserted with plain SQL, looking up the tag's row id, to show that a tag delete also reaches
  // links held in this second table.
  db.exec(
      "INSERT INTO entity_tags (uuid, entity_kind, entity_uuid, tag_id, updated_at) "
      "SELECT 'E', 'task', 'x', id, '2024' FROM note_tags WHERE uuid = 'T'");
  EXPECT_EQ(db.apply(apply_note_tag, "T", "delete", {}, {}, kT2), "ok");
  EXPECT_EQ(db.cell("SELECT deleted_at FROM note_page_tags WHERE uuid = 'PT'"), SqlValue(kT2));
  EXPECT_EQ(db.cell("SELECT deleted_at FROM note_page_tags WHERE uuid = 'PT2'"), SqlValue(kT1));
  EXPECT_EQ(db.cell("SELECT deleted_at FROM entity_tags WHERE uuid = 'E'"), SqlValue(kT2));
  // The name is cleared but the colour stays.
  EXPECT_EQ(db.row("SELECT name, color, deleted_at FROM note_tags WHERE uuid = 'T'"),
            (SqlRow{SqlValue(""), SqlValue("#f00"), SqlValue(kT2)}));
}

TEST_F(NoteApplier, BlockCreatesAndDelete) {
  EXPECT_EQ(db.row("SELECT block_type, content, plain_text, position FROM note_blocks WHERE uuid = 'B'"),
            (SqlRow{SqlValue("paragraph"), SqlValue(R"({"t":1})"), SqlValue("one"), SqlValue(0)}));
  // Three creates follow and one adds a row: B2 sits on the tombstoned page Q and is stored with
  // that page's delete time, B3 names no page and is dropped, and B already exists and is left as
  // it was.
  ASSERT_EQ(db.apply(apply_note_page, "Q", "delete", {}, {}, kT1), "ok");
  EXPECT_EQ(db.apply(apply_note_block, "B2", "create", {}, R"({"page_uuid":"Q"})", kT2), "ok");
  EXPECT_EQ(db.apply(apply_note_block, "B3", "create", {}, R"({})", kT2), "ok");
  EXPECT_EQ(db.apply(apply_note_block, "B", "create", {}, R"({"page_uuid":"P","content":"x"})", kT2), "ok");
  // A block made on a tombstoned page is stored tombstoned with it.
  EXPECT_EQ(db.count("SELECT COUNT(*) FROM note_blocks"), 2);
  EXPECT_EQ(db.cell("SELECT deleted_at FROM note_blocks WHERE uuid = 'B2'"), SqlValue(kT1));
  EXPECT_EQ(db.apply(apply_note_block, "B", "delete", {}, {}, kT2), "ok");
  // The repeated delete at kT3 must not move the time, which is still kT2 below.
  EXPECT_EQ(db.apply(apply_note_block, "B", "delete", {}, {}, kT3), "ok");
  EXPECT_EQ(db.row("SELECT content, plain_text, deleted_at FROM note_blocks WHERE uuid = 'B'"),
            (SqlRow{SqlValue("{}"), SqlValue(""), SqlValue(kT2)}));
}

TEST_F(NoteApplier, PageTagsConvergeOnTheSmallestUuid) {
  // "PT" (at kT0) is live for (C, T). Every create of the pair is stored; the
  // smallest uuid is live and the others are retired at the later of their
  // own create and the live link's.
  const struct {
    const char* uuid;
    std::string_view ts;
    // Which link is live after each create: PU sorts after PT, so PT stays; PS sorts before PT and
    // replaces it; PA sorts before PS and replaces that.
    const char* live;
  } creates[] = {{"PU", kT1, "PT"}, {"PS", kT1, "PS"}, {"PA", kT2, "PA"}};
  for (const auto& c : creates) {
    SCOPED_TRACE(c.uuid);
    EXPECT_EQ(db.apply(apply_note_page_tag, c.uuid, "create", {}, R"({"page_uuid":"C","tag_uuid":"T"})", c.ts), "ok");
    EXPECT_EQ(db.row("SELECT uuid FROM note_page_tags WHERE deleted_at IS NULL"), (SqlRow{SqlValue(c.live)}));
  }
  // All three show the time of PA's create, kT2. PU and PT had already been retired when PA
  // arrived at kT2, so a new live link also raises the times of older tombstones of the same pair.
  EXPECT_EQ(db.cell("SELECT group_concat(uuid || ' ' || deleted_at, ', ') FROM (SELECT uuid, deleted_at FROM "
                    "note_page_tags WHERE deleted_at IS NOT NULL ORDER BY uuid)"),
            SqlValue("PS 2024-05-01 10:00:02.000, PT 2024-05-01 10:00:02.000, PU 2024-05-01 10:00:02.000"));
  // A removal of the live link leaves none created before it.
  EXPECT_EQ(db.apply(apply_note_page_tag, "PA", "delete", {}, {}, kT3), "ok");
  // Removing PA does not bring PS, PT or PU back.
  EXPECT_EQ(db.count("SELECT COUNT(*) FROM note_page_tags WHERE deleted_at IS NULL"), 0);
  // A stored uuid is never created again; missing page or tag: dropped.
  EXPECT_EQ(db.apply(apply_note_page_tag, "PT", "create", {}, R"({"page_uuid":"Q","tag_uuid":"T"})", kT3), "ok");
  EXPECT_EQ(db.apply(apply_note_page_tag, "X1", "create", {}, R"({"page_uuid":"nope","tag_uuid":"T"})", kT3), "ok");
  EXPECT_EQ(db.apply(apply_note_page_tag, "X2", "create", {}, R"({"page_uuid":"Q","tag_uuid":5})", kT3), "ok");
  // The four are PT, PU, PS and PA. X1 and X2 left no row, and the repeated PT was not moved to
  // page Q.
  EXPECT_EQ(db.count("SELECT COUNT(*) FROM note_page_tags"), 4);
  // Updates are accepted and change nothing.
  EXPECT_EQ(db.apply(apply_note_page_tag, "PA", "update", {}, "{x", kT3), "ok");
  EXPECT_EQ(db.apply(apply_note_page_tag, "PA", "update", "tag_uuid", R"("Z")", kT3), "ok");
  EXPECT_EQ(db.count("SELECT COUNT(*) FROM note_page_tags WHERE deleted_at IS NULL"), 0);
}

TEST_F(NoteApplier, Attachments) {
  // "AAE=" decodes to the two bytes 0 and 1, and size_bytes is taken from the decoded data, not
  // from the length of the text.
  EXPECT_EQ(db.row("SELECT mime, filename, size_bytes, data FROM note_attachments WHERE uuid = 'A'"),
            (SqlRow{SqlValue("image/png"), SqlValue(""), SqlValue(2), SqlValue(calyra_core::sql::Blob{0, 1})}));
  EXPECT_EQ(db.apply(apply_note_attachment, "A2", "create", {}, R"({"page_uuid":"P"})", kT1), "ok");
  EXPECT_EQ(db.row("SELECT mime, size_bytes, data FROM note_attachments WHERE uuid = 'A2'"),
            (SqlRow{SqlValue("application/octet-stream"), SqlValue(0), SqlValue(calyra_core::sql::Blob{})}));
  // Non-canonical text fails before any lookup, also for an existing uuid.
  EXPECT_EQ(db.apply(apply_note_attachment, "A", "create", {}, R"({"page_uuid":"P","data_base64":"AAE"})", kT1),
            "invalid argument: attachment base64: Invalid padding");
  // "AAF=" has its padding but sets a bit that belongs to no byte. A lenient decoder would read
  // the same bytes 0 and 1 as from "AAE=", so accepting it would allow two spellings of one
  // content.
  EXPECT_EQ(db.apply(apply_note_attachment, "A3", "create", {}, R"({"page_uuid":"P","data_base64":"AAF="})", kT1)
                .rfind("invalid argument: attachment base64: ", 0),
            0u);
  // A3 was never stored because its create failed, and the update is accepted without creating it.
  EXPECT_EQ(db.apply(apply_note_attachment, "A3", "update", "data_base64", R"("x")", kT1), "ok");
  EXPECT_EQ(db.apply(apply_note_attachment, "A", "delete", {}, {}, kT1), "ok");
  EXPECT_EQ(db.row("SELECT mime, size_bytes, data, deleted_at FROM note_attachments WHERE uuid = 'A'"),
            (SqlRow{SqlValue("image/png"), SqlValue(2), SqlValue(calyra_core::sql::Blob{}), SqlValue(kT1)}));
  // Only A, now tombstoned, and A2 have rows.
  EXPECT_EQ(db.count("SELECT COUNT(*) FROM note_attachments"), 2);
}

}  // namespace
}  // namespace calyra_sync_engine
