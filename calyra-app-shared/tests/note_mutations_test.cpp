// The note page, block, tag, attachment and entity tag mutations: per
// mutation, the exact operations (type, uuid, operation, field, value bytes);
// the no-op answers of repeated links and absent removals; and that a
// refused write records nothing and leaves the database as it was.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "calyra_app_shared/mutations/entity_tag.h"
#include "calyra_app_shared/mutations/note_attachment.h"
#include "calyra_app_shared/mutations/note_block.h"
#include "calyra_app_shared/mutations/note_page.h"
#include "calyra_app_shared/mutations/note_tag.h"
#include "calyra_core/models/entity_tag.h"
#include "calyra_core/models/note_attachment.h"
#include "calyra_core/models/note_block.h"
#include "calyra_core/models/note_page.h"
#include "calyra_core/models/note_tag.h"
#include "support/mutation_db.h"
#include "support/temp_db.h"

using calyra_core::testing::kOpTime;

namespace calyra_app_shared::testing {
namespace {

namespace note_page = calyra_core::models::note_page;
namespace note_block = calyra_core::models::note_block;
namespace note_tag = calyra_core::models::note_tag;
namespace note_attachment = calyra_core::models::note_attachment;
namespace entity_tag = calyra_core::models::entity_tag;
using calyra_core::sql::Connection;
using mutations::MutationResult;
using mutations::ResealHook;
using Rows = std::vector<LogRow>;

// Byte-wise kUuidA sorts before kUuidB: the two differ only in the last digit, a against b. The
// tests on doubled links depend on that order, so a change to either value must keep it.
constexpr const char* kUuidA = "00000000-0000-4000-8000-00000000000a";
constexpr const char* kUuidB = "00000000-0000-4000-8000-00000000000b";

// A create names no single field, because its value is a JSON object of the whole record. The
// expected objects below list their keys in alphabetical order, and the comparison is on the exact
// text.
LogRow create(const char* type, const std::string& uuid, std::string value) {
  return LogRow{type, uuid, "create", std::nullopt, std::move(value)};
}
// Updates are the one kind with a field. Where several fields travel together, as for blocks and
// tags, the field is a fixed name ("content" or "name") and the value is an object holding all of
// them.
LogRow update(const char* type, const std::string& uuid, const char* field, std::string value) {
  return LogRow{type, uuid, "update", field, std::move(value)};
}
// Neither field nor value is set, so a delete identifies its record by type and uuid alone.
LogRow remove(const char* type, const std::string& uuid) {
  return LogRow{type, uuid, "delete", std::nullopt, std::nullopt};
}

// The helpers set up and read state through the models and plain SQL, not through the mutations.
// They add nothing to the log or to fake.calls, so a test can count just what the mutation under
// test produced.
class NoteMutationTest : public MutationTest {
 protected:
  // A page written through the model alone, so nothing is logged.
  std::int64_t page(std::string_view title, std::optional<std::int64_t> parent = std::nullopt,
                    std::string_view kind = "page") {
    // must() unwraps the result of the model call; just the id is kept, and row() or uuid() reads
    // the rest back when a test needs it.
    return must(note_page::add(conn(), parent, title, kind, std::nullopt)).id;
  }
  // Reads the stored row afresh on each call. It also finds pages that are already deleted, which
  // the uuid test relies on when it looks up the old page after its delete.
  note_page::NotePage row(std::int64_t id) { return must(note_page::get(conn(), id)); }
  std::string uuid(std::int64_t page_id) { return row(page_id).uuid; }
  std::int64_t tag(std::string_view name) { return must(note_tag::add(conn(), name, std::nullopt)); }
  std::string tag_uuid(std::int64_t id) { return must(note_tag::get(conn(), id)).uuid; }
  std::int64_t count(std::string_view sql) { return must(conn().query_row<std::int64_t>(sql)); }
};

// --- Pages ----------------------------------------------------------------------

TEST_F(NoteMutationTest, AddNotePageRecordsTheStoredRow) {
  // The parent gets one live child, despite its title "gone", and one deleted child. The first
  // case expects position 2000, the step of 1000 after the live child, so the deleted sibling must
  // not count.
  const std::int64_t parent = page("Parent");
  page("gone", parent);
  must(note_page::delete_subtree(conn(), page("deleted sibling", parent), kOpTime));
  struct Case {
    const char* name;
    std::optional<std::int64_t> parent;
    std::string_view title;
    std::string_view kind;
    // The parent's uuid is only known at run time, so the table holds a marker that the loop
    // replaces.
    std::string expected;  // the value with "%P" for the parent's uuid
  };
  // The order of the cases matters. The first four add to the same parent, so their positions
  // climb from 2000 to 5000, and a case put between them shifts those after it. The last goes to
  // the top level, where "Parent" is the one page so far, and gets 2000 again.
  const std::vector<Case> cases = {
      {"child, trimmed, folder", parent, "  Plans \t", "folder",
       R"({"favorite":false,"icon":null,"kind":"folder","parent_uuid":"%P","position":2000,"title":"Plans"})"},
      {"database kept", parent, "Books", "database",
       R"({"favorite":false,"icon":null,"kind":"database","parent_uuid":"%P","position":3000,"title":"Books"})"},
      {"letter case differs: page", parent, "x", "Folder",
       R"({"favorite":false,"icon":null,"kind":"page","parent_uuid":"%P","position":4000,"title":"x"})"},
      {"unknown kind: page", parent, "y", "board",
       R"({"favorite":false,"icon":null,"kind":"page","parent_uuid":"%P","position":5000,"title":"y"})"},
      {"top level, spaces only", std::nullopt, "   ", "page",
       R"({"favorite":false,"icon":null,"kind":"page","parent_uuid":null,"position":2000,"title":""})"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::int64_t id = must(mutations::add_note_page(conn(), c.parent, c.title, c.kind, std::nullopt, fake.hook()));
    std::string value = c.expected;
    // The top-level case has no marker, as its parent_uuid is a literal null; without the npos
    // check the replace would throw there.
    if (auto at = value.find("%P"); at != std::string::npos) value.replace(at, 2, uuid(parent));
    const Rows rows = log_rows();
    // Stops the test before back() is called on an empty vector, which would be undefined
    // behaviour.
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(rows.back(), create("note_page", uuid(id), value));
    // The page row and its log entry must carry the same time, so the mutation has to stamp both
    // from one operation.
    EXPECT_EQ(row(id).updated_at, last_timestamp());
  }
  // One entry per case in total: the pages written during setup left none, and no case recorded
  // more than its create.
  EXPECT_EQ(log_rows().size(), cases.size());
}

TEST_F(NoteMutationTest, AddNotePageFollowsTheUuidRules) {
  const char* kFresh = "11111111-2222-4333-8444-555555555555";
  // An unused uuid is kept.
  const std::int64_t id = must(mutations::add_note_page(conn(), std::nullopt, "Kept", "page", kFresh, fake.hook()));
  EXPECT_EQ(uuid(id), kFresh);
  EXPECT_EQ(log_rows().size(), 1u);

  // A live page's uuid answers that page and records nothing.
  const std::string before = snapshot();
  // The title and kind of the second call are ignored: the unchanged snapshot shows that "Again"
  // and "folder" did not overwrite the live page.
  EXPECT_EQ(must(mutations::add_note_page(conn(), std::nullopt, "Again", "folder", kFresh, fake.hook())), id);
  EXPECT_EQ(snapshot(), before);
  // The hook is not asked about a call that writes nothing, so the count stays at the one from the
  // first add.
  EXPECT_EQ(fake.calls.size(), 1u);

  // A deleted page's uuid gives a new one, which the create carries.
  must(note_page::delete_subtree(conn(), id, kOpTime));
  const std::int64_t revived = must(mutations::add_note_page(conn(), std::nullopt, "New", "page", kFresh, fake.hook()));
  EXPECT_NE(revived, id);
  const std::string new_uuid = uuid(revived);
  EXPECT_NE(new_uuid, kFresh);
  // The deleted row keeps its uuid, which is why the new page cannot take it over.
  EXPECT_EQ(uuid(id), kFresh);
  const Rows rows = log_rows();
  // Two creates for three add calls: the repeated one recorded nothing, and the delete went
  // through the model. Position 1000 in the second create shows again that the deleted page is
  // left out of the numbering.
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[1], create("note_page", new_uuid,
                            R"({"favorite":false,"icon":null,"kind":"page","parent_uuid":null,"position":1000,)"
                            R"("title":"New"})"));
}

TEST_F(NoteMutationTest, PageUpdatesRecordTheStoredValue) {
  const std::int64_t parent = page("Parent");
  using Mutate = std::function<MutationResult<void>(const Connection&, std::int64_t, const ResealHook&)>;
  // Wrapping each mutation in a lambda of one signature lets a single loop run setters whose value
  // types differ: strings, an optional, a bool and integers.
  struct Case {
    const char* name;
    Mutate mutate;
    const char* field;
    // The value is JSON text, not the bare value: strings are quoted, while booleans, numbers and
    // null stand unquoted.
    std::string value;
  };
  // Quotes and backslashes are escaped, but é and the emoji stay as UTF-8 bytes. "not favorite"
  // runs on a page that was never made a favorite and still expects an entry, so a setter records
  // whether or not the value changes.
  const std::vector<Case> cases = {
      {"title trimmed", [](auto& c, auto id, auto& h) { return mutations::set_note_page_title(c, id, " Plan \n", h); },
       "title", R"("Plan")"},
      {"title escaped", [](auto& c, auto id, auto& h) { return mutations::set_note_page_title(c, id, "a\"b\\c/é", h); },
       "title", R"("a\"b\\c/é")"},
      {"icon", [](auto& c, auto id, auto& h) { return mutations::set_note_page_icon(c, id, "📘", h); }, "icon",
       R"("📘")"},
      {"icon cleared", [](auto& c, auto id, auto& h) { return mutations::set_note_page_icon(c, id, std::nullopt, h); },
       "icon", "null"},
      {"favorite", [](auto& c, auto id, auto& h) { return mutations::set_note_page_favorite(c, id, true, h); },
       "favorite", "true"},
      {"not favorite", [](auto& c, auto id, auto& h) { return mutations::set_note_page_favorite(c, id, false, h); },
       "favorite", "false"},
      {"negative position",
       [](auto& c, auto id, auto& h) { return mutations::set_note_page_position(c, id, -25, h); }, "position",
       "-25"},
      {"under a parent",
       [&](auto& c, auto id, auto& h) { return mutations::set_note_page_parent(c, id, parent, h); }, "parent_uuid",
       "\"" + uuid(parent) + "\""},
      {"to the top level",
       [](auto& c, auto id, auto& h) { return mutations::set_note_page_parent(c, id, std::nullopt, h); },
       "parent_uuid", "null"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new page for each case keeps one case's change out of the next. The log does grow from
    // case to case, which is why its size is taken anew before each mutation.
    const std::int64_t id = page("page");
    page("child", id);  // descendants are never recorded
    const std::size_t before = log_rows().size();
    must(c.mutate(conn(), id, fake.hook()));
    const Rows rows = log_rows();
    ASSERT_EQ(rows.size(), before + 1);
    EXPECT_EQ(rows.back(), update("note_page", uuid(id), c.field, c.value));
    // Setters stamp the row with the operation's time too, as the add does.
    EXPECT_EQ(row(id).updated_at, last_timestamp());
  }
}

TEST_F(NoteMutationTest, MovingAPageIntoItsOwnSubtreeIsRefused) {
  const std::int64_t top = page("top");
  const std::int64_t child = page("child", top);
  const std::int64_t grandchild = page("grandchild", child);
  const std::string before = snapshot();
  // The page itself, its child and its grandchild are tried in turn, so a check that looked just
  // at the direct parent would fail on the last one. Accepting one of these moves would close a
  // cycle in the tree.
  for (std::int64_t target : {top, child, grandchild}) {
    EXPECT_EQ(error_of(mutations::set_note_page_parent(conn(), top, target, fake.hook())),
              "invalid argument: cannot move a note page into its own subtree");
  }
  EXPECT_EQ(snapshot(), before);
  // The refusal comes before the hook is asked, so the hook never sees an operation that will not
  // happen.
  EXPECT_TRUE(fake.calls.empty());
}

TEST_F(NoteMutationTest, DeletingAPageRecordsOneDeleteForTheSubtree) {
  // Four levels, with a block on the third, make sure the delete goes down the whole tree and
  // takes the blocks along, not just the direct children.
  const std::int64_t top = page("top");
  const std::int64_t child = page("child", top);
  const std::int64_t grandchild = page("grandchild", child);
  page("great-grandchild", grandchild);
  must(note_block::add(conn(), kUuidA, grandchild, "paragraph", "{}", "", 1));
  const std::string top_uuid = uuid(top);
  must(mutations::delete_note_page(conn(), top, fake.hook()));
  // Four pages and a block are deleted but a single entry names the top page; the deletes below it
  // are implied by that one.
  EXPECT_EQ(log_rows(), (Rows{remove("note_page", top_uuid)}));
  EXPECT_EQ(count("SELECT COUNT(*) FROM note_pages WHERE deleted_at IS NULL"), 0);
  EXPECT_EQ(count("SELECT COUNT(*) FROM note_blocks WHERE deleted_at IS NULL"), 0);

  // Again: nothing changes, and a second delete is recorded.
  must(mutations::delete_note_page(conn(), top, fake.hook()));
  // Deleting a page that is already deleted is not an error, unlike deleting an id that has no
  // row, which AnIdOfNoRowRecordsNothing covers.
  EXPECT_EQ(log_rows(), (Rows{remove("note_page", top_uuid), remove("note_page", top_uuid)}));
}

// --- Blocks ---------------------------------------------------------------------

TEST_F(NoteMutationTest, BlocksRecordTheirValuesAsSent) {
  const std::int64_t p = page("page");
  // The content is itself JSON with an escaped quote inside, so it shows whether the second level
  // of escaping in the logged value is right.
  const std::string content = R"({"id":"b1","type":"paragraph","content":[{"text":"hi \"you\""}]})";
  const std::int64_t id =
      must(mutations::add_note_block(conn(), kUuidA, p, "paragraph", content, " hi \"you\" ", 0, fake.hook()));
  // Content, text and type are the same as before; the position alone goes from 0 to -3000.
  must(mutations::update_note_block(conn(), id, content, " hi \"you\" ", "paragraph", -3000, fake.hook()));
  // Content is not parsed or checked: text that is not JSON is stored and logged as it came.
  must(mutations::update_note_block(conn(), id, "not json", "", "heading", 7, fake.hook()));
  EXPECT_EQ(must(note_block::get(conn(), id)).content, "not json");
  must(mutations::delete_note_block(conn(), id, fake.hook()));
  must(mutations::delete_note_block(conn(), id, fake.hook()));
  // The content as it appears inside the logged string: each quote gains a backslash, and the pair
  // \" becomes \\\", because both the backslash and the quote are escaped.
  const std::string escaped = R"({\"id\":\"b1\",\"type\":\"paragraph\",\"content\":[{\"text\":\"hi \\\"you\\\"\"}]})";
  // Plain text keeps its outer spaces, unlike page titles and tag names, and position 0 is kept as
  // given. The create carries page_uuid while the updates leave it out.
  EXPECT_EQ(log_rows(),
            (Rows{create("note_block", kUuidA,
                         R"({"block_type":"paragraph","content":")" + escaped + R"(","page_uuid":")" + uuid(p) +
                             R"(","plain_text":" hi \"you\" ","position":0})"),
                  // A position-only change still sends all four.
                  update("note_block", kUuidA, "content",
                         R"({"block_type":"paragraph","content":")" + escaped +
                             R"(","plain_text":" hi \"you\" ","position":-3000})"),
                  update("note_block", kUuidA, "content",
                         R"({"block_type":"heading","content":"not json","plain_text":"","position":7})"),
                  remove("note_block", kUuidA), remove("note_block", kUuidA)}));
  // The tombstone keeps no content, as on the devices that apply the delete.
  EXPECT_EQ(must(note_block::get(conn(), id)).content, "{}");
}

