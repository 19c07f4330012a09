// Sync push and pull against the server, saved-page contents, injected
// operations and per-route statuses.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <iterator>
#include <numeric>
#include <thread>

#include <nlohmann/json.hpp>

#include "calyra_app_shared/api/api_error.h"
#include "calyra_sync/pull.h"
#include "calyra_sync/push.h"
#include "support/dev_client.h"

namespace devserver::testing {
namespace {

namespace api = calyra_app_shared::api;
using calyra_sync::EntityType;
using calyra_sync::OpKind;
using calyra_sync::SyncOperation;

SyncOperation task_op(const std::string& uuid, OpKind kind = OpKind::Create, std::string title = "Buy milk") {
  SyncOperation op;
  op.device_id = "device-1";
  op.entity_type = EntityType::Task;
  op.entity_uuid = uuid;
  op.operation = kind;
  if (kind == OpKind::Update) op.field = "title";
  if (kind != OpKind::Delete) op.value = kind == OpKind::Create ? nlohmann::json{{"title", title}} : nlohmann::json(title);
  op.timestamp = "2026-01-01 10:00:00.000";
  return op;
}

class SyncTest : public DevServerTest {
 protected:
  void SetUp() override {
    DevServerTest::SetUp();
    token = client().sign_up("a@example.com").first;
  }

  Reply push(std::vector<SyncOperation> ops, const std::string& device = "device-1") {
    return client().call("POST", "/api/sync/push", calyra_sync::to_json(calyra_sync::PushRequest{device, std::move(ops)}), token);
  }
  calyra_sync::PushResponse pushed(std::vector<SyncOperation> ops) {
    const Reply r = push(std::move(ops));
    EXPECT_EQ(r.status, 200) << r.body;
    auto parsed = calyra_sync::parse_push_response(r.body);
    EXPECT_TRUE(parsed.has_value()) << r.body;
    return parsed ? *parsed : calyra_sync::PushResponse{};
  }
  calyra_sync::PullResponse pulled(std::int64_t after, const std::string& device = "device-2") {
    const Reply r = client().call("POST", "/api/sync/pull",
                                  calyra_sync::to_json(calyra_sync::PullRequest{device, after, "1.0.10", "linux", {}}), token);
    EXPECT_EQ(r.status, 200) << r.body;
    auto parsed = calyra_sync::parse_pull_response(r.body);
    EXPECT_TRUE(parsed.has_value()) << r.body;
    return parsed ? *parsed : calyra_sync::PullResponse{};
  }

