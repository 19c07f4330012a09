// The push against a scripted, signing loopback server: batching, refused
// and undeliverable rows, a failed batch, storage usage, a slot change while
// a batch is on its way, and an over-quota backlog whose deletes still go;
// the storage usage stored against what was there before.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <atomic>

#include "calyra_app_shared/sync_engine/push.h"
#include "calyra_app_shared/sync_engine/services.h"
#include "calyra_core/db.h"
#include "calyra_core/sync/sync_state.h"
#include "support/api_test_server.h"
#include "support/captured_log.h"

namespace calyra_app_shared::sync_engine {
namespace {

using testing::ApiTestServer;
using testing::Reply;

// Each call opens a database of its own in memory, so two of them share no rows. The slot change
// test depends on that when it swaps one for another under the same user name.
OpenDatabase memory_db(const std::string& user) {
  return OpenDatabase{calyra_core::db::init(calyra_core::sql::Connection::open_in_memory().value()).value(), user};
}

// The number is zero-padded to twelve digits to fill the last group: 449 gives a uuid ending in
// 000000000449.
std::string uuid_n(int n) { return fmt::format("00000000-0000-4000-8000-{:012}", n); }

// Tests write rows straight into sync_log, run sync_push against the scripted server, then compare
// three things: the request bodies the server saw, the rows still unsynced, and the keys left in
// sync_state. The slot is shared with the push, so the helpers lock it for one statement at a time
// and never hold it across a call to sync_push.
class PushTest : public ::testing::Test {
 protected:
  ApiTestServer server;
  api::ApiClient api = server.client();
  SharedDbSlot slot = make_db_slot();
  testing::CapturedLog log;

  // The tokens and the database name the same user, and the default script accepts every
  // operation. A test that needs another answer replaces the script before it pushes.
  void SetUp() override {
    api.set_tokens(api::AuthTokens{"user-1", "a@example.com", "access-1", "refresh-1"});
    lock_db(*slot).set_database(memory_db("user-1"));
    server.script([](const httplib::Request&) { return Reply{200, R"({"latest_seq":1,"rejected":[]})"}; });
  }