TEST_F(NoteMutationTest, ADuplicateBlockUuidFailsWithTheTextTheInterfaceReKeysOn) {
  const std::int64_t p = page("page");
  must(mutations::add_note_block(conn(), kUuidA, p, "paragraph", "{}", "", 1000, fake.hook()));
  const std::int64_t deleted = must(mutations::add_note_block(conn(), kUuidB, p, "paragraph", "{}", "", 2000, fake.hook()));
  // The block becomes a tombstone that still holds its uuid, so the unique constraint applies to
  // it as much as to a live block.
  must(mutations::delete_note_block(conn(), deleted, fake.hook()));
  const std::string before = snapshot();
  // The setup above went through the hook three times. Clearing the calls lets the check below
  // show that neither refused add reached it.
  fake.calls.clear();
  for (const char* taken : {kUuidA, kUuidB}) {  // live and deleted alike
    // The full message is compared because callers tell a taken uuid from other failures by this
    // text; a change to its wording or prefix breaks them.
    EXPECT_EQ(error_of(mutations::add_note_block(conn(), taken, p, "heading", "{}", "x", 3000, fake.hook())),
              "sqlite: UNIQUE constraint failed: note_blocks.uuid");
  }
  EXPECT_EQ(snapshot(), before);
  EXPECT_TRUE(fake.calls.empty());
  // The re-keyed block goes in.
  must(mutations::add_note_block(conn(), "00000000-0000-4000-8000-00000000000c", p, "heading", "{}", "x", 3000,
                                 fake.hook()));
  // Three entries from the setup, two creates and a delete, plus the create of the re-keyed block.
  EXPECT_EQ(log_rows().size(), 4u);
}