  std::string token;
};

TEST_F(SyncTest, PushedOperationsComeBackInOrderWithSequenceNumbers) {
  const auto first = pushed({task_op("t1"), task_op("t1", OpKind::Update, "Buy oat milk")});
  EXPECT_EQ(first.latest_seq, 2);
  EXPECT_TRUE(first.rejected.empty());
  EXPECT_GT(first.usage_bytes.value_or(0), 0u);
  EXPECT_FALSE(first.quota_bytes.has_value());
  pushed({task_op("t2")});

  const auto page = pulled(0);
  ASSERT_EQ(page.operations.size(), 3u);
  EXPECT_EQ(page.latest_seq, 3);
  EXPECT_EQ(page.operations[0].seq, 1);
  EXPECT_EQ(page.operations[0].device_id, "device-1");
  EXPECT_EQ(page.operations[0].value, (nlohmann::json{{"title", "Buy milk"}}));
  EXPECT_EQ(page.operations[1].field, "title");
  EXPECT_EQ(page.operations[2].entity_uuid, "t2");

  const auto rest = pulled(2);
  ASSERT_EQ(rest.operations.size(), 1u);
  EXPECT_EQ(rest.operations[0].seq, 3);
  const auto none = pulled(3);
  EXPECT_TRUE(none.operations.empty());
  EXPECT_EQ(none.latest_seq, 3);
}

TEST_F(SyncTest, RefusedOperationsAreListedAndNotStored) {
  SyncOperation no_field = task_op("t2", OpKind::Update);
  no_field.field.reset();
  SyncOperation unknown = task_op("w1");
  unknown.entity_type = EntityType::Unknown;
  const auto answer = pushed({task_op("t1"), no_field, unknown});
  ASSERT_EQ(answer.rejected.size(), 2u);
  EXPECT_EQ(answer.rejected[0], (calyra_sync::RejectedOp{1, "t2", "update without field"}));
  EXPECT_EQ(answer.rejected[1], (calyra_sync::RejectedOp{2, "w1", "unknown entity_type"}));
  EXPECT_EQ(pulled(0).operations.size(), 1u);
}

TEST_F(SyncTest, BatchOverTheLimitIsRefusedWhole) {
  std::vector<SyncOperation> ops;
  for (int i = 0; i < 201; ++i) ops.push_back(task_op("t" + std::to_string(i)));
  const Reply r = push(ops);
  EXPECT_EQ(r.status, 413);
  ops.pop_back();
  EXPECT_EQ(push(ops).status, 200);
}

TEST_F(SyncTest, QuotaRefusesGrowthButTakesDeletes) {
  pushed({task_op("t1")});
  const std::uint64_t used = pulled(0).usage_bytes.value_or(0);
  server().switches().set_quota(used + 10);
  const Reply full = push({task_op("t2", OpKind::Create, std::string(100, 'x'))});
  ASSERT_EQ(full.status, 507) << full.body;
  const api::ApiError error = api::map_api_error(full.status, full.body);
  ASSERT_TRUE(error.is<api::QuotaExceeded>()) << error.debug();
  EXPECT_GT(error.get<api::QuotaExceeded>()->usage_bytes, used + 10);
  EXPECT_EQ(error.get<api::QuotaExceeded>()->quota_bytes, used + 10);
  EXPECT_EQ(pulled(0).operations.size(), 1u);  // nothing of the refused batch

  const auto lowered = pushed({task_op("t1", OpKind::Delete)});
  EXPECT_EQ(lowered.usage_bytes, 0u);
  EXPECT_EQ(lowered.quota_bytes, used + 10);
}

TEST_F(SyncTest, UnverifiedAccountsCannotSync) {
  ASSERT_EQ(client().call("POST", "/_dev/verified", R"({"email":"a@example.com","verified":false})").status, 200);
  for (const Reply& r : {push({task_op("t1")}),
                         client().call("POST", "/api/sync/pull", calyra_sync::to_json(calyra_sync::PullRequest{"d", 0, {}, {}, {}}), token)}) {
    ASSERT_EQ(r.status, 403);
    EXPECT_TRUE(api::map_api_error(r.status, r.body).is<api::EmailUnverified>());
  }
}

TEST_F(SyncTest, PullPagesEndWithLatestSeq) {
  TempDir dir;
  Options options = test_options(dir.path(), false);
  options.pull_page_size = 2;
  auto small = Server::start(options);
  ASSERT_TRUE(small.has_value());
  DevClient c((*small)->client_config());
  const std::string t = c.sign_up("a@example.com").first;
  std::vector<SyncOperation> ops{task_op("a"), task_op("b"), task_op("c")};
  ASSERT_EQ(c.call("POST", "/api/sync/push", calyra_sync::to_json(calyra_sync::PushRequest{"d", ops}), t).status, 200);
  const auto page = [&](std::int64_t after) {
    return *calyra_sync::parse_pull_response(
        c.call("POST", "/api/sync/pull", calyra_sync::to_json(calyra_sync::PullRequest{"d", after, {}, {}, {}}), t).body);
  };
  EXPECT_EQ(page(0).operations.size(), 2u);
  EXPECT_EQ(page(0).latest_seq, 2);
  EXPECT_EQ(page(2).operations.size(), 1u);
  EXPECT_EQ(page(2).latest_seq, 3);
}

// Devices that are caught up pull empty pages while others push: a page's
// latest_seq must not reach past an operation the page left out, or the
// puller's cursor steps over that operation for good.
TEST_F(SyncTest, PullsBesidePushesMissNoOperation) {
  constexpr int kPushers = 3;
  constexpr int kPullers = 4;
  constexpr int kPushesEach = 300;
  TempDir dir;
  auto plain = Server::start(test_options(dir.path(), false));
  ASSERT_TRUE(plain.has_value()) << plain.error();
  const ClientConfig config = (*plain)->client_config();
  const std::string t = DevClient(config).sign_up("a@example.com").first;

  std::atomic<int> pushing = kPushers;
  std::vector<std::thread> threads;
  for (int p = 0; p < kPushers; ++p) {
    threads.emplace_back([&, p] {
      const DevClient c(config);
      for (int i = 0; i < kPushesEach; ++i) {
        const auto op = task_op("t" + std::to_string(p) + "-" + std::to_string(i));
        EXPECT_EQ(c.call("POST", "/api/sync/push", calyra_sync::to_json(calyra_sync::PushRequest{"d", {op}}), t).status, 200);
      }
      --pushing;
    });
  }
  // Each puller follows the client's rule: the cursor becomes the page's
  // latest_seq; an empty page ends a round. One last round after the pushes.
  std::vector<std::vector<std::int64_t>> seen(kPullers);
  for (int q = 0; q < kPullers; ++q) {
    threads.emplace_back([&, q] {
      const DevClient c(config);
      std::int64_t cursor = 0;
      for (bool last = false; !last;) {
        last = pushing == 0;
        for (bool more = true; more;) {
          const Reply r = c.call("POST", "/api/sync/pull", calyra_sync::to_json(calyra_sync::PullRequest{"d", cursor, {}, {}, {}}), t);
          const auto page = calyra_sync::parse_pull_response(r.body);
          ASSERT_TRUE(page.has_value()) << r.body;
          for (const SyncOperation& op : page->operations) seen[q].push_back(op.seq.value_or(0));
          cursor = page->latest_seq;
          more = !page->operations.empty();
        }
      }
    });
  }
  for (std::thread& thread : threads) thread.join();

  std::vector<std::int64_t> all(kPushers * kPushesEach);
  std::iota(all.begin(), all.end(), 1);
  for (const auto& pulled : seen) {
    std::vector<std::int64_t> missed;
    std::set_difference(all.begin(), all.end(), pulled.begin(), pulled.end(), std::back_inserter(missed));
    EXPECT_TRUE(missed.empty()) << "missed " << ::testing::PrintToString(missed);
    EXPECT_EQ(pulled.size(), all.size());
  }
}

TEST_F(SyncTest, SavedPageGetsArchivedContentAnnouncedByTheServer) {
  SyncOperation page;
  page.device_id = "device-1";
  page.entity_type = EntityType::SavedPage;
  page.entity_uuid = "5b0e6c9e-3f2a-4c1d-9a7b-1c2d3e4f5a6b";
  page.value = nlohmann::json{{"title", "A <b>page</b>"}, {"url", "https://example.com/a"}};
  page.timestamp = "2026-01-01 10:00:00.000";
  pushed({page});
  const auto ops = pulled(0).operations;
  ASSERT_EQ(ops.size(), 3u);
  EXPECT_EQ(ops[1].device_id, "server");
  EXPECT_EQ(ops[1].field, "content_status");
  EXPECT_EQ(ops[1].value, nlohmann::json("available"));
  EXPECT_EQ(ops[2].field, "content_size_bytes");

  const std::string path = "/api/saved_pages/" + page.entity_uuid + "/content";
  const Reply content = client().call("GET", path, std::nullopt, token);
  ASSERT_EQ(content.status, 200);
  EXPECT_EQ(nlohmann::json(static_cast<std::int64_t>(content.body.size())), *ops[2].value);
  EXPECT_NE(content.body.find("A &lt;b&gt;page&lt;/b&gt;"), std::string::npos);

  const Reply unknown = client().call("GET", "/api/saved_pages/nope/content", std::nullopt, token);
  EXPECT_TRUE(api::map_saved_page_error(unknown.status, unknown.body).is<api::ContentUnavailable>());
  page.operation = OpKind::Delete;
  page.value.reset();
  pushed({page});
  EXPECT_EQ(client().call("GET", path, std::nullopt, token).status, 410);
}

TEST_F(SyncTest, InjectedOperationsReachThePullUnknownTypesIncluded) {
  const Reply r = client().call("POST", "/_dev/inject", R"({"email":"a@example.com","operations":[
      {"device_id":"other","entity_type":"widget","entity_uuid":"w1","operation":"create","timestamp":"1970-01-01 00:00:00.000"},
      {"device_id":"other","entity_type":"task","entity_uuid":"t9","operation":"update","field":"sparkle","value":1,"timestamp":"2026-01-01 00:00:00.000"}]})");
  ASSERT_EQ(r.status, 200) << r.body;
  const auto ops = pulled(0).operations;
  ASSERT_EQ(ops.size(), 2u);
  EXPECT_EQ(ops[0].entity_type, EntityType::Unknown);
  EXPECT_EQ(ops[1].field, "sparkle");
}

