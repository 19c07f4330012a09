/*
 * Checks the page commands: adding, listing, moving, changing and deleting pages, and the refusal
 * of some writes below a folder secured by a vault. Most tests build a small tree with page(), act
 * on it through the commands and read it back with listed(). Two cross-checks recur: pages()
 * counts rows whether deleted or not, and logged() shows whether a write was recorded. One test
 * uses a fixture without an open database and goes through the block, tag, attachment and database
 * commands as well.
 */
#include "app_lib/commands/note_pages.h"

#include <gtest/gtest.h>

#include <functional>
#include <regex>
#include <string>
#include <vector>

#include "app_lib/commands/note_attachments.h"
#include "app_lib/commands/note_blocks.h"
#include "app_lib/commands/note_databases.h"
#include "app_lib/commands/tags.h"
#include "calyra_app_shared/vaults/containers.h"
#include "calyra_app_shared/vaults/lifecycle.h"
#include "support/notes_fixture.h"

namespace app_lib::commands {
namespace {

using testing::failure;
using testing::kMissingUuid;
using testing::kNoRows;
using testing::ok;
namespace vaults = calyra_app_shared::vaults;

// Has the form that is_v4_uuid accepts, so the command can keep it and the same check applies to
// each answer.
const std::string kFreshUuid = "6f1c2d3e-4b5a-4c6d-8e7f-901234567890";

// Matches the whole text in lower case only. The third group must start with 4 and the fourth with
// 8, 9, a or b, as a version 4 uuid requires. The pattern is static, so it is compiled once.
bool is_v4_uuid(const std::string& text) {
  static const std::regex v4("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}");
  return std::regex_match(text, v4);
}

class NotePagesTest : public testing::NotesTest {
 protected:
  // Adds a page and answers its uuid, which the command chooses because none is sent. Without a
  // parent the page is at the top level, and without a kind it is a plain page.
  std::string page(const std::string& title, std::optional<std::string> parent = std::nullopt,
                   const std::string& kind = "page") {
    return ok(add_note_page(state(), std::move(parent), title, kind, std::nullopt));
  }
  // Includes deleted pages, since deleting only marks the row. A test can therefore tell an insert
  // from a change of state.
  std::int64_t pages() { return count("SELECT COUNT(*) FROM note_pages"); }
  // The answer points into the list passed in, so it is valid only as long as that list lives and
  // is not changed. It is null when the uuid is not listed.
  const NotePageDto* listed(const std::vector<NotePageDto>& list, const std::string& uuid) {
    for (const auto& p : list) {
      if (p.uuid == uuid) return &p;
    }
    return nullptr;
  }
  // Fetches a new list on each call, so it reflects the latest write. It returns a copy because
  // the list ends with the call. A missing page is recorded as a failure and an empty value is
  // returned, since ASSERT macros cannot be used in a function that returns a value.
  NotePageDto listed(const std::string& uuid) {
    auto list = ok(list_note_pages(state()));
    const NotePageDto* found = listed(list, uuid);
    if (found == nullptr) {
      ADD_FAILURE() << uuid << " not listed";
      return {};
    }
    return *found;
  }
};

// Every note command, with arguments that would otherwise be valid enough to
// reach the database.
class NoDatabaseTest : public testing::AppTest {};

TEST_F(NoDatabaseTest, EveryNoteCommandAnswersNoDatabaseOpen) {
  AppState& s = state();
  const std::string u(kMissingUuid);
  // Each command is wrapped in a function, so nothing runs until the loop, and a failure is
  // reported with the name of the command. The lambdas hold references to s and u, which outlive
  // them in this test.
  const std::vector<std::pair<const char*, std::function<std::string()>>> commands = {
      {"add_note_page", [&] { return failure(add_note_page(s, std::nullopt, "t", "page", std::nullopt)); }},
      {"list_note_pages", [&] { return failure(list_note_pages(s)); }},
      {"set_note_page_title", [&] { return failure(set_note_page_title(s, u, "t")); }},
      {"set_note_page_icon", [&] { return failure(set_note_page_icon(s, u, std::nullopt)); }},
      {"set_note_page_favorite", [&] { return failure(set_note_page_favorite(s, u, true)); }},
      {"set_note_page_position", [&] { return failure(set_note_page_position(s, u, 1)); }},
      {"set_note_page_parent", [&] { return failure(set_note_page_parent(s, u, std::nullopt)); }},
      {"delete_note_page", [&] { return failure(delete_note_page(s, u)); }},
      {"add_note_block", [&] { return failure(add_note_block(s, u, u, "paragraph", "{}", "", 1)); }},
      {"update_note_block", [&] { return failure(update_note_block(s, u, "{}", "", "paragraph", 1)); }},
      {"delete_note_block", [&] { return failure(delete_note_block(s, u)); }},
      {"list_note_blocks", [&] { return failure(list_note_blocks(s, u)); }},
      {"list_note_todo_blocks", [&] { return failure(list_note_todo_blocks(s)); }},
      {"search_notes", [&] { return failure(search_notes(s, "x")); }},
      {"list_note_tags", [&] { return failure(list_note_tags(s)); }},
      {"add_note_tag", [&] { return failure(add_note_tag(s, "t", std::nullopt)); }},
      {"update_note_tag", [&] { return failure(update_note_tag(s, u, "t", std::nullopt)); }},
      {"delete_note_tag", [&] { return failure(delete_note_tag(s, u)); }},
      {"add_note_page_tag", [&] { return failure(add_note_page_tag(s, u, u)); }},
      {"remove_note_page_tag", [&] { return failure(remove_note_page_tag(s, u, u)); }},
      {"list_note_page_tags", [&] { return failure(list_note_page_tags(s)); }},
      {"add_entity_tag", [&] { return failure(add_entity_tag(s, "task", u, u)); }},
      {"remove_entity_tag", [&] { return failure(remove_entity_tag(s, "task", u, u)); }},
      {"list_entity_tags", [&] { return failure(list_entity_tags(s)); }},
      {"add_note_attachment", [&] { return failure(add_note_attachment(s, u, "m", "f", {})); }},
      {"delete_note_attachment", [&] { return failure(delete_note_attachment(s, u)); }},
      {"note_attachment_data", [&] { return failure(note_attachment_data(s, u)); }},
      {"note_attachment_meta", [&] { return failure(note_attachment_meta(s, u)); }},
      {"list_note_db_tables", [&] { return failure(list_note_db_tables(s, u)); }},
      {"add_note_db_table", [&] { return failure(add_note_db_table(s, u, "n")); }},
      {"update_note_db_table", [&] { return failure(update_note_db_table(s, u, {}, {}, {})); }},
      {"delete_note_db_table", [&] { return failure(delete_note_db_table(s, u)); }},
      {"list_note_db_fields", [&] { return failure(list_note_db_fields(s, u)); }},
      {"add_note_db_field", [&] { return failure(add_note_db_field(s, u, "n", "text", "{}")); }},
      {"update_note_db_field", [&] { return failure(update_note_db_field(s, u, {}, {}, {}, {})); }},
      {"delete_note_db_field", [&] { return failure(delete_note_db_field(s, u)); }},
      {"list_note_db_rows", [&] { return failure(list_note_db_rows(s, u)); }},
      {"add_note_db_row", [&] { return failure(add_note_db_row(s, u, "{}")); }},
      {"update_note_db_row", [&] { return failure(update_note_db_row(s, u, {}, {})); }},
      {"delete_note_db_row", [&] { return failure(delete_note_db_row(s, u)); }},
      {"list_note_db_views", [&] { return failure(list_note_db_views(s, u)); }},
      {"add_note_db_view", [&] { return failure(add_note_db_view(s, u, "n", "table", "{}")); }},
      {"update_note_db_view", [&] { return failure(update_note_db_view(s, u, {}, {}, {}, {}, {}, {})); }},
      {"delete_note_db_view", [&] { return failure(delete_note_db_view(s, u)); }},
  };
  // Guards against an entry being dropped by accident. The number has to be changed together with
  // the list.
  EXPECT_EQ(commands.size(), 44u);
  // The same text is expected from each command, including those given a uuid that exists nowhere.
  // The check for an open database must therefore come before the lookup, which would answer
  // kNoRows.
  for (const auto& [name, run] : commands) EXPECT_EQ(run(), kNoDatabaseOpen) << name;
}

TEST_F(NotePagesTest, AddAnswersTheUuidThePageIsStoredUnder) {
  const std::string live = page("live");
  const std::string gone = page("gone");
  // Marks the row as deleted through the fixture, so its uuid is taken although the page is no
  // longer live.
  soft_delete("note_pages", gone);
  struct Case {
    const char* name;
    std::optional<std::string> uuid;
    bool adds;         // a row is inserted and recorded
    bool answers_it;  // the answer is the uuid sent
  };
  // A uuid is honoured when it is unused or names a live page. One held by a deleted page cannot
  // be used for a second row, so the command picks a new one and still adds the page.
  const Case cases[] = {
      {"no uuid: a fresh one", std::nullopt, true, false},
      {"an unused uuid is kept", kFreshUuid, true, true},
      {"a live page's uuid: that page, nothing added", live, false, true},
      {"a deleted page's uuid: a fresh one", gone, true, false},
  };
  for (const Case& c : cases) {
    // Taken anew for each case, because three of the four add a page and would shift a shared
    // baseline.
    const std::int64_t before = pages(), logged_before = logged();
    const std::string answer = ok(add_note_page(state(), std::nullopt, "new", "page", c.uuid));
    EXPECT_TRUE(is_v4_uuid(answer)) << c.name << ": " << answer;
    if (c.answers_it) {
      // Where no uuid was sent there is nothing to compare with, so only the form of the answer is
      // checked.
      EXPECT_EQ(answer, *c.uuid) << c.name;
    } else if (c.uuid) {
      EXPECT_NE(answer, *c.uuid) << c.name;
    }
    EXPECT_EQ(pages() - before, c.adds ? 1 : 0) << c.name;
    EXPECT_EQ(logged() - logged_before, c.adds ? 1 : 0) << c.name;
    // Whatever was sent, the answer must name exactly one live page, so a caller can use it
    // straight away.
    EXPECT_EQ(count("SELECT COUNT(*) FROM note_pages WHERE uuid = ?1 AND deleted_at IS NULL", {answer}), 1)
        << c.name;
  }
}

TEST_F(NotePagesTest, AddPlacesTrimsAndKeepsOnlyTheTwoOtherKinds) {
  const std::string first = page("  padded title \t");
  const std::string second = page("second");
  // A new page lands 1000 after the last one on its level: 1000 on an empty level, then 2000.
  EXPECT_EQ(listed(first).position, 1000);
  EXPECT_EQ(listed(first).title, "padded title");
  EXPECT_EQ(listed(second).position, 2000);

  const std::string parent = page("parent");
  const std::string child = page("child", parent);
  // The live child is at 5000 and the deleted one at 9000. The next child gets 5000 + 1000 = 6000;
  // counting the deleted one would give 10000.
  ASSERT_TRUE(set_note_page_position(state(), child, 5000));
  const std::string deleted_child = page("deleted child", parent);
  ASSERT_TRUE(set_note_page_position(state(), deleted_child, 9000));
  ASSERT_TRUE(delete_note_page(state(), deleted_child));
  // Only live children count.
  EXPECT_EQ(listed(page("next", parent)).position, 6000);

  // Kinds are compared exactly, so Folder with a capital is not folder. An unknown or empty kind
  // is stored as page and not refused.
  const std::pair<const char*, const char*> kinds[] = {
      {"folder", "folder"}, {"database", "database"}, {"page", "page"}, {"Folder", "page"}, {"table", "page"},
      {"", "page"}};
  for (const auto& [sent, stored] : kinds) EXPECT_EQ(listed(page("k", std::nullopt, sent)).kind, stored) << sent;
}

TEST_F(NotePagesTest, ListLooksParentsUpAmongLivePagesOnly) {
  EXPECT_TRUE(ok(list_note_pages(state())).empty());
  const std::string folder = page("folder", std::nullopt, "folder");
  const std::string kept = page("kept", folder);
  const std::string orphan_parent = page("orphan parent");
  const std::string orphan = page("orphan", orphan_parent);
  soft_delete("note_pages", orphan_parent);  // the child itself stays live
  // A deleted parent is accepted when adding, and reads as none.
  const std::string under_deleted = page("under deleted", orphan_parent);

  auto list = ok(list_note_pages(state()));
  // The four are folder, kept, orphan and under deleted. The deleted parent is left out, which the
  // last check confirms.
  ASSERT_EQ(list.size(), 4u);
  EXPECT_EQ(listed(list, kept)->parent_uuid, folder);
  EXPECT_EQ(listed(list, folder)->parent_uuid, std::nullopt);
  // The child still refers to the deleted page, but the list looks parents up among live pages
  // only. It therefore shows up at the top level and does not point to a page that the reader
  // cannot find.
  EXPECT_EQ(listed(list, orphan)->parent_uuid, std::nullopt);
  EXPECT_EQ(listed(list, under_deleted)->parent_uuid, std::nullopt);
  EXPECT_EQ(listed(list, orphan_parent), nullptr);
}

TEST_F(NotePagesTest, EqualPositionsAreListedByUuid) {
  // Added in the order c, a, b, so that neither the order of adding nor its reverse gives the
  // expected a, b, c.
  const std::string ids[] = {"c0000000-0000-4000-8000-000000000000", "a0000000-0000-4000-8000-000000000000",
                             "b0000000-0000-4000-8000-000000000000"};
  for (const auto& id : ids) {
    ASSERT_EQ(ok(add_note_page(state(), std::nullopt, "same", "page", id)), id);
    ASSERT_TRUE(set_note_page_position(state(), id, 7));
  }
  // Follows the highest position, 7, and so lands at 1007, behind the three equal ones.
  const std::string later = page("later");
  auto list = ok(list_note_pages(state()));
  ASSERT_EQ(list.size(), 4u);
  EXPECT_EQ(list[0].uuid, ids[1]);
  EXPECT_EQ(list[1].uuid, ids[2]);
  EXPECT_EQ(list[2].uuid, ids[0]);
  EXPECT_EQ(list[3].uuid, later);
}

TEST_F(NotePagesTest, SettersChangeOnlyTheirValue) {
  const std::string p = page("page");
  ASSERT_EQ(ok(set_note_page_icon(state(), p, "📝")), std::monostate{});
  EXPECT_EQ(listed(p).icon, "📝");
  // A null icon clears the stored one. This differs from the update commands for database tables
  // and views, where null means leave it alone.
  ASSERT_TRUE(set_note_page_icon(state(), p, std::nullopt));
  EXPECT_EQ(listed(p).icon, std::nullopt);
  ASSERT_TRUE(set_note_page_favorite(state(), p, true));
  EXPECT_TRUE(listed(p).favorite);
  // Negative positions are accepted and stored as they are.
  ASSERT_TRUE(set_note_page_position(state(), p, -42));
  EXPECT_EQ(listed(p).position, -42);
  // The title is trimmed here too, just as it is when a page is added.
  ASSERT_TRUE(set_note_page_title(state(), p, "  renamed  "));
  EXPECT_EQ(listed(p).title, "renamed");
  // Reads the whole page after the last setter: the favorite and position set earlier are still
  // there, so no setter has reset the value of another.
  EXPECT_EQ(to_json_text(listed(p)),
            "{\"uuid\":\"" + p + "\",\"parentUuid\":null,\"title\":\"renamed\",\"icon\":null,\"favorite\":true,"
                "\"position\":-42,\"kind\":\"page\",\"updatedAt\":\"" + listed(p).updated_at + "\"}");
}

TEST_F(NotePagesTest, MovesRefuseTheOwnSubtree) {
  const std::string top = page("top", std::nullopt, "folder");
  const std::string mid = page("mid", top, "folder");
  const std::string leaf = page("leaf", mid);
  const std::string other = page("other");
  const std::string kSubtree = "invalid argument: cannot move a note page into its own subtree";
  // A page counts as part of its own subtree, so it cannot become its own parent.
  EXPECT_EQ(failure(set_note_page_parent(state(), top, top)), kSubtree);
  // The leaf is two levels down, so the check has to follow the chain of parents and not just look
  // at direct children. Otherwise top, mid and leaf would form a loop.
  EXPECT_EQ(failure(set_note_page_parent(state(), top, leaf)), kSubtree);
  EXPECT_EQ(listed(top).parent_uuid, std::nullopt);

  // Takes the leaf out of the folder mid, so that it survives when mid is deleted further down.
  ASSERT_TRUE(set_note_page_parent(state(), leaf, other));
  EXPECT_EQ(listed(leaf).parent_uuid, other);
  EXPECT_EQ(listed(leaf).position, 1000);  // a move keeps the position
  // A null parent moves the page to the top level. From here on mid is no longer below top.
  ASSERT_TRUE(set_note_page_parent(state(), mid, std::nullopt));
  EXPECT_EQ(listed(mid).parent_uuid, std::nullopt);

  ASSERT_TRUE(delete_note_page(state(), mid));
  EXPECT_EQ(ok(list_note_pages(state())).size(), 3u);  // top, leaf, other
  // Nothing is left below top after the two moves, so only top itself goes and leaf and other
  // remain.
  ASSERT_TRUE(delete_note_page(state(), top));
  auto list = ok(list_note_pages(state()));
  ASSERT_EQ(list.size(), 2u);
}

TEST_F(NotePagesTest, DeletingAFolderTakesItsSubtree) {
  const std::string folder = page("folder", std::nullopt, "folder");
  const std::string child = page("child", folder, "folder");
  // Sits two levels below the deleted folder, which shows that the deletion goes deeper than the
  // direct children.
  page("grandchild", child);
  const std::string outside = page("outside");
  ASSERT_TRUE(delete_note_page(state(), folder));
  auto list = ok(list_note_pages(state()));
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].uuid, outside);
}