// A batch stores and records what the same blocks added one by one store and
// record: the rows, the operations the hook sees, the log entries (none for
// the handled ones) and the history rows, over several insert statements.
TEST_F(NoteMutationTest, ABatchOfBlocksRecordsWhatOneByOneRecords) {
  const std::int64_t p = page("page");
  // These vectors own the strings that the blocks point into. Both are filled before the first
  // block is built, since a growing vector can move its strings and leave earlier views dangling.
  std::vector<std::string> uuids, contents;
  for (int i = 0; i < 300; ++i) {
    // The index in hex keeps the uuids distinct: 299 gives 0000012b as the first group.
    uuids.push_back(fmt::format("{:08x}-0000-4000-8000-000000000001", i));
    // Every seventh block, starting with the first, has content that is not JSON; the others
    // contain quotes and a backslash that need escaping in the log.
    contents.push_back(i % 7 ? fmt::format(R"({{"type":"paragraph","n":{},"text":"a \"q\"\n"}})", i) : "not json");
  }
  std::vector<note_block::NewBlock> blocks;
  for (int i = 0; i < 300; ++i) {
    const auto at = static_cast<std::size_t>(i);
    // The moduli 5, 3 and 7 mix types, empty texts and contents in many combinations. Positions
    // run from -150000 to 149000, so negative ones and zero are included.
    blocks.push_back({uuids[at], i % 5 ? "paragraph" : "heading", contents[at], i % 3 ? "words \t here" : "",
                      (i - 150) * 1000});
  }
  // The first and the last block are the handled ones, so the batch is tested at both of its ends.
  // The set stays in place for both runs.
  fake.handled = {uuids[0], uuids[299]};
  // Keeps a copy of the database as it is before either run. Both runs must start from the same
  // state, or row ids and the page's uuid would differ for reasons unrelated to the batch.
  calyra_core::testing::TempDb start;
  copy_database(conn(), start.conn());

  // What one run leaves behind, copied out so that it outlives the reset of the database and of
  // the fake hook.
  struct Recorded {
    std::vector<LogRow> calls, log;
    std::vector<HistoryRow> history;
    std::string rows;
  };
  const auto recorded = [&] {
    // In SQL a NULL operand makes the whole concatenation NULL, hence the COALESCE on deleted_at.
    // The update time is left out, because it may differ between the runs; the check after this
    // compares it with the log instead.
    const auto rows = must(conn().query_map(
        "SELECT id || '|' || uuid || '|' || page_id || '|' || block_type || '|' || content || '|' || plain_text || "
        "'|' || position || '|' || COALESCE(deleted_at, '-') FROM note_blocks ORDER BY id",
        {}, [](const calyra_core::sql::Row& r) { return r.get<std::string>(0); }));
    std::string text;
    for (const std::string& row : rows) text += row + "\n";
    // each row carries its operation's time, as record_local_op stamps it
    EXPECT_EQ(count("SELECT count(*) FROM note_blocks b JOIN sync_log l ON l.entity_uuid = b.uuid "
                    "WHERE b.updated_at <> l.timestamp"),
              0);
    // Searches the full-text index, so a batch that stored rows without indexing them would be
    // noticed. The word stands in the text of each block whose index is not a multiple of 3, which
    // is 200 of the 300.
    text += fmt::format("found: {}\n", count("SELECT count(*) FROM note_block_fts WHERE note_block_fts MATCH 'here'"));
    return Recorded{fake.calls, log_rows(), history_rows(), text};
  };
  for (const note_block::NewBlock& b : blocks) {
    must(mutations::add_note_block(conn(), b.uuid, p, b.block_type, b.content, b.plain_text, b.position,
                                   fake.hook()));
  }
  const Recorded one_by_one = recorded();
  // 300 blocks less the two that the hook handled.
  ASSERT_EQ(one_by_one.log.size(), 298u);

  // Puts the starting state back. The calls live in the fake and not in the database, so they have
  // to be cleared separately.
  copy_database(start.conn(), conn());
  fake.calls.clear();
  must(mutations::add_note_blocks(conn(), p, blocks, fake.hook()));
  const Recorded batch = recorded();
  // The calls include the two handled blocks, which the log lacks, so this also compares what the
  // hook was shown for them, and in which order.
  EXPECT_EQ(batch.calls, one_by_one.calls);
  EXPECT_EQ(batch.log, one_by_one.log);
  EXPECT_EQ(batch.history, one_by_one.history);
  EXPECT_EQ(batch.rows, one_by_one.rows);
  // A special insert that makes SQLite verify the full-text index; it fails if the index is
  // inconsistent.
  EXPECT_TRUE(conn().execute("INSERT INTO note_block_fts(note_block_fts) VALUES ('integrity-check')"));
}

