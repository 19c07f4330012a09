// The API client: its base URL, when answers are verified, the shared token
// and callback slots, adopting a session and storing a refresh's result.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "calyra_app_shared/api/client.h"
#include "support/api_test_server.h"

namespace calyra_app_shared::api {
namespace {

using testing::token_for;

// Sets or clears both variables for one test and restores them after.
class EnvTest : public ::testing::Test {
 protected:
  // Tests also call this between cases, so that a null entry means unset and not left over from
  // the case before.
  void TearDown() override {
    ::unsetenv("QIRO_SERVER_URL");
    ::unsetenv("CALYRA_SERVER_URL");
  }
  // The 1 lets setenv overwrite a value that is already there.
  static void set(const char* name, const char* value) { ::setenv(name, value, 1); }
};

// QIRO_SERVER_URL is expected to win over CALYRA_SERVER_URL, and the built-in address to serve
// when neither is set. All trailing slashes are cut, but a slash followed by a space is not
// trailing and stays. An empty value counts as set and gives an empty URL, while one that is not
// UTF-8 is passed over for the next variable.
TEST_F(EnvTest, BaseUrlComesFromTheEnvironmentInOrder) {
  struct Case {
    const char* name;
    const char* qiro;    // null: unset
    const char* calyra;  // null: unset
    const char* url;
  };
  const Case cases[] = {
      {"neither", nullptr, nullptr, "https://api.qiro.example"},
      {"qiro, trailing slashes", "http://127.0.0.1:8080//", "https://other", "http://127.0.0.1:8080"},
      {"calyra", nullptr, "https://calyra.test/", "https://calyra.test"},
      {"empty counts", "", "https://calyra.test", ""},
      {"not utf-8 is unset", "https://bad\xff.test", "https://calyra.test", "https://calyra.test"},
      {"white space stays", "https://a.test/ ", nullptr, "https://a.test/ "},
  };
  for (const auto& c : cases) {
    TearDown();
    if (c.qiro) set("QIRO_SERVER_URL", c.qiro);
    if (c.calyra) set("CALYRA_SERVER_URL", c.calyra);
    EXPECT_EQ(server_base_url(), c.url) << c.name;
  }
}

// The response key is there for the built-in host and absent for a loopback address given through
// the environment, which also loses its trailing slash.
TEST_F(EnvTest, ResponseKeyOnlyForTheBuiltInHosts) {
  auto builtin = ApiClient::from_environment();
  ASSERT_TRUE(builtin.has_value()) << builtin.error();
  EXPECT_EQ(builtin->base_url(), "https://api.qiro.example");
  EXPECT_TRUE(builtin->response_key().has_value());

  set("QIRO_SERVER_URL", "http://127.0.0.1:9/");
  auto local = ApiClient::from_environment();
  ASSERT_TRUE(local.has_value());
  EXPECT_EQ(local->base_url(), "http://127.0.0.1:9");
  EXPECT_FALSE(local->response_key().has_value());
}

// The key text has a space and an exclamation mark, which base64 does not allow. For a pinned host
// that must fail when the client is made; for a loopback URL the same config must still give a
// client.
TEST(ApiClient, ABadBuiltInKeyStopsOnlyForAPinnedBaseUrl) {
  ServerConfig config;
  config.signing_pubkey_b64 = "not base64!";
  const auto pinned = ApiClient::with_base_url("https://api.qiro.example", config);
  ASSERT_FALSE(pinned.has_value());
  EXPECT_EQ(pinned.error(), "API_SIGNING_PUBKEY_B64 must be base64");
  EXPECT_TRUE(ApiClient::with_base_url("http://127.0.0.1:1", config).has_value());
}

// The host must match as a whole name, in either case, so one that merely begins with a listed
// host is refused. The scheme must be lower-case https. A port, path, query or fragment may follow
// the host, but a user part before it is refused, and so is an empty host.
TEST(IsPinnedHttpsUrl, SchemeAndHostRules) {
  const std::vector<std::string> hosts = {"api.qiro.example"};
  const std::pair<const char*, bool> cases[] = {
      {"https://api.qiro.example", true},
      {"https://API.QIRO.Example", true},
      {"https://api.qiro.example:8443", true},
      {"https://api.qiro.example/api/x", true},
      {"https://api.qiro.example?x", true},
      {"https://api.qiro.example#f", true},
      {"HTTPS://api.qiro.example", false},
      {"http://api.qiro.example", false},
      {"https://user@api.qiro.example", false},
      {"https://api.qiro.example.evil", false},
      {"https://", false},
  };
  for (const auto& [url, pinned] : cases) EXPECT_EQ(is_pinned_https_url(url, hosts), pinned) << url;
}

// The name differs from machine to machine, so the test can only ask that there is one.
TEST(DeviceName, IsTheHostName) {
  const auto name = device_name();
  ASSERT_TRUE(name.has_value());
  EXPECT_FALSE(name->empty());
}

class ClientSlots : public ::testing::Test {
 protected:
  // A new client holds no session; tests that need one set it themselves.
  ApiClient api = ApiClient::with_base_url("http://127.0.0.1:1").value();
  AuthTokens session{"user-1", "a@example.com", "access-1", "refresh-1"};
};

TEST_F(ClientSlots, CopiesShareTokensAndCallback) {
  // Copied before the session is set, so the tokens it shows afterwards can only come from a slot
  // shared with api.
  const ApiClient copy = api;
  api.set_tokens(session);
  EXPECT_EQ(copy.tokens(), session);
  EXPECT_EQ(copy.access_token(), "access-1");
  EXPECT_EQ(copy.refresh_token(), "refresh-1");

  std::vector<AuthTokens> saved;
  // The callback is set through a temporary copy that is gone after this statement, and must still
  // run for a store made through api.
  ApiClient(copy).set_token_rotation_callback([&](const AuthTokens& t) { saved.push_back(t); });
  EXPECT_TRUE(api.store_refreshed_tokens(session, "access-2", std::nullopt));
  ASSERT_EQ(saved.size(), 1u);
  // No refresh token came back: the old one stays.
  EXPECT_EQ(saved[0], (AuthTokens{"user-1", "a@example.com", "access-2", "refresh-1"}));

  api.set_tokens(std::nullopt);
  EXPECT_EQ(copy.tokens(), std::nullopt);
  EXPECT_EQ(copy.access_token(), std::nullopt);
  EXPECT_EQ(copy.refresh_token(), std::nullopt);
}

// A store is given the session its refresh began with, and must return false and change nothing
// when the client no longer holds that session.
TEST_F(ClientSlots, ARefreshStoresOnlyIntoTheSessionItStartedFrom) {
  int calls = 0;
  api.set_token_rotation_callback([&](const AuthTokens&) { ++calls; });
  // Signed out meanwhile.
  EXPECT_FALSE(api.store_refreshed_tokens(session, "late", "late-r"));
  EXPECT_EQ(api.tokens(), std::nullopt);
  // Someone else signed in meanwhile.
  const AuthTokens other{"user-2", "b@example.com", "access-b", "refresh-b"};
  api.set_tokens(other);
  EXPECT_FALSE(api.store_refreshed_tokens(session, "late", "late-r"));
  EXPECT_EQ(api.tokens(), other);
  // The same user signed in again (a new refresh token).
  api.set_tokens(AuthTokens{"user-1", "a@example.com", "access-new", "refresh-new"});
  // The user id matches here, but the tokens do not, so the same user alone is not enough for a
  // store to go through.
  EXPECT_FALSE(api.store_refreshed_tokens(session, "late", "late-r"));
  EXPECT_EQ(api.access_token(), "access-new");
  // None of the three refused stores may have run the callback, or a stale session would be handed
  // out to be saved.
  EXPECT_EQ(calls, 0);

  api.set_tokens(session);
  EXPECT_TRUE(api.store_refreshed_tokens(session, "access-2", "refresh-2"));
  EXPECT_EQ(api.tokens(), (AuthTokens{"user-1", "a@example.com", "access-2", "refresh-2"}));
  EXPECT_EQ(calls, 1);
}

TEST_F(ClientSlots, TheCallbackRunsWithNoSlotLocked) {
  api.set_tokens(session);
  std::optional<AuthTokens> seen;
  api.set_token_rotation_callback([&](const AuthTokens&) {
    seen = api.tokens();  // would deadlock under the token lock
    api.set_token_rotation_callback([](const AuthTokens&) {});  // and under the callback lock
  });
  EXPECT_TRUE(api.store_refreshed_tokens(session, "access-2", std::nullopt));
  ASSERT_TRUE(seen);
  // The callback already reads the new token, so the slot is updated before the callback runs.
  EXPECT_EQ(seen->access_token, "access-2");
}

// A sign-out replaces the session and then deletes the saved one; a save of
// a refreshed session in flight must not land after that deletion and sign
// the user back in at the next start.
TEST_F(ClientSlots, ASignOutDuringTheSaveOfARefreshedSessionComesAfterIt) {
  api.set_tokens(session);
  std::mutex events_mutex;
  std::vector<std::string> events;
  auto note = [&](std::string event) {
    // The sign-out thread and the callback both add events, so the list needs its own lock.
    std::lock_guard lock(events_mutex);
    events.push_back(std::move(event));
  };
  std::thread sign_out;
  api.set_token_rotation_callback([&](const AuthTokens&) {
    // Started from inside the callback, so that the sign-out begins while the save is still under
    // way.
    sign_out = std::thread([&] {
      api.set_tokens(std::nullopt);
      note("deleted");
    });
    // Room for the sign-out to get ahead of the save, were it free to.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    note("saved");
  });
  EXPECT_TRUE(api.store_refreshed_tokens(session, "access-2", std::nullopt));
  // Joined only after the store has returned: set_tokens on the other thread is expected to wait
  // for the callback to end, so a join inside the callback would hang.
  sign_out.join();
  EXPECT_EQ(events, (std::vector<std::string>{"saved", "deleted"}));
  EXPECT_EQ(api.tokens(), std::nullopt);
}

TEST_F(ClientSlots, AdoptSessionTakesTheUserFromTheToken) {
  const auto adopted = api.adopt_session("c@example.com", token_for("user_9"), "refresh-9");
  ASSERT_TRUE(adopted.has_value());
  EXPECT_EQ(adopted->user_id, "user_9");
  EXPECT_EQ(api.tokens(), *adopted);

  // Cleared first, so that the empty slot checked after each refusal shows that nothing was
  // stored.
  api.set_tokens(std::nullopt);
  // In turn: a token without the dotted parts, a sub that is a number and not a string, a user id
  // with path characters, and an empty user id. All must give the same error.
  for (const std::string& token : {std::string("no-dots"), testing::token_with_payload(R"({"sub":7})"),
                                  token_for("../escape"), token_for("")}) {
    const auto refused = api.adopt_session("c@example.com", token, "r");
    ASSERT_FALSE(refused.has_value()) << token;
    EXPECT_EQ(refused.error().display(), "could not decode user_id from access token");
    EXPECT_EQ(api.tokens(), std::nullopt);
  }
}

}  // namespace
}  // namespace calyra_app_shared::api