TEST_F(SyncTest, RouteStatusForTheFirstRequestsOnly) {
  ASSERT_EQ(client().call("POST", "/_dev/status", R"({"route":"POST /api/sync/push","status":503,"count":2})").status, 200);
  EXPECT_EQ(push({task_op("t1")}).status, 503);
  EXPECT_EQ(push({task_op("t1")}).status, 503);
  EXPECT_EQ(push({task_op("t1")}).status, 200);
  server().switches().set_status("GET /api/saved_pages/{uuid}/content", StatusOverride{500, std::nullopt, R"({"error":"boom"})"});
  const Reply r = client().call("GET", "/api/saved_pages/x/content", std::nullopt, token);
  EXPECT_EQ(api::map_api_error(r.status, r.body).display(), "HTTP 500 Internal Server Error: boom");
}

TEST_F(SyncTest, RouteStatusWithAnExactEmptyBody) {
  ASSERT_EQ(client().call("POST", "/_dev/status", R"({"route":"POST /api/sync/push","status":200,"count":1,"body":"","exact_body":true})").status, 200);
  const Reply exact = push({task_op("t1")});
  EXPECT_EQ(exact.status, 200);
  EXPECT_EQ(exact.body, "");
  server().switches().set_status("POST /api/sync/push", StatusOverride{503, 1, ""});
  EXPECT_EQ(push({task_op("t1")}).body, R"({"error":"injected status"})");
}

TEST_F(SyncTest, RequestLogShowsNonceAndBearer) {
  ASSERT_EQ(client().call("DELETE", "/_dev/requests").status, 200);
  pushed({task_op("t1")});
  const auto log = nlohmann::json::parse(client().call("GET", "/_dev/requests").body)["requests"];
  // The clearing request itself comes first.
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(log[1]["method"], "POST");
  EXPECT_EQ(log[1]["path"], "/api/sync/push");
  EXPECT_EQ(log[1]["status"], 200);
  EXPECT_EQ(log[1]["nonce"], true);
  EXPECT_EQ(log[1]["bearer"], true);
}

}  // namespace
}  // namespace devserver::testing