TEST_F(NoteMutationTest, AFailingBatchLeavesTheDatabaseAsItWas) {
  const std::int64_t p = page("page");
  must(mutations::add_note_block(conn(), kUuidA, p, "paragraph", "{}", "", 1000, fake.hook()));
  std::vector<std::string> uuids;
  for (int i = 0; i < 300; ++i) uuids.push_back(fmt::format("{:08x}-0000-4000-8000-000000000002", i));
  // Builds 300 blocks that use the prepared uuids, except that the one at index "at" gets the
  // given uuid.
  const auto batch = [&](std::size_t at, const char* uuid) {
    std::vector<note_block::NewBlock> blocks;
    for (std::size_t i = 0; i < uuids.size(); ++i) {
      // Both branches are turned into string views explicitly. Otherwise the conditional would
      // yield a temporary std::string, and the block's view would dangle once the statement ended.
      blocks.push_back({i == at ? std::string_view(uuid) : std::string_view(uuids[i]), "p", "{}", "x", 1});
    }
    return blocks;
  };
  // Replaces the first uuid with itself, which gives a batch with no clash.
  const auto fresh = batch(0, uuids[0].c_str());
  // The taken uuid sits at index 299, so earlier inserts have already succeeded and must be
  // undone. The second case repeats uuids[4] at index 5, a clash within the batch itself. A
  // missing page reports no rows here, where adding a single block reports a foreign key failure.
  const std::vector<Refusal> cases = {
      {"a taken uuid in the last statement",
       [&] { return error_of(mutations::add_note_blocks(conn(), p, batch(299, kUuidA), fake.hook())); },
       "sqlite: UNIQUE constraint failed: note_blocks.uuid"},
      {"a uuid twice", [&] { return error_of(mutations::add_note_blocks(conn(), p, batch(5, uuids[4].c_str()), fake.hook())); },
       "sqlite: UNIQUE constraint failed: note_blocks.uuid"},
      {"a page of no row", [&] { return error_of(mutations::add_note_blocks(conn(), 999, fresh, fake.hook())); },
       "sqlite: Query returned no rows"},
  };
  expect_refused(cases);

  // The hook refusing a block late in the batch takes the blocks before it back too.
  fake.fail_at = 200;
  const std::string before = snapshot();
  EXPECT_EQ(error_of(mutations::add_note_blocks(conn(), p, fresh, fake.hook())), "vault 'Private' is locked");
  // By then earlier blocks had been passed by the hook, so their rows, log entries and history
  // must all be rolled back together.
  EXPECT_EQ(snapshot(), before);
  // fail_at counts from zero: the call with index 200 is the 201st, and the fake notes it before
  // it fails. No further block is offered after the refusal.
  EXPECT_EQ(fake.calls.size(), 201u);
}

