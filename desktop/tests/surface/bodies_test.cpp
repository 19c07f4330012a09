// A few calls per command table through the real bodies on a migrated
// database: the arguments reach the body as read and the answers are
// written as the page expects them.
#include <gtest/gtest.h>

#include "support/surface_driver.h"

namespace app_lib::surface::testing {
namespace {

using nlohmann::json;

// The database is opened in the constructor; if that fails fatally, GoogleTest does not run the
// test body.
class BodiesTest : public SurfaceTest {
 protected:
  BodiesTest() { open_user_database(); }
};

TEST_F(BodiesTest, TasksListsAndSections) {
  const auto list = ok("add_task_list", {{"name", "Work"}});
  ASSERT_TRUE(list.is_number_integer());
  // A null sectionId and an absent dueDate are both accepted, as these keys are nullable.
  const auto task = ok("add_task", {{"listId", list}, {"title", "Write"}, {"sectionId", nullptr}});
  ASSERT_TRUE(task.is_number_integer());
  EXPECT_EQ(ok("set_title", {{"taskId", task}, {"title", "Rewrite"}}), nullptr);
  const auto tasks = ok("list_tasks", {{"listId", list}});
  ASSERT_EQ(tasks.size(), 1u);
  EXPECT_EQ(tasks[0]["title"], "Rewrite");
  const auto counts = ok("open_task_counts");
  // JSON object keys are strings, so the counts are keyed by the list id in decimal: id 7 would be
  // found under "7".
  EXPECT_EQ(counts[std::to_string(list.get<std::int64_t>())], 1);
  // The kind is a valid string, so it gets past argument reading and is refused as an unknown
  // value; above, leaving it out was accepted.
  EXPECT_EQ(call("add_task_list", {{"name", "x"}, {"kind", "List"}}).error(),
            "invalid argument: add_task_list_with_kind: unknown kind 'List'");
  // taskId and completed are present, so reading stops at the third key, and the message names
  // that one.
  EXPECT_EQ(call("set_completed", {{"taskId", task}, {"completed", false}}).error(),
            "invalid args `completedOn` for command `set_completed`: command set_completed missing required key "
            "completedOn");
}

TEST_F(BodiesTest, ProjectsAndCalendars) {
  const auto project = ok("add_project", {{"name", "House"}});
  // The answer is null rather than an id, so the item's uuid has to be read from project_detail. A
  // percentComplete of 150 does not make the call fail.
  EXPECT_EQ(ok("add_project_item", {{"projectId", project},
                                    {"name", "Roof"},
                                    {"isMilestone", false},
                                    {"percentComplete", 150}}),
            nullptr);
  const auto detail = ok("project_detail", {{"projectId", project}});
  ASSERT_EQ(detail["items"].size(), 1u);
  EXPECT_EQ(detail["links"], json::array());
  const auto item = detail["items"][0]["uuid"];
  // The same uuid at both ends is well formed as arguments; the refusal is about the link itself.
  EXPECT_EQ(call("add_project_link", {{"predUuid", item}, {"succUuid", item}, {"lagDays", 0}}).error(),
            "invalid argument: an item cannot depend on itself");

  const auto calendar = ok("add_calendar", {{"name", "Home"}});
  const auto event = ok("add_event", {{"calendarId", calendar}, {"title", "Party"}, {"startAt", "2026-12-31"}});
  ASSERT_TRUE(event.is_number_integer());
  const auto events = ok("list_events", {{"calendarId", calendar}});
  ASSERT_EQ(events.size(), 1u);
  // The start has no time part, which makes the event all-day, and with no end given it ends on
  // its start date.
  EXPECT_EQ(events[0]["allDay"], true);
  EXPECT_EQ(events[0]["endAt"], "2026-12-31");
}

TEST_F(BodiesTest, ReadingLists) {
  const auto list = ok("add_reading_list", {{"name", "Later"}});
  const auto page = ok("add_saved_page", {{"readingListId", list}, {"url", "https://example.com/"}, {"title", "E"}});
  ASSERT_TRUE(page.is_number_integer());
  EXPECT_EQ(ok("list_saved_pages", {{"readingListId", list}}).size(), 1u);
  EXPECT_EQ(ok("unread_page_counts")[std::to_string(list.get<std::int64_t>())], 1);
  // The number 1 is not taken for true: a bool key wants a JSON boolean.
  EXPECT_EQ(call("set_page_archived", {{"pageId", page}, {"archived", 1}}).error(),
            "invalid args `archived` for command `set_page_archived`: invalid type: integer `1`, expected a boolean");
}

TEST_F(BodiesTest, NotesTagsAttachmentsAndSearch) {
  const auto page = ok("add_note_page", {{"title", "Ideas"}, {"kind", "page"}});
  // Note pages are known by a uuid string, unlike the integer ids of tasks and lists.
  ASSERT_TRUE(page.is_string());
  const auto tag = ok("add_note_tag", {{"name", "red"}});
  EXPECT_EQ(ok("add_note_page_tag", {{"pageUuid", page}, {"tagUuid", tag}}), nullptr);
  EXPECT_EQ(ok("list_note_page_tags").size(), 1u);
  const auto attachment =
      ok("add_note_attachment", {{"pageUuid", page}, {"mime", "image/png"}, {"filename", "a.png"}, {"data", {0, 7, 255}}});
  // Bytes travel as an array of numbers both ways; 0 and 255 are the ends of the range.
  EXPECT_EQ(ok("note_attachment_data", {{"uuid", attachment}}), json::array({0, 7, 255}));
  // Changing a page that does not exist is an error, not a silent null.
  EXPECT_EQ(call("set_note_page_title", {{"uuid", "missing"}, {"title", "x"}}).error(),
            "sqlite: Query returned no rows");
  // The search and history answers are checked for shape alone, not for what they contain.
  EXPECT_TRUE(ok("search_notes", {{"query", "Ideas"}}).is_array());
  EXPECT_TRUE(ok("history_feed", {{"limit", 10}, {"entityTypes", json::array()}}).is_array());
}

// A field's config is JSON held in a string: it comes back as the text "{}" and not as an object.
TEST_F(BodiesTest, NoteDatabasesCarryTheirJsonAsText) {
  const auto page = ok("add_note_page", {{"title", "Table"}, {"kind", "database"}});
  const auto table = ok("add_note_db_table", {{"pageUuid", page}, {"name", "T"}});
  const auto field = ok("add_note_db_field", {{"tableUuid", table}, {"name", "F"}, {"fieldType", "text"}, {"config", "{}"}});
  ASSERT_TRUE(field.is_string());
  const auto fields = ok("list_note_db_fields", {{"tableUuid", table}});
  ASSERT_EQ(fields.size(), 1u);
  EXPECT_EQ(fields[0]["config"], "{}");
  EXPECT_EQ(
      call("add_note_db_field", {{"tableUuid", table}, {"name", "G"}, {"fieldType", "text"}, {"config", json::object()}})
          .error(),
      "invalid args `config` for command `add_note_db_field`: invalid type: map, expected a string");
  // Still one field, so the refused call stored nothing.
  EXPECT_EQ(ok("list_note_db_fields", {{"tableUuid", table}}).size(), 1u);
}

TEST_F(BodiesTest, MailStorageAndVaults) {
  EXPECT_EQ(ok("list_email_accounts"), json::array());
  // Counting in an unknown folder gives 0, while asking for one unknown message is an error.
  EXPECT_EQ(ok("count_email_messages", {{"folderId", 99}}), 0);
  EXPECT_EQ(call("get_email_message", {{"messageId", 99}}).error(), "sqlite: Query returned no rows");
  EXPECT_TRUE(ok("storage_breakdown").is_object());
  EXPECT_EQ(ok("storage_usage"), nullptr);

  const auto vault = ok("create_vault", {{"name", "Private"}, {"password", "correct horse"}, {"apps", {"todo"}}});
  ASSERT_TRUE(vault["uuid"].is_string());
  ASSERT_TRUE(vault["recoveryCode"].is_string());
  EXPECT_EQ(ok("relock_vault", {{"uuid", vault["uuid"]}}), nullptr);
  // The vault was relocked first, so the wrong password meets a locked vault; the listing below
  // shows that it stays locked.
  EXPECT_EQ(call("unlock_vault", {{"uuid", vault["uuid"]}, {"password", "wrong"}}).error(), "wrong-secret");
  EXPECT_EQ(ok("list_vaults")[0]["locked"], true);
}

}  // namespace
}  // namespace app_lib::surface::testing
