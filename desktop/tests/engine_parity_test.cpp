// The browser engine against the desktop's command surface: the same
// commands with the same inputs, one area after another, each answered by
// the page's invoke_handler on the desktop's database and by cw_call on the
// engine's own. Answers and error texts must agree, once the values that
// are random or dated per database (uuids, times, recovery codes, the
// stand-in mail ids) are masked.
#include <gtest/gtest.h>

#include <map>
#include <nlohmann/json.hpp>
#include <regex>
#include <string>
#include <string_view>

#include "calyra_core/db.h"
#include "support/engine_driver.h"
#include "support/mail_rows.h"
#include "support/surface_driver.h"

namespace app_lib::surface::testing {
namespace {

using calyra_wasm::testing::Engine;
using nlohmann::json;

// Gives the name under which the engine knows a command: each underscore is dropped and the letter
// after it raised, so "add_task_list" becomes "addTaskList".
std::string camel_case(std::string_view snake) {
  std::string out;
  bool upper = false;
  for (char c : snake) {
    if (c == '_') {
      upper = true;
    } else {
      // The arithmetic is right only for a to z, so a command name needs a lowercase letter after
      // each underscore.
      out += upper ? static_cast<char>(c - 'a' + 'A') : c;
      upper = false;
    }
  }
  return out;
}

// Rebuilds an answer with the values that differ per database replaced by fixed marks, so that
// plain equality compares all the rest. Numbers are left alone, row ids included: both databases
// must therefore hand out the same ids, which is why each command runs on both sides in the same
// order.
json masked(const json& value) {
  static const std::regex uuid("[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}");
  // Needs a time of day: "2026-12-01 10:00:00" becomes the mark, while a bare "2026-12-20" stays
  // and is compared.
  static const std::regex time("\\d{4}-\\d{2}-\\d{2}[ T]\\d{2}:\\d{2}:\\d{2}(\\.\\d+)?Z?");
  static const std::regex mail_id("msg-\\d+");
  if (value.is_string()) {
    // Replaces matches anywhere in the text, so uuids and times inside JSON carried as a string
    // are masked as well.
    std::string text = std::regex_replace(value.get<std::string>(), uuid, "<uuid>");
    text = std::regex_replace(text, time, "<time>");
    return std::regex_replace(text, mail_id, "msg-N");
  }
  if (value.is_array()) {
    json out = json::array();
    for (const auto& item : value) out.push_back(masked(item));
    return out;
  }
  if (value.is_object()) {
    json out = json::object();
    for (const auto& [key, item] : value.items()) {
      // Masked by key, whatever the value, as neither is sure to match a pattern above. A key
      // present on one side only still shows as a difference.
      out[key] = key == "recoveryCode" || key == "deviceId" ? json("<secret>") : masked(item);
    }
    return out;
  }
  return value;
}

class EngineParityTest : public SurfaceTest {
 protected:
  void SetUp() override {
    open_user_database();
    // The engine gets a database file of its own, inside the test's home directory.
    path_ = (home().root() / "calyra_engine.db").string();
  }

  // Seeds both databases by SQL (mail only ever arrives from the server),
  // then opens the engine.
  void seed(const std::function<void(const calyra_core::sql::Connection&)>& rows) {
    // The same function fills both databases, so it must insert the same rows in the same order to
    // get equal ids. The engine opens only at the first engine() call, so seed has to run before
    // any call of both().
    with_conn(rows);
    auto conn = calyra_core::db::open(path_);
    ASSERT_TRUE(conn) << conn.error().display();
    rows(*conn);
  }

  // Opened on first use and then kept for the whole test, so each command sees what the earlier
  // ones wrote.
  Engine& engine() {
    if (!engine_) engine_.emplace(path_);
    return *engine_;
  }