// --- Tags -----------------------------------------------------------------------

TEST_F(NoteMutationTest, TagsRecordCreateUpdateAndOneDelete) {
  must(note_tag::add(conn(), "first", std::nullopt));
  const std::int64_t high = must(note_tag::add(conn(), "high", std::nullopt));
  // Lifts one tag to 5000 so that the next position must come from the highest live one, 5000 +
  // 1000 = 6000, and not from the number of tags. The tag deleted on the next line must not push
  // it further.
  must(conn().execute("UPDATE note_tags SET position = 5000 WHERE id = ?1", {high}));
  must(note_tag::delete_tag(conn(), must(note_tag::add(conn(), "gone", std::nullopt)), kOpTime));

  const std::int64_t id = must(mutations::add_note_tag(conn(), "  Urgent ", "#ff0000", fake.hook()));
  // A name of spaces is trimmed to an empty one and accepted, not refused.
  const std::int64_t plain = must(mutations::add_note_tag(conn(), "   ", std::nullopt, fake.hook()));
  must(mutations::update_note_tag(conn(), id, "Urgent", "#00ff00", fake.hook()));  // colour only
  // A missing colour clears the stored one; it does not mean "leave as it is". The log entry
  // carries null for it.
  must(mutations::update_note_tag(conn(), id, " Later ", std::nullopt, fake.hook()));
  const std::string u = tag_uuid(id);
  EXPECT_EQ(log_rows(), (Rows{create("note_tag", u, R"({"color":"#ff0000","name":"Urgent","position":6000})"),
                              create("note_tag", tag_uuid(plain), R"({"color":null,"name":"","position":7000})"),
                              update("note_tag", u, "name", R"({"color":"#00ff00","name":"Urgent"})"),
                              update("note_tag", u, "name", R"({"color":null,"name":"Later"})")}));

  // On three pages and one entity: one operation, every link tombstoned.
  for (const char* title : {"a", "b", "c"}) must(note_tag::tag_page(conn(), page(title), id));
  must(entity_tag::add(conn(), "task", kUuidA, id));
  must(mutations::delete_note_tag(conn(), id, fake.hook()));
  EXPECT_EQ(log_rows().back(), remove("note_tag", u));
  // Two creates, two updates and one delete. The links were made through the models, and their
  // removal is not recorded separately.
  EXPECT_EQ(log_rows().size(), 5u);
  EXPECT_EQ(count("SELECT COUNT(*) FROM note_page_tags WHERE deleted_at IS NULL"), 0);
  EXPECT_EQ(count("SELECT COUNT(*) FROM entity_tags WHERE deleted_at IS NULL"), 0);
}

TEST_F(NoteMutationTest, PageTagsAreCreatedOnceAndRemovedUnderTheSmallestUuid) {
  const std::int64_t p = page("page");
  const std::int64_t t = tag("tag");
  must(mutations::add_note_page_tag(conn(), p, t, fake.hook()));
  // Reads the uuid that the mutation generated; at(0) throws if the link was not stored, where an
  // index would read past the end.
  const std::string link = must(note_tag::list_page_tags(conn())).at(0).uuid;
  EXPECT_EQ(log_rows(), (Rows{create("note_page_tag", link,
                                     R"({"page_uuid":")" + uuid(p) + R"(","tag_uuid":")" + tag_uuid(t) + "\"}")}));

  // A live link already there: nothing written, nothing recorded.
  std::string before = snapshot();
  must(mutations::add_note_page_tag(conn(), p, t, fake.hook()));
  EXPECT_EQ(snapshot(), before);

  // Two live links of the pair (as sync can leave them): both go, one delete
  // under the byte-wise smaller uuid, whichever was inserted first.
  must(conn().execute("UPDATE note_page_tags SET uuid = ?1", {kUuidB}));
  must(conn().execute("INSERT INTO note_page_tags (uuid, page_id, tag_id) VALUES (?1, ?2, ?3)", {kUuidA, p, t}));
  must(mutations::remove_note_page_tag(conn(), p, t, fake.hook()));
  EXPECT_EQ(log_rows().back(), remove("note_page_tag", kUuidA));
  // The create and one delete, although two rows were tombstoned.
  EXPECT_EQ(log_rows().size(), 2u);
  EXPECT_EQ(count("SELECT COUNT(*) FROM note_page_tags WHERE deleted_at IS NULL"), 0);

  // No live link: nothing recorded.
  before = snapshot();
  must(mutations::remove_note_page_tag(conn(), p, t, fake.hook()));
  EXPECT_EQ(snapshot(), before);

  // Linked again after the removal: a new link, a new create.
  must(mutations::add_note_page_tag(conn(), p, t, fake.hook()));
  // Create, delete, create: the repeated add and the second removal left no entry. A removed link
  // is not brought back to life.
  EXPECT_EQ(log_rows().size(), 3u);
  EXPECT_NE(log_rows().back().entity_uuid, link);
}

// --- Attachments ------------------------------------------------------------------

TEST_F(NoteMutationTest, AttachmentsCarryTheirBytesInBase64) {
  const std::int64_t p = page("page");
  struct Case {
    const char* name;
    std::vector<std::uint8_t> data;
    std::string base64;
  };
  // The lengths cover each kind of padding. 0xff splits into 63 and 48, giving "/w" and two signs
  // of padding; 0xfb 0xef splits into 62, 62 and 60, giving "++8" and one. They also pin the
  // standard alphabet with + and /, not the URL-safe one.
  const std::vector<Case> cases = {
      {"empty", {}, ""},
      {"one byte", {0xff}, "/w=="},
      {"two bytes", {0xfb, 0xef}, "++8="},
      {"three bytes", {'a', 'b', 'c'}, "YWJj"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::int64_t id =
        must(mutations::add_note_attachment(conn(), p, "image/png", "a \"b\".png", c.data, fake.hook()));
    const std::string u = must(note_attachment::get(conn(), id)).uuid;
    // size_bytes counts the raw bytes, not the encoded text: the two-byte case logs 2 while its
    // base64 has four characters.
    EXPECT_EQ(log_rows().back(),
              create("note_attachment", u,
                     R"({"data_base64":")" + c.base64 + R"(","filename":"a \"b\".png","mime":"image/png",)"
                     R"("page_uuid":")" + uuid(p) + R"(","size_bytes":)" + std::to_string(c.data.size()) + "}"));
    EXPECT_EQ(fake.calls.back(), log_rows().back());
  }

  // Added through the model, so the two deletes that follow are the last two entries of the log.
  const std::int64_t id = must(note_attachment::add(conn(), p, "text/plain", "x", std::vector<std::uint8_t>{1}));
  const std::string u = must(note_attachment::get(conn(), id)).uuid;
  must(mutations::delete_note_attachment(conn(), id, fake.hook()));
  must(mutations::delete_note_attachment(conn(), id, fake.hook()));
  // Held in a variable so that both iterators below come from the same vector.
  const Rows rows = log_rows();
  EXPECT_EQ(Rows(rows.end() - 2, rows.end()), (Rows{remove("note_attachment", u), remove("note_attachment", u)}));
  // The row stays as a tombstone but its bytes are emptied, so a deleted attachment no longer
  // takes up their space.
  EXPECT_EQ(count("SELECT length(data) FROM note_attachments WHERE id = " + std::to_string(id)), 0);
}

TEST_F(NoteMutationTest, AnAttachmentAtTheLimitIsRecordedAndOneByteMoreRefused) {
  const std::int64_t p = page("page");
  const std::vector<std::uint8_t> at_limit(note_attachment::kMaxAttachmentBytes, 0x5a);
  must(mutations::add_note_attachment(conn(), p, "application/octet-stream", "big.bin", at_limit, fake.hook()));
  const Rows rows = log_rows();
  ASSERT_EQ(rows.size(), 1u);
  const std::string prefix = R"({"data_base64":")";
  const std::string& value = *rows[0].value;
  // Base64 contains no quotes, so the first one after the prefix closes the data.
  const std::size_t end = value.find('"', prefix.size());
  // 5242880 bytes are 1747626 groups of three and two bytes over, so 1747627 groups of four
  // characters: 6990508.
  EXPECT_EQ(end - prefix.size(), 6990508u);
  EXPECT_EQ(value.substr(end), R"(","filename":"big.bin","mime":"application/octet-stream","page_uuid":")" +
                                   uuid(p) + R"(","size_bytes":5242880})");
  ASSERT_EQ(fake.calls.size(), 1u);
  EXPECT_EQ(fake.calls[0].value, rows[0].value);

  // Counted rather than snapshotted: a byte-wise dump of 5 MiB is slow.
  const std::vector<std::uint8_t> over(note_attachment::kMaxAttachmentBytes + 1, 0x5a);
  EXPECT_EQ(error_of(mutations::add_note_attachment(conn(), p, "application/octet-stream", "big.bin", over,
                                                    fake.hook())),
            "invalid argument: attachment is 5242881 bytes; the limit is 5242880");
  // Each count still shows the one accepted attachment: the refused one left no row, log entry,
  // history row or hook call.
  EXPECT_EQ(count("SELECT COUNT(*) FROM note_attachments"), 1);
  EXPECT_EQ(log_rows().size(), 1u);
  EXPECT_EQ(history_rows().size(), 1u);
  EXPECT_EQ(fake.calls.size(), 1u);
}