TEST_F(NotePagesTest, UnknownUuidsWriteNothingAndDeletedPagesStillResolve) {
  const std::string p = page("page");
  const std::string missing(kMissingUuid);
  // Taken after the one valid page is added, so the refused calls below must leave the number
  // exactly as it is.
  const std::int64_t before = logged();
  // The unknown uuid is sent as the parent here; a new page needs a parent that exists, even if a
  // deleted one will do.
  EXPECT_EQ(failure(add_note_page(state(), missing, "t", "page", std::nullopt)), kNoRows);
  EXPECT_EQ(failure(set_note_page_title(state(), missing, "t")), kNoRows);
  EXPECT_EQ(failure(set_note_page_icon(state(), missing, "i")), kNoRows);
  EXPECT_EQ(failure(set_note_page_favorite(state(), missing, true)), kNoRows);
  EXPECT_EQ(failure(set_note_page_position(state(), missing, 1)), kNoRows);
  // Both ends of a move are looked up: first the page to move is unknown, then the new parent.
  EXPECT_EQ(failure(set_note_page_parent(state(), missing, p)), kNoRows);
  EXPECT_EQ(failure(set_note_page_parent(state(), p, missing)), kNoRows);
  EXPECT_EQ(failure(delete_note_page(state(), missing)), kNoRows);
  EXPECT_EQ(logged(), before);
  EXPECT_EQ(pages(), 1);

  ASSERT_TRUE(delete_note_page(state(), p));
  // Setters find deleted pages as well. The title is read with SQL since the page is no longer
  // listed, and the empty list shows that the change did not bring it back.
  ASSERT_TRUE(set_note_page_title(state(), p, "renamed while deleted"));
  EXPECT_EQ(text("SELECT title FROM note_pages WHERE uuid = ?1", {p}), "renamed while deleted");
  EXPECT_TRUE(ok(list_note_pages(state())).empty());
}