  // A payload's "$name" texts become the value `name` saved on that side.
  json resolved(const json& payload, const std::map<std::string, json>& saved) {
    // Only a whole text is replaced: "$home" becomes the value saved as "home", with its own type,
    // such as a number. It follows that a payload cannot carry a literal text that starts with a
    // dollar sign.
    if (payload.is_string()) {
      const auto text = payload.get<std::string>();
      if (text.starts_with("$")) {
        auto it = saved.find(text.substr(1));
        EXPECT_NE(it, saved.end()) << text;
        // An unknown name has already been recorded as a failure; the text is then passed on as it
        // stands instead of reading past the map's end.
        if (it != saved.end()) return it->second;
      }
      return payload;
    }
    // Works on a copy, as the same payload is resolved once for each side. Iterating an object
    // visits its values, so the keys stay as they are.
    if (payload.is_array() || payload.is_object()) {
      json out = payload;
      for (auto& item : out) item = resolved(item, saved);
      return out;
    }
    return payload;
  }

  // The command on both sides; the two answers must agree. Saves each
  // side's value under `save_as` for later payloads. Answers the desktop's.
  json both(std::string_view command, const json& payload = json::object(), const std::string& save_as = "") {
    // The payload is resolved separately for each side, because a saved uuid on the desktop
    // differs from the one the engine drew.
    const json native_payload = resolved(payload, native_saved_);
    const Answer native = call(command, native_payload);
    EXPECT_TRUE(native.handled) << command;

    const json engine_payload = resolved(payload, engine_saved_);
    const std::string name = camel_case(command);
    const std::int32_t index = calyra_wasm::testing::op_index(name);
    // With no such engine operation there is nothing to compare. The desktop's command has already
    // run by now, and nothing is saved, so a later "$name" for this step fails in resolved().
    if (index < 0) return nullptr;
    json args = json::array();
    // The desktop takes a keyed object, the engine a positional list. The operation's key table
    // gives the order, and a key the payload lacks is sent as null. A payload key that the table
    // does not list never reaches the engine.
    for (auto key : calyra_wasm::operations()[static_cast<std::size_t>(index)].keys) {
      const std::string k(key);
      args.push_back(engine_payload.contains(k) ? engine_payload[k] : json());
    }
    const auto engine_answer = engine().call(name, args);

    // Success or refusal is compared first, with both sides' details in the message, as the
    // comparison below says little when only one side succeeded.
    EXPECT_EQ(native.ok, engine_answer.ok)
        << command << " native: " << native.value.dump() << " engine: " << engine_answer.error;
    if (native.ok && engine_answer.ok) {
      EXPECT_EQ(masked(native.value), masked(engine_answer.value)) << command;
    } else {
      // Error texts are compared unmasked, so they must agree to the letter.
      EXPECT_EQ(native.error(), engine_answer.error) << command;
    }
    // Saved unmasked, since later payloads need the real ids and uuids.
    if (!save_as.empty()) {
      native_saved_[save_as] = native.value;
      engine_saved_[save_as] = engine_answer.value;
    }
    return native.value;
  }