// --- Entity tags ------------------------------------------------------------------

TEST_F(NoteMutationTest, EntityTagsAreAddedOnceAndRemovedUnderTheSmallestUuid) {
  const std::int64_t t = tag("tag");
  // Kind and entity are stored as given, checked for nothing.
  must(mutations::add_entity_tag(conn(), "Not A Kind", "not-a-uuid \"x\"", t, fake.hook()));
  const std::string first = must(entity_tag::list(conn())).at(0).uuid;
  EXPECT_EQ(log_rows(), (Rows{create("entity_tag", first,
                                     R"({"entity_kind":"Not A Kind","entity_uuid":"not-a-uuid \"x\"","tag_uuid":")" +
                                         tag_uuid(t) + "\"}")}));

  std::string before = snapshot();
  must(mutations::add_entity_tag(conn(), "Not A Kind", "not-a-uuid \"x\"", t, fake.hook()));
  EXPECT_EQ(snapshot(), before);

  // The same set-up as for page tags: the existing link takes the larger uuid and the smaller one
  // is inserted after it, so picking by age would log the wrong one.
  must(conn().execute("UPDATE entity_tags SET uuid = ?1", {kUuidB}));
  must(conn().execute("INSERT INTO entity_tags (uuid, entity_kind, entity_uuid, tag_id) VALUES (?1, ?2, ?3, ?4)",
                      {kUuidA, "Not A Kind", "not-a-uuid \"x\"", t}));
  must(mutations::remove_entity_tag(conn(), "Not A Kind", "not-a-uuid \"x\"", t, fake.hook()));
  EXPECT_EQ(log_rows().back(), remove("entity_tag", kUuidA));
  // One create and one delete; the repeated add recorded nothing, and the second removed link has
  // no entry of its own.
  EXPECT_EQ(log_rows().size(), 2u);
  EXPECT_EQ(count("SELECT COUNT(*) FROM entity_tags WHERE deleted_at IS NULL"), 0);

  before = snapshot();
  must(mutations::remove_entity_tag(conn(), "Not A Kind", "not-a-uuid \"x\"", t, fake.hook()));
  EXPECT_EQ(snapshot(), before);
}