TEST_F(NotePagesTest, TheVaultHooksRefusalPassesThroughAndUndoesTheWrite) {
  const std::string diary = page("diary", std::nullopt, "folder");
  std::string vault_uuid;
  // An ASSERT inside the lambda leaves only the lambda, not the test. The uuid is copied out
  // because it is needed again after the connection is handed back.
  with_conn([&](const calyra_core::sql::Connection& conn) {
    auto created = vaults::create_vault(conn, "Private", "pw", {"notes"}, {"argon2id", 8, 1, 1});
    ASSERT_TRUE(created) << created.error().display();
    vault_uuid = created->uuid;
    // Puts the diary folder under the vault. This has to happen before the next add, which is
    // refused only because its parent is secured.
    auto secured = vaults::secure_container(conn, vault_uuid, "note_page", diary);
    ASSERT_TRUE(secured) << secured.error().display();
  });
  // Taken after the vault is set up, so whatever the setup wrote is not counted.
  const std::int64_t before = pages(), logged_before = logged();
  // The text of the refusal must reach the caller unchanged. The two counts after it prove that
  // neither the page nor its log entry stays behind.
  EXPECT_EQ(failure(add_note_page(state(), diary, "table", "database", std::nullopt)), vaults::kDatabaseRefusal);
  EXPECT_EQ(pages(), before);
  EXPECT_EQ(logged(), logged_before);
  // A plain page under it is sealed into the vault instead.
  EXPECT_TRUE(add_note_page(state(), diary, "entry", "page", std::nullopt));
  // Called without a connection or state, so the key is held outside this fixture and has to be
  // removed by hand. Otherwise it would outlast the test.
  vaults::remove_key(vault_uuid);
}

}  // namespace
}  // namespace app_lib::commands