  std::string path_;
  std::optional<Engine> engine_;
  // One map per side under the same names, so a payload is written once and still points to each
  // database's own rows.
  std::map<std::string, json> native_saved_, engine_saved_;
};

TEST_F(EngineParityTest, ListsSectionsAndTasks) {
  // These steps state no expected result: a refusal passes as long as both sides refuse in the
  // same words. Names saved here feed the later steps, so their order matters.
  both("add_task_list", {{"name", "Home"}, {"kind", nullptr}}, "home");
  both("add_task_list", {{"name", "Bad"}, {"kind", "folder"}});
  both("add_task_list", {{"name", "Group"}, {"kind", "group"}}, "group");
  both("move_list_into", {{"draggedId", "$home"}, {"newParentId", "$group"}});
  // Asks for the reverse of the move just made, which would put each list inside the other.
  both("move_list_into", {{"draggedId", "$group"}, {"newParentId", "$home"}});
  both("add_section", {{"listId", "$home"}, {"name", "Shop"}}, "shop");
  both("add_task", {{"listId", "$home"}, {"title", "Milk"}, {"sectionId", "$shop"}, {"dueDate", "2026-12-20"}}, "milk");
  both("add_task", {{"listId", "$home"}, {"title", "Bread"}, {"sectionId", nullptr}, {"dueDate", nullptr}}, "bread");
  both("add_subtask", {{"parentId", "$milk"}, {"title", "Oat"}}, "oat");
  // Asks for a cycle again: the task would go under its own subtask.
  both("move_task_into", {{"taskId", "$milk"}, {"parentId", "$oat"}, {"position", 0}});
  both("set_recurrence", {{"taskId", "$bread"}, {"recurrence", R"({"freq":"daily","interval":1})"}});
  both("complete_recurring", {{"taskId", "$bread"}, {"nextDueDate", "2026-12-21"}, {"completedOn", "2026-12-20"}});
  // Unlike the task above, this one was never given a recurrence, so the same command meets the
  // other case.
  both("complete_recurring", {{"taskId", "$milk"}, {"nextDueDate", "2026-12-21"}, {"completedOn", "2026-12-20"}});
  both("set_completed", {{"taskId", "$milk"}, {"completed", true}, {"completedOn", "2026-12-19"}});
  both("reorder_task", {{"draggedId", "$milk"}, {"targetId", "$oat"}, {"before", true}});
  // No task has this id, so this compares how the two sides treat a missing row.
  both("set_title", {{"taskId", 9999}, {"title", "x"}});
  // The reads come after the changes and compare the stored state, which the answers of the
  // changes alone may not show.
  both("list_tasks", {{"listId", "$home"}});
  both("list_tasks_with_archived", {{"listId", "$home"}});
  both("list_sections", {{"listId", "$home"}});
  both("list_lists");
  both("task_counts");
  both("open_task_counts");
  // Later than every due date used above, so tasks still open with a date lie in the past here.
  both("due_task_counts", {{"today", "2026-12-31"}});
  both("list_tasks_due_in_range", {{"from", "2026-12-01"}, {"to", "2026-12-31"}});
  both("list_tasks_completed_in_range", {{"from", "2026-12-01"}, {"to", "2026-12-31"}});
  // The group was asked to take in the first list earlier; listing again compares what the delete
  // did to both.
  both("delete_task_list", {{"listId", "$group"}});
  both("list_lists");
}

TEST_F(EngineParityTest, Projects) {
  both("add_project", {{"name", "Launch"}}, "project");
  // The item uuids are fixed by the test, so later steps can name them without saving an answer.
  // This item leaves its position open, while the next one gives it.
  both("add_project_item", {{"uuid", "aaaaaaaa-0000-4000-8000-000000000001"},
                            {"projectId", "$project"},
                            {"parentUuid", nullptr},
                            {"name", "Design"},
                            {"startDate", "2026-12-01"},
                            {"endDate", "2026-12-10"},
                            {"isMilestone", false},
                            {"percentComplete", 20},
                            {"position", nullptr}});
  both("add_project_item", {{"uuid", "aaaaaaaa-0000-4000-8000-000000000002"},
                            {"projectId", "$project"},
                            {"parentUuid", nullptr},
                            {"name", "Ship"},
                            {"startDate", nullptr},
                            {"endDate", nullptr},
                            {"isMilestone", true},
                            {"percentComplete", 0},
                            {"position", 5}});
  both("add_project_link", {{"predUuid", "aaaaaaaa-0000-4000-8000-000000000001"},
                            {"succUuid", "aaaaaaaa-0000-4000-8000-000000000002"},
                            {"lagDays", 2}});
  // Links an item to itself, to compare the answers to a link that joins no two items.
  both("add_project_link", {{"predUuid", "aaaaaaaa-0000-4000-8000-000000000001"},
                            {"succUuid", "aaaaaaaa-0000-4000-8000-000000000001"},
                            {"lagDays", 0}});
  both("set_project_item_na",
       {{"uuid", "aaaaaaaa-0000-4000-8000-000000000001"}, {"notApplicable", true}, {"percent", nullptr}});
  both("set_project_status", {{"projectId", "$project"}, {"status", "active"}});
  both("project_detail", {{"projectId", "$project"}});
  both("list_projects");
  // No project with this id was made.
  both("project_detail", {{"projectId", 999}});
}

TEST_F(EngineParityTest, NotesTagsAndAttachments) {
  both("add_note_page", {{"parentUuid", nullptr},
                         {"title", "Plans"},
                         {"kind", "page"},
                         {"uuid", "bbbbbbbb-0000-4000-8000-000000000001"}});
  // The uuid is given here, unlike the drawn ones, so the repeat below can collide with it on both
  // sides.
  both("add_note_block", {{"uuid", "bbbbbbbb-0000-4000-8000-0000000000b1"},
                          {"pageUuid", "bbbbbbbb-0000-4000-8000-000000000001"},
                          {"blockType", "paragraph"},
                          {"content", R"([{"type":"text","text":"Buy a kettle"}])"},
                          {"plainText", "Buy a kettle"},
                          {"position", 1000}});
  // Same uuid as the block before with other content; the block listing further down would show
  // whether either side replaced the first.
  both("add_note_block", {{"uuid", "bbbbbbbb-0000-4000-8000-0000000000b1"},
                          {"pageUuid", "bbbbbbbb-0000-4000-8000-000000000001"},
                          {"blockType", "paragraph"},
                          {"content", "[]"},
                          {"plainText", ""},
                          {"position", 2000}});
  // The blocks travel as one JSON text rather than as an array, so each side parses them itself.
  both("add_note_blocks",
       {{"pageUuid", "bbbbbbbb-0000-4000-8000-000000000001"},
        {"blocks", R"([{"uuid":"bbbbbbbb-0000-4000-8000-0000000000b2","blockType":"heading","content":"{}",)"
                   R"("plainText":"Kitchen","position":3000},{"uuid":"bbbbbbbb-0000-4000-8000-0000000000b3",)"
                   R"("blockType":"paragraph","content":"{}","plainText":"","position":4000}])"}});
  // the second block's uuid is taken: the first is not added either
  both("add_note_blocks",
       {{"pageUuid", "bbbbbbbb-0000-4000-8000-000000000001"},
        {"blocks", R"([{"uuid":"bbbbbbbb-0000-4000-8000-0000000000b4","blockType":"paragraph","content":"{}",)"
                   R"("plainText":"","position":5000},{"uuid":"bbbbbbbb-0000-4000-8000-0000000000b2",)"
                   R"("blockType":"paragraph","content":"{}","plainText":"","position":6000}])"}});
  // Well-formed JSON of the wrong shape: the uuid is a number and the other fields are absent.
  both("add_note_blocks", {{"pageUuid", "bbbbbbbb-0000-4000-8000-000000000001"}, {"blocks", R"([{"uuid":1}])"}});
  both("list_note_blocks", {{"pageUuid", "bbbbbbbb-0000-4000-8000-000000000001"}});
  both("add_note_tag", {{"name", "home"}, {"color", nullptr}}, "tag");
  both("add_note_page_tag", {{"pageUuid", "bbbbbbbb-0000-4000-8000-000000000001"}, {"tagUuid", "$tag"}});
  both("list_note_page_tags");
  both("list_note_tags");
  // The bytes include 0 and 255, which would expose a side that treats the data as terminated text
  // or as UTF-8.
  both("add_note_attachment",
       {{"pageUuid", "bbbbbbbb-0000-4000-8000-000000000001"},
        {"mime", "text/plain"},
        {"filename", "a.txt"},
        {"data", {104, 105, 0, 255}}},
       "attachment");
  both("note_attachment_data", {{"uuid", "$attachment"}});
  both("note_attachment_meta", {{"uuid", "$attachment"}});
  // Asks for an attachment that does not exist, after the one that does.
  both("note_attachment_meta", {{"uuid", "no-such"}});
  both("set_note_page_icon", {{"uuid", "bbbbbbbb-0000-4000-8000-000000000001"}, {"icon", nullptr}});
  both("list_note_pages");
  both("list_note_todo_blocks");
  // The word stands in the text of one block only, and not in the page title.
  both("search_notes", {{"query", "kettle"}});
}

TEST_F(EngineParityTest, NoteDatabases) {
  both("add_note_page", {{"parentUuid", nullptr},
                         {"title", "Books"},
                         {"kind", "database"},
                         {"uuid", "cccccccc-0000-4000-8000-000000000001"}});
  both("add_note_db_table", {{"pageUuid", "cccccccc-0000-4000-8000-000000000001"}, {"name", "Read"}}, "table");
  both("add_note_db_field", {{"tableUuid", "$table"}, {"name", "Title"}, {"fieldType", "text"}, {"config", "{}"}},
       "field");
  both("add_note_db_row", {{"tableUuid", "$table"}, {"data", R"({"Title":"Dune"})"}}, "row");
  // Null stands in for the data while the position is given, so the listing below compares how
  // each side handles a partial update.
  both("update_note_db_row", {{"uuid", "$row"}, {"data", nullptr}, {"position", 5}});
  both("add_note_db_view",
       {{"pageUuid", "cccccccc-0000-4000-8000-000000000001"}, {"name", "All"}, {"viewType", "table"}, {"config", "{}"}},
       "view");
  both("update_note_db_view", {{"uuid", "$view"},
                               {"name", nullptr},
                               {"viewType", "board"},
                               {"config", nullptr},
                               {"visible", nullptr},
                               {"isDefault", true},
                               {"position", nullptr}});
  both("update_note_db_table", {{"uuid", "$table"}, {"name", nullptr}, {"visible", false}, {"position", nullptr}});
  both("list_note_db_tables", {{"pageUuid", "cccccccc-0000-4000-8000-000000000001"}});
  both("list_note_db_fields", {{"tableUuid", "$table"}});
  both("list_note_db_rows", {{"tableUuid", "$table"}});
  both("list_note_db_views", {{"pageUuid", "cccccccc-0000-4000-8000-000000000001"}});
  // An unknown table: both sides must agree on whether this is an error or an empty list.
  both("list_note_db_rows", {{"tableUuid", "no-such"}});
  both("delete_note_db_field", {{"uuid", "$field"}});
  // Listed again so that the delete is compared by its effect and not just by its answer.
  both("list_note_db_fields", {{"tableUuid", "$table"}});
}

TEST_F(EngineParityTest, MailStore) {
  seed([](const calyra_core::sql::Connection& conn) {
    using namespace calyra_core::testing;
    // Each insert returns the id that the next one needs, so the account comes first and the
    // attachment last.
    const auto account = insert_email_account(conn, "me@example.com");
    const auto folder = insert_email_folder(conn, account, "Inbox");
    const auto message = insert_email_message(conn, account, folder, "2026-12-01 10:00:00");
    insert_email_attachment(conn, message, "a.pdf");
  });
  both("list_email_accounts");
  // The literal ids in this test rely on each seeded row being the first in its table, which
  // SQLite numbers 1 in both databases.
  both("list_email_folders", {{"accountId", 1}});
  both("list_email_messages", {{"folderId", 1}, {"offset", 0}, {"limit", 10}});
  both("count_email_messages", {{"folderId", 1}});
  both("set_email_message_read", {{"messageId", 1}, {"isRead", true}});
  both("set_email_message_starred", {{"messageId", 1}, {"isStarred", true}});
  // Read after the two flags were set, so their stored values are compared as well.
  both("get_email_message", {{"messageId", 1}});
  both("get_email_message", {{"messageId", 99}});
  both("list_email_attachments", {{"messageId", 1}});
  both("set_email_folder_offline_policy", {{"folderId", 1}, {"policy", "recent"}, {"limit", 50}});
  // The address lists are JSON texts inside strings, not arrays.
  both("add_email_draft",
       {{"accountId", 1},
        {"toAddrs", R"(["a@example.com"])"},
        {"ccAddrs", "[]"},
        {"bccAddrs", "[]"},
        {"subject", "Hi"},
        {"bodyText", "Hello"},
        {"bodyHtml", ""},
        {"replyKind", "new"},
        {"inReplyToProviderMessageId", nullptr},
        {"inReplyToThreadId", nullptr}},
       "draft");
  both("queue_email_draft_send", {{"draftId", "$draft"}});
  both("list_email_drafts", {{"accountId", 1}});
  both("delete_email_message", {{"messageId", 1}});
  // Repeats the earlier listing to compare what remains once the message is deleted.
  both("list_email_messages", {{"folderId", 1}, {"offset", 0}, {"limit", 10}});
}

TEST_F(EngineParityTest, VaultsRefuseAWrongPassword) {
  both("create_vault", {{"name", "Private"}, {"password", "correct horse"}, {"apps", {"notes"}}}, "vault");
  // create_vault answers an object, and "$vault" would insert all of it. The uuid is lifted out
  // under its own name on each side, so that "$uuid" resolves to a plain text.
  native_saved_["uuid"] = native_saved_["vault"]["uuid"];
  engine_saved_["uuid"] = engine_saved_["vault"]["uuid"];
  // Comes before the wrong secrets, so that they are tried after a relock and not straight after
  // creation.
  both("relock_vault", {{"uuid", "$uuid"}});
  both("unlock_vault", {{"uuid", "$uuid"}, {"password", "wrong"}});
  both("unlock_vault_with_recovery", {{"uuid", "$uuid"}, {"recoveryCode", "AAAA-BBBB"}});
  both("change_vault_password", {{"uuid", "$uuid"}, {"currentPassword", "wrong"}, {"newPassword", "x"}});
  both("list_vaults");
  // Offers the first password after the failed attempts; if these had changed the vault on one
  // side only, the answers would part here.
  both("unlock_vault", {{"uuid", "$uuid"}, {"password", "correct horse"}});
  both("update_vault_settings",
       {{"uuid", "$uuid"}, {"name", "Secret"}, {"autoRelockSecs", nullptr}, {"apps", nullptr}});
  both("list_vaults");
  both("list_vault_members", {{"uuid", "$uuid"}});
  // Neither the container type nor the uuid names anything real, so this compares the checks on
  // bad input.
  both("secure_container", {{"vaultUuid", "$uuid"}, {"containerType", "nonsense"}, {"containerUuid", "x"}});
}

TEST_F(EngineParityTest, SearchHistoryAndStorage) {
  // The searched word goes into a task, a saved page and an event, so the search has several kinds
  // of rows to find and put in order.
  both("add_task_list", {{"name", "Errands"}, {"kind", nullptr}}, "list");
  both("add_task", {{"listId", "$list"}, {"title", "Return the kettle"}, {"sectionId", nullptr}, {"dueDate", nullptr}},
       "task");
  both("set_notes", {{"taskId", "$task"}, {"notes", "receipt in the drawer"}});
  both("add_reading_list", {{"name", "Later"}}, "reading");
  both("add_saved_page", {{"readingListId", "$reading"}, {"url", "https://example.com/kettles"}, {"title", "Kettles"}});
  both("add_calendar", {{"name", "Home"}}, "calendar");
  both("add_event", {{"calendarId", "$calendar"}, {"title", "Kettle repair"}, {"startAt", "2026-12-22"}});
  both("search_all", {{"query", "kettle"}});
  both("search_all", {{"query", ""}});
  // The empty filter is spelled json::array() because bare braces would make a null; the
  // one-element braces in the next call do make an array.
  both("history_feed", {{"beforeId", nullptr}, {"limit", 50}, {"entityTypes", json::array()}});
  both("history_feed", {{"beforeId", nullptr}, {"limit", 50}, {"entityTypes", {"task"}}});
  // Storage figures are numbers and pass through unmasked, so both databases must arrive at the
  // same amounts.
  both("storage_usage");
  both("storage_breakdown");
  both("unread_page_counts");
  both("list_events_in_range", {{"from", "2026-12-01"}, {"to", "2026-12-31"}});
}

}  // namespace
}  // namespace app_lib::surface::testing
