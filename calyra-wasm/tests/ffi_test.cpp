// The engine through its C entry points, as the page calls it: the value
// rules, failures as the native texts, and the sync operations only the
// engine has.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "calyra_wasm/ffi.h"
#include "support/engine_driver.h"
#include "support/temp_db.h"

namespace calyra_wasm::testing {
namespace {

using nlohmann::json;

// Gives each test its own directory and an engine opened on a new file in it. The member order
// matters: path() reads dir_ while engine_ is being initialised, and engine_ is destroyed first,
// so the database is let go before its directory object.
class EngineTest : public ::testing::Test {
 protected:
  std::string path() const { return (dir_.path() / "calyra_user-1.db").string(); }
  calyra_core::testing::TempDir dir_;
  Engine engine_{path()};
};

TEST_F(EngineTest, AFreshDatabaseHoldsWhatTheMigrationsSeedLessTheInbox) {
  // A database that never pulled gets its lists from the server.
  EXPECT_EQ(engine_.ok("listLists"), json::array());
  // The driver shows an absent optional result as null.
  EXPECT_EQ(engine_.ok("syncWarning"), nullptr);
  EXPECT_EQ(engine_.ok("storageUsage"), nullptr);
  // Zero is the cursor value that apply_pull takes as the sign of a first page.
  EXPECT_EQ(engine_.ok("lastSeq"), 0);
}

TEST_F(EngineTest, OptionalArgumentsLeftOutReachTheBodyAsAbsent) {
  const auto list = engine_.ok("addTaskList", {"Home", nullptr});
  const auto task = engine_.ok("addTask", {list, "Milk", nullptr, nullptr});
  const auto tasks = engine_.ok("listTasks", {list});
  // An ASSERT, because the lines below index the first element, which must exist.
  ASSERT_EQ(tasks.size(), 1u);
  EXPECT_EQ(tasks[0]["id"], task);
  EXPECT_EQ(tasks[0]["sectionId"], nullptr);
  EXPECT_EQ(tasks[0]["dueDate"], nullptr);
  EXPECT_EQ(tasks[0]["parentId"], nullptr);

  // An optional boolean left out (16777215) leaves the table's visibility.
  const auto page = engine_.ok("addNotePage", {nullptr, "Db", "database", nullptr});
  const auto table = engine_.ok("addNoteDbTable", {page, "T"});
  engine_.ok("updateNoteDbTable", {table, "Renamed", nullptr, nullptr});
  auto tables = engine_.ok("listNoteDbTables", {page});
  EXPECT_EQ(tables[0]["name"], "Renamed");
  EXPECT_EQ(tables[0]["visible"], true);
  // The reverse case: the name is left out and the boolean is given as false. False must not be
  // mistaken for absent, and the earlier name has to survive.
  engine_.ok("updateNoteDbTable", {table, nullptr, false, nullptr});
  tables = engine_.ok("listNoteDbTables", {page});
  EXPECT_EQ(tables[0]["name"], "Renamed");
  EXPECT_EQ(tables[0]["visible"], false);
}

TEST_F(EngineTest, TextsAndBytesCrossUnchanged) {
  // Holds characters of two, three and four UTF-8 bytes. The encoding counts bytes, so the length
  // sent is 14 for these 8 characters.
  const std::string title = "Caf\xC3\xA9 \xE2\x80\x94 \xF0\x9F\x93\x9D";
  const auto page = engine_.ok("addNotePage", {nullptr, title, "page", nullptr});
  EXPECT_EQ(engine_.ok("listNotePages")[0]["title"], title);

  json bytes = json::array();
  // The zeros would expose code that stops at a terminator, and 128 and 255 would come back
  // negative if a signed char were widened. The closing zero counts too, hence the size of 6
  // below.
  for (int b : {0, 1, 127, 128, 255, 0}) bytes.push_back(b);
  const auto attachment = engine_.ok("addNoteAttachment", {page, "application/octet-stream", "x.bin", bytes});
  EXPECT_EQ(engine_.ok("noteAttachmentData", {attachment}), bytes);
  EXPECT_EQ(engine_.ok("noteAttachmentMeta", {attachment})["sizeBytes"], 6);
}

TEST_F(EngineTest, FailuresAreTheNativeTexts) {
  const auto list = engine_.ok("addTaskList", {"Home", nullptr});
  // The whole text is compared, prefix included, so rewording a native error breaks this test.
  EXPECT_EQ(engine_.call("addTaskList", {"X", "folder"}).error,
            "invalid argument: add_task_list_with_kind: unknown kind 'folder'");
  // No row of this fresh database has the id 9999.
  EXPECT_EQ(engine_.call("setTitle", {9999, "x"}).error, "sqlite: Query returned no rows");
  const auto parent = engine_.ok("addTask", {list, "Parent", nullptr, nullptr});
  const auto child = engine_.ok("addSubtask", {parent, "Child"});
  // Child already sits under Parent, so putting Parent into Child would make each the other's
  // ancestor.
  EXPECT_EQ(engine_.call("moveTaskInto", {parent, child, 0}).error,
            "invalid argument: move_task_into: would create a cycle");
}

TEST_F(EngineTest, TheHistoryFeedReadsABeforeIdOfZeroAsTheNewest) {
  engine_.ok("addReadingList", {"Later"});
  engine_.ok("addReadingList", {"Sooner"});
  // The two lists added above give two history entries, newest first.
  const auto newest = engine_.ok("historyFeed", {nullptr, 50, "[]"});
  ASSERT_EQ(newest.size(), 2u);
  EXPECT_EQ(engine_.ok("historyFeed", {0, 50, "[]"}), newest);
  // The id given is itself excluded: asking for what comes before the newest of two entries leaves
  // just the older one.
  const auto older = engine_.ok("historyFeed", {newest[0]["id"], 50, "[]"});
  ASSERT_EQ(older.size(), 1u);
  EXPECT_EQ(older[0], newest[1]);
}

TEST_F(EngineTest, MalformedArgumentsAreRefusedWithTheirKey) {
  // These buffers are made by hand and sent through call_raw, since encode_args writes only the
  // layout that the operation's kinds call for.
  std::vector<std::uint8_t> buffer;
  // A complete eight-byte number, refused only because it has a fraction.
  put_f64(buffer, 1.5);
  EXPECT_EQ(engine_.call_raw("listTasks", buffer).error,
            "invalid args `listId` for command `listTasks`: expected an integer");
  EXPECT_EQ(engine_.call_raw("listTasks", {}).error, "invalid args `listId` for command `listTasks`: number missing");
  buffer.clear();
  // The length promises ten bytes, but a single one follows.
  put_u32(buffer, 10);
  buffer.push_back('a');
  EXPECT_EQ(engine_.call_raw("addReadingList", buffer).error,
            "invalid args `name` for command `addReadingList`: text cut short");
  buffer.clear();
  // In order: the table's uuid, an absent name, the faulty boolean and an absent last argument.
  // All but the boolean are well formed, so the error must name `visible`.
  put_text(buffer, "uuid");
  put_u8(buffer, 0);
  put_u32(buffer, 2);  // neither 0, 1 nor absent
  put_u8(buffer, 0);
  EXPECT_EQ(engine_.call_raw("updateNoteDbTable", buffer).error,
            "invalid args `visible` for command `updateNoteDbTable`: expected a boolean");
  buffer.clear();
  // A valid listId with one byte left over after it.
  put_f64(buffer, 1);
  put_u8(buffer, 7);
  EXPECT_EQ(engine_.call_raw("listTasks", buffer).error,
            "invalid args `(extra)` for command `listTasks`: more arguments than it takes");
}

TEST_F(EngineTest, AFreedOrUnknownHandleHasNoDatabase) {
  const std::int32_t index = op_index("listLists");
  // A failed cw_call answers 1 and leaves its message in the result slot, which is read here
  // directly because the driver's call() would use the engine's own handle.
  EXPECT_EQ(cw_call(engine_.handle() + 100, index, nullptr, 0), 1);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(cw_result_data()), cw_result_size()), "no database open");
  // The index is far past the end of the operation table, while the handle is a good one.
  EXPECT_EQ(cw_call(engine_.handle(), 10'000, nullptr, 0), 1);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(cw_result_data()), cw_result_size()), "unknown operation 10000");
}

TEST_F(EngineTest, AFileThatIsNoDatabaseFailsTheOpenWithItsText) {
  // The directory itself is passed as the database path. Its open must answer handle 0 with a text
  // in the slot; the wording is left open, so only its presence is checked.
  const std::string dir = dir_.path().string();
  EXPECT_EQ(cw_open(dir.data(), dir.size()), 0);
  EXPECT_EQ(cw_result_kind(), kText);
  EXPECT_GT(cw_result_size(), 0u);
}

TEST_F(EngineTest, PendingPushBatchesWhatIsUnsentAndMarkSyncedSettlesIt) {
  const auto device = engine_.ok("deviceId");
  ASSERT_TRUE(device.is_string());
  const auto list = engine_.ok("addTaskList", {"Home", nullptr});
  engine_.ok("addTask", {list, "Milk", nullptr, "2026-12-20"});
  const auto pending = engine_.ok("pendingPush");
  EXPECT_EQ(pending["dropped"], json::array());
  ASSERT_EQ(pending["chunks"].size(), 1u);
  const auto& chunk = pending["chunks"][0];
  EXPECT_EQ(chunk["request"]["device_id"], device);
  // The two adds above give one operation each, in the order they were made: the list comes before
  // the task that belongs to it.
  ASSERT_EQ(chunk["request"]["operations"].size(), 2u);
  EXPECT_EQ(chunk["request"]["operations"][0]["entity_type"], "list");
  EXPECT_EQ(chunk["request"]["operations"][1]["entity_type"], "task");
  EXPECT_EQ(chunk["ids"].size(), 2u);

  // The ids are an array themselves, so they are wrapped explicitly. If the bare array reached
  // call(), it would be read as the argument list, with each id as an argument of its own.
  engine_.ok("markSynced", json::array({chunk["ids"]}));
  EXPECT_EQ(engine_.ok("pendingPush"), (json{{"dropped", json::array()}, {"chunks", json::array()}}));
}

TEST_F(EngineTest, ApplyPullAppliesAnotherDevicesOperationsAndMovesNothingItself) {
  // The operation carries a device id other than this database's own, as a change made elsewhere
  // would.
  const json answer = {{"operations",
                        {{{"seq", 7},
                          {"device_id", "other-device"},
                          {"entity_type", "list"},
                          {"entity_uuid", "11111111-1111-4111-8111-111111111111"},
                          {"operation", "create"},
                          {"field", nullptr},
                          {"value", {{"name", "From elsewhere"}, {"kind", "list"}, {"parent_uuid", nullptr}}},
                          {"timestamp", "2026-12-17T08:00:00Z"}}}},
                       {"latest_seq", 7},
                       {"usage_bytes", 900},
                       {"quota_bytes", 1000}};
  EXPECT_EQ(engine_.ok("applyPull", {answer.dump()}), (json{{"applied", 1}, {"skipped", 0}}));
  const auto lists = engine_.ok("listLists");
  ASSERT_EQ(lists.size(), 1u);
  EXPECT_EQ(lists[0]["name"], "From elsewhere");
  // The same answer also moved the cursor to its latest_seq and recorded the usage, with no
  // setLastSeq or recordStorageUsage call.
  EXPECT_EQ(engine_.ok("lastSeq"), 7);
  EXPECT_EQ(engine_.ok("storageUsage"), (json{{"usage_bytes", 900}, {"quota_bytes", 1000}}));
  // An applied operation must not be queued as a local change, or it would be pushed back to the
  // server.
  EXPECT_EQ(engine_.ok("pendingPush")["chunks"], json::array());
  // An answer holding only latest_seq is an error, not an empty page.
  EXPECT_EQ(engine_.call("applyPull", {"{\"latest_seq\": 8}"}).ok, false);
}

TEST_F(EngineTest, CountsAndUsageBecomeTheDesktopsWarning) {
  engine_.ok("setLastSeq", {42});
  EXPECT_EQ(engine_.ok("lastSeq"), 42);
  engine_.ok("recordRejected", {2});
  // 950 of 1000 bytes is the 95% in the text below; the 2 in it comes from recordRejected.
  engine_.ok("recordStorageUsage", {950, 1000});
  EXPECT_EQ(engine_.ok("syncWarning"),
            "2 change(s) couldn't be saved to the server and were dropped. "
            "Server storage: 950 B of 1000 B used (95%).");
  // A new record replaces the old one as a whole: the null quota clears the earlier 1000 instead
  // of keeping it.
  engine_.ok("recordStorageUsage", {10, nullptr});
  EXPECT_EQ(engine_.ok("storageUsage"), (json{{"usage_bytes", 10}, {"quota_bytes", nullptr}}));
  // Refused by byte_count, before anything is stored.
  EXPECT_EQ(engine_.call("recordStorageUsage", {-1, nullptr}).error,
            "invalid args `usageBytes` for command `recordStorageUsage`: negative");
}

}  // namespace
}  // namespace calyra_wasm::testing