// --- Failures ---------------------------------------------------------------------

TEST_F(NoteMutationTest, AnIdOfNoRowRecordsNothing) {
  // A real page, so that in the cases using it the other id, 99, is the one thing that can fail.
  const std::int64_t p = page("page");
  const std::vector<std::uint8_t> bytes{1, 2};
  struct Case {
    const char* name;
    std::function<std::string(const ResealHook&)> run;
    std::string error;
  };
  const std::string no_rows = "sqlite: Query returned no rows";
  const std::string foreign_key = "sqlite: FOREIGN KEY constraint failed";
  // Two errors are possible. Work on an existing row looks it up first and finds none, while an
  // add is stopped by the foreign key of its insert. Moving a page under parent 99 belongs to the
  // first kind, although adding a child to page 99 belongs to the second.
  const std::vector<Case> cases = {
      {"page title", [&](auto& h) { return error_of(mutations::set_note_page_title(conn(), 99, "x", h)); }, no_rows},
      {"page parent", [&](auto& h) { return error_of(mutations::set_note_page_parent(conn(), p, 99, h)); }, no_rows},
      {"page delete", [&](auto& h) { return error_of(mutations::delete_note_page(conn(), 99, h)); }, no_rows},
      {"child of no page",
       [&](auto& h) { return error_of(mutations::add_note_page(conn(), 99, "x", "page", std::nullopt, h)); },
       foreign_key},
      {"block of no page",
       [&](auto& h) { return error_of(mutations::add_note_block(conn(), kUuidA, 99, "p", "{}", "", 1, h)); },
       foreign_key},
      {"block update", [&](auto& h) { return error_of(mutations::update_note_block(conn(), 99, "{}", "", "p", 1, h)); },
       no_rows},
      {"block delete", [&](auto& h) { return error_of(mutations::delete_note_block(conn(), 99, h)); }, no_rows},
      {"tag update", [&](auto& h) { return error_of(mutations::update_note_tag(conn(), 99, "x", std::nullopt, h)); },
       no_rows},
      {"tag delete", [&](auto& h) { return error_of(mutations::delete_note_tag(conn(), 99, h)); }, no_rows},
      {"link to no tag", [&](auto& h) { return error_of(mutations::add_note_page_tag(conn(), p, 99, h)); },
       foreign_key},
      {"attachment of no page",
       [&](auto& h) { return error_of(mutations::add_note_attachment(conn(), 99, "m", "f", bytes, h)); },
       foreign_key},
      {"attachment delete", [&](auto& h) { return error_of(mutations::delete_note_attachment(conn(), 99, h)); },
       no_rows},
      {"entity tag of no tag", [&](auto& h) { return error_of(mutations::add_entity_tag(conn(), "task", kUuidA, 99, h)); },
       foreign_key},
  };
  // Taken once for all cases, so anything that one of them leaves behind also fails those after
  // it.
  const std::string before = snapshot();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.run(fake.hook()), c.error);
    EXPECT_EQ(snapshot(), before);
  }
  // None of these failures gets as far as the hook.
  EXPECT_TRUE(fake.calls.empty());
}

