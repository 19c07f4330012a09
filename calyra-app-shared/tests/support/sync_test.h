// What the pull and loop tests share: an in-memory user database, a
// scripted signing server with a signed-in client, a captured log, and a
// fake applier whose behaviour each test sets.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "calyra_app_shared/sync_engine/db_slot.h"
#include "calyra_app_shared/sync_engine/pull.h"
#include "calyra_app_shared/sync_engine/services.h"
#include "calyra_core/db.h"
#include "calyra_core/sync/sync_state.h"
#include "support/api_test_server.h"
#include "support/captured_log.h"

namespace calyra_app_shared::testing {

// Each call opens a separate in-memory database, labelled with the given user.
inline sync_engine::OpenDatabase memory_db(const std::string& user) {
  return sync_engine::OpenDatabase{
      calyra_core::db::init(calyra_core::sql::Connection::open_in_memory().value()).value(), user};
}

// The number is padded with zeros to twelve digits: 7 gives a uuid ending in 000000000007.
inline std::string uuid_n(int n) { return fmt::format("00000000-0000-4000-8000-{:012}", n); }

// One operation as the server sends it.
inline nlohmann::json wire_op(std::int64_t seq, const std::string& type, const std::string& uuid,
                              const std::string& device = "other-device",
                              const std::string& timestamp = "2026-03-01 10:00:00.000",
                              std::optional<std::string> field = std::nullopt) {
  // The field decides the kind of operation: with one it is an update of that field to "x",
  // without one a create whose value is an object holding a title.
  nlohmann::json op = {{"seq", seq},           {"device_id", device}, {"entity_type", type},
                       {"entity_uuid", uuid},  {"operation", field ? "update" : "create"},
                       {"timestamp", timestamp}};
  if (field) {
    op["field"] = *field;
    op["value"] = "x";
  } else {
    op["value"] = {{"title", "t"}};
  }
  return op;
}

// The body of a pull answer. latest_seq is independent of the operations, so a test can announce
// more than the page holds; an empty list is sent as an empty array.
inline std::string page(const std::vector<nlohmann::json>& ops, std::int64_t latest_seq) {
  return nlohmann::json{{"operations", ops}, {"latest_seq", latest_seq}}.dump();
}

// The fake applier: every call is recorded; the behaviour is the test's
// (by default every operation applies).
struct FakeApplier {
  using Behaviour = std::function<calyra_core::EngineResult<calyra_core::sync::OpOutcome>(
      calyra_core::SqlConn&, std::string_view type, std::string_view uuid)>;
  // apply is static and gets no object, so its state is static as well and outlives a single test;
  // SyncTest resets it before and after each one.
  static inline std::mutex mutex;
  static inline Behaviour behaviour;
  static inline std::vector<std::string> calls;  // "type/op uuid field value"

  static calyra_core::EngineResult<calyra_core::sync::OpOutcome> apply(
      calyra_core::SqlConn& conn, std::string_view type, std::string_view uuid, std::string_view op,
      std::optional<std::string_view> field, std::optional<std::string_view> value, std::string_view) {
    // Copied under the lock and run after it is released, so a behaviour may lock the mutex
    // itself, to read calls for example, without a deadlock.
    Behaviour b;
    {
      std::lock_guard lock(mutex);
      // Recorded before the behaviour runs, so calls that end in an error are listed too. An
      // absent field or value shows as "-", and the timestamp is not recorded.
      calls.push_back(fmt::format("{}/{} {} {} {}", type, op, uuid, field.value_or("-"), value.value_or("-")));
      b = behaviour;
    }
    if (b) return b(conn, type, uuid);
    return calyra_core::sync::OpOutcome::Applied;
  }
  static void reset() {
    std::lock_guard lock(mutex);
    behaviour = nullptr;
    calls.clear();
  }
};

class SyncTest : public ::testing::Test {
 protected:
  ApiTestServer server;
  // Built from server, which must therefore stay declared above it.
  api::ApiClient api = server.client();
  sync_engine::SharedDbSlot slot = sync_engine::make_db_slot();
  CapturedLog log;

  void SetUp() override {
    // Clears what a test outside this fixture may have left in the shared state.
    FakeApplier::reset();
    api.set_tokens(api::AuthTokens{"user-1", "a@example.com", "access-1", "refresh-1"});
    sync_engine::lock_db(*slot).set_database(memory_db("user-1"));
  }
  void TearDown() override { FakeApplier::reset(); }

  static sync_engine::RemoteDispatcher fake() { return &FakeApplier::apply; }

  std::optional<std::string> state(std::string_view key) {
    // The temporary from lock_db lasts to the end of the full expression, so the connection is
    // used only while it exists.
    return calyra_core::sync::get_sync_state(*sync_engine::lock_db(*slot).conn(), key).value();
  }
  void set_state(std::string_view key, std::string_view value) {
    calyra_core::sync::set_sync_state(*sync_engine::lock_db(*slot).conn(), key, value).value();
  }
  // Reads one integer, so the query should select a single number, such as a COUNT.
  std::int64_t count(const std::string& sql) {
    return sync_engine::lock_db(*slot).conn()->query_row<std::int64_t>(sql).value();
  }
  // The pull requests' bodies, in order.
  std::vector<nlohmann::json> pull_requests() const {
    std::vector<nlohmann::json> out;
    // parse throws on a body that is not JSON, which ends the test with an error.
    for (const auto& seen : server.seen_at("/api/sync/pull")) out.push_back(nlohmann::json::parse(seen.body));
    return out;
  }
  // Pass the message without its "[sync] " prefix, which is added here; the whole text must match,
  // not a part of it.
  bool logged(const std::string& message) const {
    const auto messages = log.messages();
    return std::find(messages.begin(), messages.end(), "[sync] " + message) != messages.end();
  }
};

}  // namespace calyra_app_shared::testing