  // Takes a connection instead of using the slot, so that a test can fill a database before it is
  // put there. The value goes in as raw text, hence the quotes inside the default: it is the JSON
  // string "v". Only an update gets a field, which is "title"; for other operations that column is
  // NULL.
  static void add_row(const calyra_core::sql::Connection& conn, std::string_view type, const std::string& uuid,
                      std::string_view op = "update", std::optional<std::string> value = "\"v\"") {
    conn.execute(
            "INSERT INTO sync_log (entity_type, entity_uuid, operation, field, value, timestamp) "
            "VALUES (?1, ?2, ?3, ?4, ?5, '2026-01-01 00:00:00.000')",
            {type, uuid, op, op == "update" ? std::optional<std::string>("title") : std::nullopt, value})
        .value();
  }
  void add(std::string_view type, const std::string& uuid, std::string_view op = "update",
           std::optional<std::string> value = "\"v\"") {
    // The guard is a temporary that lives to the end of this statement, so the slot stays locked
    // for the whole insert and is free again afterwards.
    add_row(*lock_db(*slot).conn(), type, uuid, op, std::move(value));
  }
  std::int64_t pending() { return pending_in(*lock_db(*slot).conn()); }
  // Static for the same reason as add_row: it can also count in a database that has been taken out
  // of the slot.
  static std::int64_t pending_in(const calyra_core::sql::Connection& conn) {
    return conn.query_row<std::int64_t>("SELECT count(*) FROM sync_log WHERE synced = 0").value();
  }
  // A key that was never written, or was deleted, reads as nullopt, which the tests tell apart
  // from a stored "0".
  std::optional<std::string> state(std::string_view key) {
    return calyra_core::sync::get_sync_state(*lock_db(*slot).conn(), key).value();
  }
  // The operations of each push request, in order.
  std::vector<nlohmann::json> pushed_batches() const {
    // Built from what the server received, not from what it accepted, so a batch answered with an
    // error is in the list too and shifts the indexes of the ones after it.
    std::vector<nlohmann::json> out;
    for (const auto& seen : server.seen_at("/api/sync/push")) out.push_back(nlohmann::json::parse(seen.body)["operations"]);
    return out;
  }
  // Compares the whole message including the "[sync] " prefix; a message that merely contains the
  // text does not count.
  bool logged(const std::string& message) const {
    const auto messages = log.messages();
    return std::find(messages.begin(), messages.end(), "[sync] " + message) != messages.end();
  }
};

constexpr const char* kAccepted = R"({"latest_seq":1,"rejected":[]})";

TEST_F(PushTest, NothingToSend) {
  // The database is open but has no rows; after the clear there is no database at all. Both are a
  // successful push of 0 and not an error.
  EXPECT_EQ(sync_push(api, *slot).value(), 0u);
  lock_db(*slot).clear();
  EXPECT_EQ(sync_push(api, *slot).value(), 0u);
  // Looks at requests to every path, so an empty push may not contact the server for anything else
  // either.
  EXPECT_TRUE(server.seen().empty());
}

TEST_F(PushTest, FourHundredFiftyRowsGoAsTwoHundredTwoHundredFifty) {
  server.script([](const httplib::Request&) { return Reply{200, kAccepted}; });
  // One batch holds at most 200 operations, so 450 rows need three requests: 200, 200 and 50.
  for (int i = 0; i < 450; ++i) add("task", uuid_n(i));
  EXPECT_EQ(sync_push(api, *slot).value(), 450u);
  const auto batches = pushed_batches();
  ASSERT_EQ(batches.size(), 3u);
  EXPECT_EQ(batches[0].size(), 200u);
  EXPECT_EQ(batches[1].size(), 200u);
  EXPECT_EQ(batches[2].size(), 50u);
  // The first row of the first batch and the last row of the last one show that insertion order
  // survives the split.
  EXPECT_EQ(batches[0][0]["entity_uuid"], uuid_n(0));
  EXPECT_EQ(batches[2][49]["entity_uuid"], uuid_n(449));
  // The member is absent altogether, not sent as null.
  EXPECT_FALSE(batches[0][0].contains("seq"));
  EXPECT_EQ(batches[0][0]["device_id"], *state("device_id"));
  EXPECT_EQ(pending(), 0);
  EXPECT_EQ(state("sync_rejected"), std::nullopt);
}

TEST_F(PushTest, ValuesTravelAsJsonAndBadTextWithout) {
  // The stored text has b before a, while the expectation below has a first. The comparison is
  // between parsed objects, so it checks that the value travels as an object and not as a quoted
  // string, and leaves key order open.
  add("task", uuid_n(1), "update", R"({"b":1,"a":[true]})");
  add("task", uuid_n(2), "update", "not json");
  add("task", uuid_n(3), "delete", std::nullopt);
  EXPECT_EQ(sync_push(api, *slot).value(), 3u);
  const auto ops = pushed_batches().at(0);
  EXPECT_EQ(ops[0]["value"], nlohmann::json::parse(R"({"a":[true],"b":1})"));
  // Text that does not parse costs the operation its value only: it is still sent and is among the
  // 3 counted above.
  EXPECT_FALSE(ops[1].contains("value"));
  EXPECT_EQ(ops[2]["operation"], "delete");
}

TEST_F(PushTest, AnOversizedRowIsDroppedBetweenTwoBatches) {
  add("task", uuid_n(1));
  add("task", uuid_n(2));
  // The text alone is as long as the limit and the two quotes put it over, so this row cannot fit
  // even in a batch of its own.
  add("note_block", uuid_n(3), "update", "\"" + std::string(kMaxBatchBytes, 'x') + "\"");
  add("task", uuid_n(4));
  // Rows 1 and 2 go together, row 3 closes that batch and is dropped, and row 4 starts the next.
  // The result counts the 3 rows sent; the dropped one is marked synced as well, or it would come
  // back with every push, and shows up in sync_rejected instead.
  EXPECT_EQ(sync_push(api, *slot).value(), 3u);
  const auto batches = pushed_batches();
  ASSERT_EQ(batches.size(), 2u);
  EXPECT_EQ(batches[0].size(), 2u);
  EXPECT_EQ(batches[1].size(), 1u);
  EXPECT_EQ(batches[1][0]["entity_uuid"], uuid_n(4));
  EXPECT_EQ(pending(), 0);
  EXPECT_EQ(state("sync_rejected"), "1");
  EXPECT_TRUE(logged("dropping undeliverable op — " + uuid_n(3) + " op exceeds the server's size limit"));
}

// Calls the splitting directly, without a server. Three values of 3,000,000 bytes are far below
// the limit of 200 operations, so only their size can separate them: two fit together, and the
// third would bring the batch past 9,000,000 bytes.
TEST_F(PushTest, BatchesCloseBeforeTheByteLimit) {
  std::vector<PushItem> items;
  for (int i = 0; i < 3; ++i) {
    calyra_sync::SyncOperation op{std::nullopt, "d", calyra_sync::EntityType::Task, uuid_n(i),
                                  calyra_sync::OpKind::Update, "title", std::string(3'000'000, 'y'), "t"};
    items.push_back({i, op});
  }
  const auto batches = batch_push_ops(items);
  ASSERT_EQ(batches.size(), 2u);
  EXPECT_EQ(batches[0].items.size(), 2u);
  EXPECT_EQ(batches[1].items.size(), 1u);
  EXPECT_FALSE(batches[0].oversized || batches[1].oversized);
}

TEST_F(PushTest, UndeliverableRowsAreDroppedAndCounted) {
  add("unknown", uuid_n(1));
  // Entity types are matched with their case, so "Task" is as unknown as "unknown".
  add("Task", uuid_n(2));
  add("task", uuid_n(3), "upsert");
  add("task", uuid_n(4));
  EXPECT_EQ(sync_push(api, *slot).value(), 1u);
  EXPECT_EQ(pushed_batches().at(0).size(), 1u);
  EXPECT_EQ(pending(), 0);
  // Two unknown types and one unknown operation make 3. They are logged with different wording but
  // counted in the same key.
  EXPECT_EQ(state("sync_rejected"), "3");
  EXPECT_TRUE(logged("dropping undeliverable op — unknown entity_type unknown"));
  EXPECT_TRUE(logged("dropping undeliverable op — unknown entity_type Task"));
  EXPECT_TRUE(logged("server rejected op — unknown operation upsert"));
}

TEST_F(PushTest, RejectedOperationsAreMarkedAndCounted) {
  server.script([](const httplib::Request&) {
    // fmt reads doubled braces as literal ones, so only the two single pairs are filled with
    // uuids.
    return Reply{200, fmt::format(R"({{"latest_seq":9,"rejected":[{{"index":2,"entity_uuid":"{}","error":"bad"}},)"
                                  R"({{"index":5,"entity_uuid":"{}","error":"worse"}}]}})",
                                  uuid_n(2), uuid_n(5))};
  });
  // This row goes first and shifts the others by one: index 2 of the batch is uuid_n(1), while the
  // reply pairs that index with uuid_n(2). The log lines expected below therefore take the uuid
  // from the reply, not from the row at the index.
  add("task", uuid_n(99));
  calyra_core::sync::set_sync_state(*lock_db(*slot).conn(), "sync_rejected", "4").value();
  for (int i = 0; i < 9; ++i) add("task", uuid_n(i));
  // Rejected rows count as pushed and are marked synced, so all 10 are done. The 2 rejections are
  // added to the stored 4, giving 6, so the count carries on from earlier pushes.
  EXPECT_EQ(sync_push(api, *slot).value(), 10u);
  EXPECT_EQ(pending(), 0);
  EXPECT_EQ(state("sync_rejected"), "6");
  EXPECT_TRUE(logged("server rejected op — " + uuid_n(2) + ": bad"));
  EXPECT_TRUE(logged("server rejected op — " + uuid_n(5) + ": worse"));
}

TEST_F(PushTest, TheRejectedCountStopsAtTheLargestItCanHold) {
  struct Case {
    const char* name;
    const char* stored;
    std::int64_t added;
    const char* expected;
  };
  // In the third case the plain sum would be 193 above the largest 64-bit value, and the result is
  // held at that value. The last case adds 2 to the lowest value, which must work as ordinary
  // addition and not be taken for an overflow.
  const Case cases[] = {
      {"one below the top", "9223372036854775806", 1, "9223372036854775807"},
      {"at the top", "9223372036854775807", 1, "9223372036854775807"},
      {"past the top by more", "9223372036854775800", 200, "9223372036854775807"},
      {"the lowest stored", "-9223372036854775808", 2, "-9223372036854775806"},
  };
  const auto& conn = *lock_db(*slot).conn();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    calyra_core::sync::set_sync_state(conn, "sync_rejected", c.stored).value();
    ASSERT_TRUE(add_rejected_count(conn, c.added).has_value());
    EXPECT_EQ(calyra_core::sync::get_sync_state(conn, "sync_rejected").value(), c.expected);
  }
}

TEST_F(PushTest, TheFirstFailedBatchEndsTheSending) {
  // Shared by the handler and the test body. The handler raises it before comparing, so exactly
  // the second request fails and the later push, requests 3 and 4, is accepted.
  std::atomic<int> requests{0};
  server.script([&](const httplib::Request&) {
    return ++requests == 2 ? Reply{500, R"({"error":"db down"})"} : Reply{200, kAccepted};
  });
  for (int i = 0; i < 450; ++i) add("task", uuid_n(i));
  const auto pushed = sync_push(api, *slot);
  ASSERT_FALSE(pushed.has_value());
  EXPECT_EQ(pushed.error().display(), "HTTP 500 Internal Server Error: db down");
  // The third batch is never tried. The first batch was marked as soon as it was accepted, which
  // leaves 450 - 200 = 250 rows.
  EXPECT_EQ(requests.load(), 2);
  EXPECT_EQ(pending(), 250);
  // The next push starts where this one stopped.
  EXPECT_EQ(sync_push(api, *slot).value(), 250u);
  // Index 0 is the accepted batch, 1 the refused one and 2 the first of the second push, which
  // repeats the refused rows from number 200 on.
  EXPECT_EQ(pushed_batches().at(2)[0]["entity_uuid"], uuid_n(200));
}

TEST_F(PushTest, StorageUsageAsReported) {
  calyra_core::sync::set_sync_state(*lock_db(*slot).conn(), "storage_quota_bytes", "1000").value();
  // A quota without a usage is ignored, so the 5 does not replace the stored 1000. The reply also
  // has no "rejected" member, and the push succeeds without it.
  server.script([](const httplib::Request&) { return Reply{200, R"({"latest_seq":1,"quota_bytes":5})"}; });
  add("task", uuid_n(1));
  ASSERT_TRUE(sync_push(api, *slot).has_value());
  EXPECT_EQ(state("storage_usage_bytes"), std::nullopt);  // no usage: both keys unchanged
  EXPECT_EQ(state("storage_quota_bytes"), "1000");

  server.script([](const httplib::Request&) { return Reply{200, R"({"latest_seq":1,"usage_bytes":300})"}; });
  add("task", uuid_n(2));
  ASSERT_TRUE(sync_push(api, *slot).has_value());
  EXPECT_EQ(state("storage_usage_bytes"), "300");
  EXPECT_EQ(state("storage_quota_bytes"), std::nullopt);  // a usage without a quota deletes it
}

// Only a report equal to both stored keys leaves them unwritten: either one
// changing (or the quota going) still lands.
TEST(StoreStorageUsage, ReportAgainstWhatIsStored) {
  using Opt = std::optional<std::string>;
  struct Case {
    const char* name;
    Opt usage_before, quota_before;
    std::optional<std::uint64_t> usage, quota;
    Opt usage_after, quota_after;
    bool writes;
  };
  const Case cases[] = {
      {"both as stored", "300", "1000", 300, 1000, "300", "1000", false},
      {"usage as stored, no quota as stored", "300", {}, 300, {}, "300", {}, false},
      {"usage changed", "300", "1000", 400, 1000, "400", "1000", true},
      {"quota changed", "300", "1000", 300, 2000, "300", "2000", true},
      {"quota gone", "300", "1000", 300, {}, "300", {}, true},
      {"quota new", "300", {}, 300, 1000, "300", "1000", true},
      {"nothing stored yet", {}, {}, 300, 1000, "300", "1000", true},
      {"no usage reported", "300", "1000", {}, 5, "300", "1000", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new database for each case, so a key absent from the "before" columns is really absent.
    const auto db = memory_db("user-1");
    namespace sync = calyra_core::sync;
    if (c.usage_before) sync::set_sync_state(db.conn, "storage_usage_bytes", *c.usage_before).value();
    if (c.quota_before) sync::set_sync_state(db.conn, "storage_quota_bytes", *c.quota_before).value();
    // SQLite counts a row as changed even when it is overwritten with the same value. The counter
    // therefore shows a needless write that reading the keys back could not.
    const int changes_before = sqlite3_total_changes(db.conn.handle());
    ASSERT_TRUE(store_storage_usage(db.conn, c.usage, c.quota).has_value());
    EXPECT_EQ(sync::get_sync_state(db.conn, "storage_usage_bytes").value(), c.usage_after);
    EXPECT_EQ(sync::get_sync_state(db.conn, "storage_quota_bytes").value(), c.quota_after);
    EXPECT_EQ(sqlite3_total_changes(db.conn.handle()) != changes_before, c.writes);
  }
}

TEST_F(PushTest, ASlotChangeWhileABatchIsOnItsWayMarksNothing) {
  // Keeps the old database open after it leaves the slot, so that its rows can be counted at the
  // end.
  std::optional<OpenDatabase> first;
  // The handler takes the slot's lock while sync_push waits for the answer. This works only
  // because the push does not hold the lock during a request; otherwise the two would wait for
  // each other.
  server.script([&](const httplib::Request&) {
    // Sign-out and another sign-in while the request is out: the new
    // database has rows with the same ids.
    auto guard = slot->lock();
    first = guard.clear();
    // The same user name as before, so comparing users would not reveal the change.
    auto next = memory_db("user-1");
    for (int i = 0; i < 3; ++i) add_row(next.conn, "task", uuid_n(100 + i));
    guard.set_database(std::move(next));
    // The reply carries a rejection and a usage on purpose: both would leave a trace in sync_state
    // if the push still wrote after the change.
    return Reply{200, R"({"latest_seq":1,"rejected":[{"index":0,"entity_uuid":"x","error":"e"}],"usage_bytes":7})"};
  });
  add("task", uuid_n(1));
  add("task", uuid_n(2));
  add("unknown", uuid_n(3));
  // The server did take two operations, so they are counted although nothing could be marked for
  // them.
  EXPECT_EQ(sync_push(api, *slot).value(), 2u);
  ASSERT_TRUE(first.has_value());
  EXPECT_EQ(pending_in(first->conn), 3);  // the old database: nothing marked
  EXPECT_EQ(pending(), 3);                // the new one: nothing marked either
  EXPECT_EQ(state("sync_rejected"), std::nullopt);
  EXPECT_EQ(state("storage_usage_bytes"), std::nullopt);
}

TEST_F(PushTest, OverQuotaTheDeletesNoEarlierRowNamesStillGo) {
  // The server refuses any batch holding a create while the account is full.
  server.script([](const httplib::Request& req) {
    // The search text has no space after the colon, so it matches only while the request body is
    // written as compact JSON.
    if (req.body.find(R"("operation":"create")") != std::string::npos) {
      return Reply{507, R"({"code":"storage_quota_exceeded","usage_bytes":2000,"quota_bytes":1000})"};
    }
    return Reply{200, R"({"latest_seq":1,"usage_bytes":900,"quota_bytes":1000})"};
  });
  const std::string a = uuid_n(1), b = uuid_n(2), c = uuid_n(3), d = uuid_n(4), e = uuid_n(5);
  add("note_page", a, "create", "{}");
  add("note_page", a, "update");
  add("note_page", a, "delete", std::nullopt);  // named by its own create: waits
  add("note_page", b, "delete", std::nullopt);  // goes
  add("note_block", c, "create", fmt::format(R"({{"page_uuid":"{}"}})", d));
  add("note_page", d, "delete", std::nullopt);  // named by the block's page_uuid: waits
  add("note_attachment", e, "delete", std::nullopt);  // goes

  // The first request carries all seven rows and is refused. The push then sends the deletes that
  // no earlier waiting row names, here b and e, and still returns the quota error because five
  // rows remain.
  const auto pushed = sync_push(api, *slot);
  ASSERT_FALSE(pushed.has_value());
  ASSERT_TRUE(pushed.error().is<api::QuotaExceeded>());
  EXPECT_EQ(pushed.error().get<api::QuotaExceeded>()->usage_bytes, 2000u);

  const auto batches = pushed_batches();
  ASSERT_EQ(batches.size(), 2u);
  ASSERT_EQ(batches[1].size(), 2u);
  EXPECT_EQ(batches[1][0]["entity_uuid"], b);
  EXPECT_EQ(batches[1][1]["entity_uuid"], e);
  // Everything else stays pending, in order.
  const auto waiting = lock_db(*slot).conn()->query_map(
      "SELECT entity_uuid, operation FROM sync_log WHERE synced = 0 ORDER BY id", {},
      [](const calyra_core::sql::Row& r) { return r.get<std::string>(0) + " " + r.get<std::string>(1); });
  EXPECT_EQ(waiting.value(), (std::vector<std::string>{a + " create", a + " update", a + " delete", c + " create",
                                                       d + " delete"}));
  // The 900 comes from the reply to the deletes, which arrived after the refusal with its 2000;
  // the returned error keeps the 2000.
  EXPECT_EQ(state("storage_usage_bytes"), "900");
}

TEST_F(PushTest, OverQuotaADeleteWaitsForAnEarlierMoveIntoWhatItDeletes) {
  // A move is an update of a "…_uuid" field whose value is the new parent's
  // uuid: deleting that parent first would leave the moved row under a
  // deleted parent on the other devices, while here the delete took it along.
  server.script([](const httplib::Request& req) {
    if (req.body.find(R"("operation":"create")") != std::string::npos) {
      return Reply{507, R"({"code":"storage_quota_exceeded","usage_bytes":2000,"quota_bytes":1000})"};
    }
    return Reply{200, R"({"latest_seq":1,"usage_bytes":900,"quota_bytes":1000})"};
  });
  const std::string created = uuid_n(1), moved = uuid_n(2), parent = uuid_n(3), other = uuid_n(4);
  add("note_page", created, "create", "{}");
  // Written by hand because add_row puts "title" in every update, and a move needs the field
  // parent_uuid with the parent's uuid as a JSON string.
  lock_db(*slot)
      .conn()
      ->execute(
          "INSERT INTO sync_log (entity_type, entity_uuid, operation, field, value, timestamp) "
          "VALUES ('note_page', ?1, 'update', 'parent_uuid', ?2, '2026-01-01 00:00:00.000')",
          {moved, "\"" + parent + "\""})
      .value();
  add("note_page", parent, "delete", std::nullopt);  // named by the move into it: waits
  add("note_page", other, "delete", std::nullopt);   // goes

  ASSERT_FALSE(sync_push(api, *slot).has_value());
  const auto batches = pushed_batches();
  ASSERT_EQ(batches.size(), 2u);
  ASSERT_EQ(batches[1].size(), 1u);
  EXPECT_EQ(batches[1][0]["entity_uuid"], other);
  // The create, the move and the delete of the parent are left; only the unrelated delete went
  // through.
  EXPECT_EQ(pending(), 3);
}

}  // namespace
}  // namespace calyra_app_shared::sync_engine