TEST_F(NoteMutationTest, AHandledOrFailingHookRecordsNoEntry) {
  const std::int64_t p = page("page");
  // With this set the hook reports each operation as handled. The data must still be written, as
  // the reads below check, but the ordinary log entry is left out.
  fake.handle_all = true;
  const std::int64_t id = must(mutations::add_note_block(conn(), kUuidA, p, "paragraph", "{}", "", 1, fake.hook()));
  must(mutations::set_note_page_title(conn(), p, "sealed", fake.hook()));
  EXPECT_EQ(must(note_block::get(conn(), id)).uuid, kUuidA);
  EXPECT_EQ(row(p).title, "sealed");
  EXPECT_EQ(fake.calls.size(), 2u);
  EXPECT_TRUE(log_rows().empty());

  fake.handle_all = false;
  // Makes the very next call fail: two calls have been made, and the index counts from zero.
  fake.fail_at = fake.calls.size();
  const std::string before = snapshot();
  EXPECT_EQ(error_of(mutations::add_note_attachment(conn(), p, "m", "f", std::vector<std::uint8_t>{1}, fake.hook())),
            "vault 'Private' is locked");
  // The failure of the hook must take the attachment's own row back as well, not just skip the log
  // entry.
  EXPECT_EQ(snapshot(), before);
}

TEST_F(NoteMutationTest, TheRealHookIsTheDefault) {
  const std::int64_t p = page("page");
  // The hook argument is left out here, so the default one runs and the fake plays no part; an
  // ordinary page must then be logged as usual.
  must(mutations::set_note_page_favorite(conn(), p, true));
  EXPECT_EQ(log_rows(), (Rows{update("note_page", uuid(p), "favorite", "true")}));
}

}  // namespace
}  // namespace calyra_app_shared::testing
