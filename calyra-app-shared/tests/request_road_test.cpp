// The request road against a scripted, signing loopback server: headers and
// query, the 401 rule with one refresh and one retry, serialised refreshes
// with rotating tokens, calls across a change of user, saved-page bytes and
// the streamed GET; a storm of parallel calls over a token the stand-in
// server lets expire after two requests.
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <fstream>
#include <future>
#include <thread>

#include "calyra_app_shared/api/request_road.h"
#include "support/api_test_server.h"
#include "support/stand_in_server.h"
#include "support/temp_data_home.h"

namespace calyra_app_shared::api {
namespace {

using testing::ApiTestServer;
using testing::Reply;

// Sends calls through a real ApiClient to loopback servers, then checks both the answer and the
// requests that reached the server. In the main fixture the client starts signed in as kAnn, a
// script picks the reply to a request, and the rotation callback collects renewed tokens. Copies
// of a client share its token state, so a refresh made by a copy on another thread shows in the
// original. The streaming tests use their own TLS server, with a test root and a pinned key.
const AuthTokens kAnn{"user-1", "ann@example.com", "access-1", "refresh-1"};
const AuthTokens kBob{"user-2", "bob@example.com", "access-b", "refresh-b"};

bool bearer_is(const httplib::Request& req, const std::string& token) {
  return req.get_header_value("Authorization") == "Bearer " + token;
}

class RequestRoadTest : public ::testing::Test {
 protected:
  // Must stay declared before api, whose initializer calls server.client().
  ApiTestServer server;
  ApiClient api = server.client();
  // Filled by the callback on whichever thread it runs, without a lock, so tests with calls on
  // other threads read it only after those calls have been joined.
  std::vector<AuthTokens> rotated;

  void SetUp() override {
    api.set_tokens(kAnn);
    api.set_token_rotation_callback([this](const AuthTokens& t) { rotated.push_back(t); });
  }

  // "access-1" has expired; "refresh-1" gives "access-2" and "refresh-2".
  static Reply expired_then_renewed(const httplib::Request& req) {
    // The script keeps no state: "refresh-1" would be accepted again and again, so a test that
    // wants a single refresh has to count the requests. A refresh that sends "refresh-2" is
    // refused.
    if (req.path == "/api/auth/refresh") {
      if (req.body == R"({"refresh_token":"refresh-1"})") {
        return {200, R"({"access_token":"access-2","refresh_token":"refresh-2"})"};
      }
      return {401, R"({"error":"refresh token spent"})"};
    }
    if (bearer_is(req, "access-2")) return {200, R"({"ok":true})"};
    return {401, R"({"error":"token expired"})"};
  }
};

TEST_F(RequestRoadTest, AuthorizationQueryAndBody) {
  auto answer = call_json(api, Call{"GET", "/api/devices", QueryPairs{{"a", "1"}, {"b c", "x y&z/é"}}, {}, {}});
  ASSERT_TRUE(answer.has_value()) << answer.error().display();
  EXPECT_EQ(*answer, nlohmann::json::object());
  ASSERT_TRUE(call_json(api, Call{"GET", "/api/devices", QueryPairs{}, {}, {}}).has_value());
  ASSERT_TRUE(call_json(api, Call{"POST", "/api/mail/x", {}, R"({"k":1})", {}}).has_value());

  const auto seen = server.seen();
  ASSERT_EQ(seen.size(), 3u);
  // In the query a blank becomes a plus sign, & and / are percent-encoded, and é is written as its
  // two UTF-8 bytes, C3 A9.
  EXPECT_EQ(seen[0].target, "/api/devices?a=1&b+c=x+y%26z%2F%C3%A9");
  EXPECT_EQ(seen[0].authorization, "Bearer access-1");
  // An empty list of pairs must not leave a bare question mark behind the path.
  EXPECT_EQ(seen[1].target, "/api/devices");
  EXPECT_EQ(seen[2].method, "POST");
  EXPECT_EQ(seen[2].content_type, "application/json");
  EXPECT_EQ(seen[2].body, R"({"k":1})");
}

TEST_F(RequestRoadTest, SignedOutExpiresAtOnceWithoutSendingAnything) {
  api.set_tokens(std::nullopt);
  // Had the call gone out, this 401 would have answered it, and the error alone might look the
  // same. The empty record of requests is what shows that nothing was sent.
  server.script([](const httplib::Request&) { return Reply{401, "{}"}; });
  const auto answer = call_json(api, Call{"GET", "/api/auth/me", {}, {}, {}});
  ASSERT_FALSE(answer.has_value());
  EXPECT_TRUE(answer.error().is<SessionExpired>());
  EXPECT_TRUE(server.seen().empty());
}

TEST_F(RequestRoadTest, A401RefreshesOnceAndRetries) {
  server.script(expired_then_renewed);
  const auto answer = call_json(api, Call{"GET", "/api/devices", {}, {}, {}});
  ASSERT_TRUE(answer.has_value()) << answer.error().display();
  EXPECT_EQ((*answer)["ok"], true);

  const auto refreshes = server.seen_at("/api/auth/refresh");
  ASSERT_EQ(refreshes.size(), 1u);
  EXPECT_EQ(refreshes[0].body, R"({"refresh_token":"refresh-1"})");
  // The refresh proves itself by the token in its body and carries no Authorization header, so the
  // expired access token is not sent along.
  EXPECT_FALSE(refreshes[0].has_authorization);
  const auto calls = server.seen_at("/api/devices");
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[1].authorization, "Bearer access-2");
  // The refresh answer holds tokens only, so the user's id and address must be carried over from
  // the old set.
  const AuthTokens renewed{"user-1", "ann@example.com", "access-2", "refresh-2"};
  EXPECT_EQ(api.tokens(), renewed);
  ASSERT_EQ(rotated.size(), 1u);
  EXPECT_EQ(rotated[0], renewed);
}

TEST_F(RequestRoadTest, TheSecondAnswerIsFinal) {
  server.script([](const httplib::Request& req) {
    // There is no refresh_token in this answer, and the new access token is turned down like the
    // old one. The call must then stop with the second 401 instead of refreshing again.
    if (req.path == "/api/auth/refresh") return Reply{200, R"({"access_token":"access-2"})"};
    return Reply{401, R"({"error":"still no"})"};
  });
  const auto answer = call_json(api, Call{"GET", "/api/devices", {}, {}, {}});
  ASSERT_FALSE(answer.has_value());
  EXPECT_EQ(answer.error().display(), "HTTP 401 Unauthorized: still no");
  EXPECT_EQ(server.seen_at("/api/auth/refresh").size(), 1u);
  EXPECT_EQ(server.seen_at("/api/devices").size(), 2u);
  // The refresh answer kept the refresh token.
  EXPECT_EQ(api.refresh_token(), "refresh-1");
  EXPECT_EQ(api.access_token(), "access-2");
}

TEST_F(RequestRoadTest, RefreshFailures) {
  struct Case {
    const char* name;
    Reply refresh;
    std::string display;
    bool expired;
  };
  // Only a 401 from the refresh itself ends the session. A server error or an unreadable answer is
  // reported as what it is, so that the user is not told to sign in again for a passing fault.
  // Column 21 is the closing brace of the 21-character body, where the parser learns that the
  // field is absent.
  const Case cases[] = {
      {"refused", {401, "{}"}, "session expired — sign in again", true},
      {"server error", {500, R"({"error":"db down"})"}, "HTTP 500 Internal Server Error: db down", false},
      {"unreadable", {200, R"({"refresh_token":"x"})"}, "missing field `access_token` at line 1 column 21", false},
  };
  for (const auto& c : cases) {
    // A fresh client each time: a refused refresh token stays refused.
    ApiClient api = server.client();
    api.set_tokens(kAnn);
    api.set_token_rotation_callback([this](const AuthTokens& t) { rotated.push_back(t); });
    server.script([&](const httplib::Request& req) {
      return req.path == "/api/auth/refresh" ? c.refresh : Reply{401, "{}"};
    });
    const auto answer = call_no_content(api, "/api/errors", "{}");
    ASSERT_FALSE(answer.has_value()) << c.name;
    EXPECT_EQ(answer.error().display(), c.display) << c.name;
    EXPECT_EQ(answer.error().is<SessionExpired>(), c.expired) << c.name;
    // A failed refresh leaves the stored tokens as they were, even when it was refused, and the
    // rotation callback is not called.
    EXPECT_EQ(api.tokens(), kAnn) << c.name;
    EXPECT_TRUE(rotated.empty()) << c.name;
  }
}

TEST_F(RequestRoadTest, AnUnsigned401IsASecurityFailureAndNotRefreshed) {
  server.script([](const httplib::Request&) { return Reply{401, "{}", /*sign=*/false}; });
  const auto answer = call_json(api, Call{"GET", "/api/devices", {}, {}, {}});
  ASSERT_FALSE(answer.has_value());
  // The signature is checked before the status is acted on, so an unsigned 401 cannot set off a
  // refresh.
  EXPECT_EQ(answer.error().display(), "server failed a security check: response is missing the server signature");
  EXPECT_TRUE(server.seen_at("/api/auth/refresh").empty());
}

TEST_F(RequestRoadTest, Parallel401sWithRotatingTokensRefreshOnce) {
  std::atomic<bool> go{false};
  server.script(expired_then_renewed);
  constexpr int kCalls = 8;
  std::vector<std::future<ApiResult<nlohmann::json>>> calls;
  for (int i = 0; i < kCalls; ++i) {
    // Each task holds its own copy of the client and spins until go is set, so that the calls
    // start close together and several can meet the expired token.
    calls.push_back(std::async(std::launch::async, [&, copy = api] {
      while (!go) std::this_thread::yield();
      return call_json(copy, Call{"GET", "/api/devices", {}, {}, {}});
    }));
  }
  go = true;
  for (auto& call : calls) {
    const auto answer = call.get();
    EXPECT_TRUE(answer.has_value()) << answer.error().display();
  }
  // A second refresh with "refresh-1" would also succeed against this script, so the successes
  // above do not prove the point; this count does. The other calls must pick up the token already
  // renewed.
  EXPECT_EQ(server.seen_at("/api/auth/refresh").size(), 1u);
  EXPECT_EQ(api.refresh_token(), "refresh-2");
  EXPECT_EQ(rotated.size(), 1u);
}

// The stand-in server allows each access token two requests and rotates
// the refresh token at each refresh: six calls at once outrun every token,
// and the calls that repeat with a token another call renewed may find it
// spent already. Each still succeeds, on its own refresh if need be, and
// the session survives the storm.
TEST(RequestRoadStorm, SixParallelCallsOverAnExpiringTokenAllSucceed) {
  testing::StandInServer server;
  ASSERT_TRUE(server.running());
  auto signed_in = server.signed_in_client("storm@example.com");
  ASSERT_TRUE(signed_in);
  const ApiClient api = *signed_in;
  // Set after signing in. With two requests to a token, six successful calls need at least three
  // tokens, so a round cannot pass on a single refresh.
  server.server().switches().set_access_request_limit(2);
  server.server().switches().set_rotate_refresh(true);

  constexpr int kCalls = 6, kRounds = 4;
  for (int round = 0; round < kRounds; ++round) {
    std::atomic<int> ready{0};
    std::vector<std::future<ApiResult<nlohmann::json>>> calls;
    for (int i = 0; i < kCalls; ++i) {
      // launch::async is needed here: a deferred task would run only inside get() and spin for
      // ever, waiting for the others to raise ready to six. Capturing ready by reference holds
      // because the calls are joined before the round ends.
      calls.push_back(std::async(std::launch::async, [&ready, copy = api] {
        ++ready;
        while (ready < kCalls) std::this_thread::yield();
        return call_json(copy, Call{"GET", "/api/auth/me", {}, {}, {}});
      }));
    }
    for (auto& call : calls) {
      const auto answer = call.get();
      EXPECT_TRUE(answer.has_value()) << "round " << round << ": " << answer.error().display();
    }
  }
  EXPECT_TRUE(api.tokens().has_value());
  // Lifts the limit so that the last call tests whether the session still works, without the token
  // running out under it.
  server.server().switches().set_access_request_limit(std::nullopt);
  EXPECT_TRUE(call_json(api, Call{"GET", "/api/auth/me", {}, {}, {}}).has_value());
}

TEST_F(RequestRoadTest, CallsWaitingBehindARefusedRefreshDoNotRepeatIt) {
  server.script([](const httplib::Request& req) {
    if (req.path == "/api/auth/refresh") {
      // Holds the refresh open long enough for the other calls to get their own 401 and queue
      // behind it.
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      return Reply{401, "{}"};
    }
    return Reply{401, "{}"};
  });
  std::vector<std::future<ApiResult<nlohmann::json>>> calls;
  for (int i = 0; i < 4; ++i) {
    calls.push_back(std::async(std::launch::async, [copy = api] {
      return call_json(copy, Call{"GET", "/api/devices", {}, {}, {}});
    }));
  }
  for (auto& call : calls) {
    const auto answer = call.get();
    ASSERT_FALSE(answer.has_value());
    EXPECT_TRUE(answer.error().is<SessionExpired>());
  }
  // The waiting calls take over the refusal as their own result instead of sending the refused
  // token once more.
  EXPECT_EQ(server.seen_at("/api/auth/refresh").size(), 1u);
}

TEST_F(RequestRoadTest, ALateRefreshAfterAnotherSignInStoresNothingAndSendsNothing) {
  std::mutex mutex;
  std::condition_variable changed;
  bool refresh_arrived = false;
  bool signed_in_again = false;
  server.script([&](const httplib::Request& req) {
    if (req.path == "/api/auth/refresh") {
      std::unique_lock lock(mutex);
      refresh_arrived = true;
      changed.notify_all();
      // Keeps the refresh unanswered until the test has changed the user. The wait gives up the
      // mutex, which the test thread needs to go on.
      changed.wait(lock, [&] { return signed_in_again; });
      return Reply{200, R"({"access_token":"access-2","refresh_token":"refresh-2"})"};
    }
    // Bob's token would be accepted, so a mistaken retry under it would succeed and show up in the
    // checks below instead of hiding behind another 401.
    if (bearer_is(req, "access-b")) return Reply{200, "{}"};
    return Reply{401, "{}"};
  });
  auto call = std::async(std::launch::async, [copy = api] {
    return call_json(copy, Call{"GET", "/api/devices", {}, {}, {}});
  });
  {
    std::unique_lock lock(mutex);
    changed.wait(lock, [&] { return refresh_arrived; });
    // Runs while the refresh is still held open, so set_tokens must not wait for a refresh in
    // progress: the server answers only after signed_in_again is set, and both sides would hang.
    api.set_tokens(kBob);  // a sign-out and Bob's sign-in while Ann's refresh is on its way
    signed_in_again = true;
    changed.notify_all();
  }
  const auto answer = call.get();
  ASSERT_FALSE(answer.has_value());
  EXPECT_EQ(answer.error().display(), "the session changed");
  // The session that is now stored is Bob's and still good, so the error must not be the one that
  // asks for a new sign-in.
  EXPECT_FALSE(answer.error().is<SessionExpired>());
  EXPECT_EQ(api.tokens(), kBob);
  EXPECT_TRUE(rotated.empty());
  // Ann's call was never retried under Bob's token.
  for (const auto& seen : server.seen_at("/api/devices")) EXPECT_EQ(seen.authorization, "Bearer access-1");
}

// The road's own calls and those that repeat by hand (the account's export
// and import) share this step.
TEST_F(RequestRoadTest, ARefreshedTokenGoesOnlyToTheUserTheCallStartedUnder) {
  server.script(expired_then_renewed);
  EXPECT_EQ(signed_in_user(api), "user-1");
  api.set_tokens(kBob);  // Bob signed in while Ann's call waited for its 401
  // The arguments are the access token that was turned down and the user the call began under. The
  // user no longer matches, so the step fails before Bob's refresh token is spent on Ann's call.
  const auto refused = token_after_refresh(api, "access-1", "user-1");
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error().display(), "the session changed");
  EXPECT_TRUE(server.seen_at("/api/auth/refresh").empty());

  api.set_tokens(kAnn);
  const auto renewed = token_after_refresh(api, "access-1", "user-1");
  ASSERT_TRUE(renewed.has_value()) << renewed.error().display();
  EXPECT_EQ(*renewed, "access-2");
  api.set_tokens(std::nullopt);
  EXPECT_EQ(signed_in_user(api), std::nullopt);
}

TEST_F(RequestRoadTest, ACallNamingAnotherUserIsNotSent) {
  const auto push = call_push(api, calyra_sync::PushRequest{"device", {}}, "user-2");
  ASSERT_FALSE(push.has_value());
  EXPECT_EQ(push.error().display(), "the session changed");
  api.set_tokens(std::nullopt);
  EXPECT_FALSE(call_push(api, calyra_sync::PushRequest{"device", {}}, "user-1").has_value());
  // Covers both refusals, the one for another user and the one after signing out. They are decided
  // locally, before a request is made.
  EXPECT_TRUE(server.seen().empty());
}

TEST_F(RequestRoadTest, PushAndPullUnderTheirUser) {
  server.script([](const httplib::Request& req) {
    if (req.path == "/api/sync/push") return Reply{200, R"({"latest_seq":5,"rejected":[],"usage_bytes":10})"};
    return Reply{200, R"({"operations":[],"latest_seq":7})"};
  });
  const auto push = call_push(api, calyra_sync::PushRequest{"dev", {}}, "user-1");
  ASSERT_TRUE(push.has_value()) << push.error().display();
  EXPECT_EQ(push->usage_bytes, 10u);
  const auto pull = call_pull(api, calyra_sync::PullRequest{"dev", 3, {}, {}, {}}, "user-1");
  ASSERT_TRUE(pull.has_value()) << pull.error().display();
  EXPECT_EQ(pull->latest_seq, 7);
  const auto seen = server.seen();
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].body, R"({"device_id":"dev","operations":[]})");
  // The three empty members of the request are left out of the body altogether, not sent as null.
  EXPECT_EQ(seen[1].body, R"({"device_id":"dev","last_seq":3})");
}

TEST_F(RequestRoadTest, NoContentAcceptsAny2xx) {
  // The bodies are empty, not JSON, and cut off after a brace; all must pass, because this kind of
  // call goes by the status and does not parse the body.
  for (const Reply& reply : {Reply{204, ""}, Reply{200, "not json"}, Reply{202, "{"}}) {
    server.script([&](const httplib::Request&) { return reply; });
    EXPECT_TRUE(call_no_content(api, "/api/auth/resend-verification", "{}").has_value()) << reply.status;
  }
  server.script([](const httplib::Request&) { return Reply{200, "not json"}; });
  const auto json = call_json(api, Call{"GET", "/api/devices", {}, {}, {}});
  ASSERT_FALSE(json.has_value());
  // The parser takes the n of "not json" for the start of null and fails on the o, which is column
  // 2.
  EXPECT_EQ(json.error().display(), "expected ident at line 1 column 2");
}

TEST_F(RequestRoadTest, SavedPageBytes) {
  server.script([](const httplib::Request& req) {
    if (req.path == "/api/saved_pages/gone/content") return Reply{404, "{}"};
    if (req.path == "/api/saved_pages/old/content") return Reply{410, ""};
    if (req.path == "/api/saved_pages/broken/content") return Reply{500, "oops"};
    // The length is given because the bytes contain a NUL: four letters, the NUL and five more
    // make 10. Without it the string would end after "MIME".
    return Reply{200, std::string("MIME\0bytes", 10)};
  });
  const auto page = get_bytes(api, "0b0c-page");
  ASSERT_TRUE(page.has_value());
  EXPECT_EQ(*page, std::string("MIME\0bytes", 10));
  for (const char* uuid : {"gone", "old"}) {
    const auto missing = get_bytes(api, uuid);
    ASSERT_FALSE(missing.has_value());
    EXPECT_TRUE(missing.error().is<ContentUnavailable>()) << uuid;
  }
  // Only 404 and 410 mean that the content is unavailable. Other failures stay HTTP errors, with
  // the raw body as the text when it is not JSON.
  EXPECT_EQ(get_bytes(api, "broken").error().display(), "HTTP 500 Internal Server Error: oops");
  // Outside text stays one path segment.
  ASSERT_TRUE(get_bytes(api, "../../auth/x?y").has_value());
  // Slashes, dots and the question mark are all encoded, so the given text can neither climb out
  // of saved_pages nor start a query.
  EXPECT_EQ(server.seen().back().target, "/api/saved_pages/%2E%2E%2F%2E%2E%2Fauth%2Fx%3Fy/content");
}

TEST_F(RequestRoadTest, UploadZipIsARawBodyWithItsType) {
  const std::string zip("PK\3\4\0zip", 8);
  // This only builds the request; send_signed sends it. The token is passed in by the caller, not
  // taken from the client.
  const auto request = upload_zip(api, api.base_url() + "/api/account/import", "access-1", zip);
  const auto answer = send_signed(api, request);
  ASSERT_TRUE(answer.has_value()) << answer.error().display();
  const auto seen = server.seen().back();
  EXPECT_EQ(seen.content_type, "application/zip");
  EXPECT_EQ(seen.body, zip);
  EXPECT_EQ(seen.authorization, "Bearer access-1");
}

TEST_F(RequestRoadTest, AZipFileIsReadAsItIsSentAndAgainForEachSend) {
  const testing::TempDataHome home;
  const std::filesystem::path file = home.root() / "upload.zip";
  std::string zip(300 * 1024, '\0');
  // The pattern repeats every 251 bytes, which does not line up with buffer sizes that are powers
  // of two, so a block lost, repeated or swapped changes the comparison.
  for (std::size_t i = 0; i < zip.size(); ++i) zip[i] = static_cast<char>(i * 7 % 251);
  // The stream is a temporary, so the file is flushed and closed at the end of this statement,
  // before the upload reads it.
  std::ofstream(file, std::ios::binary) << zip;
  const auto request = upload_zip_file(api, api.base_url() + "/api/account/import", "access-1", file);
  // The request holds no body in memory; the file is read during the send. This is why the same
  // request can be sent twice below, each time with the full contents.
  EXPECT_FALSE(request.body.has_value());
  for (int send = 0; send < 2; ++send) {
    const auto answer = send_signed(api, request);
    ASSERT_TRUE(answer.has_value()) << answer.error().display();
    const auto seen = server.seen().back();
    EXPECT_EQ(seen.content_type, "application/zip");
    EXPECT_EQ(seen.body, zip) << "send " << send;
  }
  // Building the request for an absent file does not fail; the system's error comes out of the
  // send.
  const auto missing =
      send_signed(api, upload_zip_file(api, api.base_url() + "/api/account/import", "a", home.root() / "none.zip"));
  ASSERT_FALSE(missing.has_value());
  EXPECT_NE(missing.error().display().find("No such file or directory"), std::string::npos)
      << missing.error().display();
  const auto folder = send_signed(api, upload_zip_file(api, api.base_url() + "/api/account/import", "a", home.root()));
  ASSERT_FALSE(folder.has_value());
  EXPECT_NE(folder.error().display().find("Is a directory"), std::string::npos) << folder.error().display();
}

// The streamed GET against a plain loopback server that sends its body in
// pieces, whole or cut short.
class StreamedGetTest : public ::testing::Test {
 protected:
  testing::TestCa ca = testing::TestCa::create("stream root");
  testing::ServerCert cert = testing::issue_server_cert(ca, {"files.test"});
  testing::LoopbackServer server{cert};

  // The override leads files.test to the loopback port, while the test root and the pin of the
  // server's own key let the TLS checks run in full.
  ApiClient client() const {
    ServerConfig config;
    config.pinned_hosts = {"files.test"};
    config.pinned_spki_sha256_b64 = {cert.spki_pin()};
    config.trust_roots_pem = ca.pem();
    config.resolve_overrides = {server.resolve_entry("files.test")};
    return ApiClient::with_base_url(server.url("files.test"), config).value();
  }
};

TEST_F(StreamedGetTest, HandsOnPiecesAsTheyCome) {
  server.set_handler([](const httplib::Request& req, httplib::Response& res) {
    // The request headers are echoed into the response so that the test can read them from the
    // head it is handed.
    res.set_header("x-seen-nonce", req.has_header("x-qiro-nonce") ? "yes" : "no");
    res.set_header("x-seen-auth", req.get_header_value("Authorization"));
    res.set_chunked_content_provider("application/zip", [](size_t offset, httplib::DataSink& sink) {
      // The provider is called again with the offset reached so far: 0 gives a block of a, 4096 of
      // b, 8192 of c, and at 12288 the body ends.
      if (offset >= 3 * 4096) {
        sink.done();
        return true;
      }
      const std::string piece(4096, static_cast<char>('a' + offset / 4096));
      return sink.write(piece.data(), piece.size());
    });
  });
  const ApiClient api = client();
  std::optional<http::ResponseHead> head_seen;
  std::string body;
  int pieces = 0;
  const auto head = authorized_get(api, api.base_url() + "/api/account/export", "tok",
                                   {[&](const http::ResponseHead& h) { head_seen = h; },
                                    [&](std::string_view piece) {
                                      // The head has to be handed over before the first piece, so
                                      // that a receiver can judge the status before it takes any
                                      // bytes.
                                      EXPECT_TRUE(head_seen.has_value());
                                      body.append(piece);
                                      ++pieces;
                                      return true;
                                    }});
  ASSERT_TRUE(head.has_value()) << head.error().display();
  EXPECT_EQ(head->status, 200);
  ASSERT_TRUE(head_seen.has_value());
  EXPECT_EQ(*head_seen->header("x-seen-nonce"), "no");
  EXPECT_EQ(*head_seen->header("x-seen-auth"), "Bearer tok");
  EXPECT_EQ(body, std::string(4096, 'a') + std::string(4096, 'b') + std::string(4096, 'c'));
  // Not exactly three, since the transport may split or join the blocks. Two or more already show
  // that the body was not gathered into one.
  EXPECT_GE(pieces, 2);
}

TEST_F(StreamedGetTest, ABodyCutShortOrRefusedIsAFailure) {
  server.set_handler([](const httplib::Request&, httplib::Response& res) {
    // Announces 10000 bytes but sends 5000, so the client can tell that the body is incomplete.
    res.set_content_provider(10000, "application/zip", [](size_t offset, size_t, httplib::DataSink& sink) {
      if (offset >= 5000) return false;  // the connection closes halfway
      const std::string piece(5000, 'x');
      return sink.write(piece.data(), piece.size());
    });
  });
  const ApiClient api = client();
  std::size_t received = 0;
  const auto cut = authorized_get(api, api.base_url() + "/x", "tok",
                                  {nullptr, [&](std::string_view piece) {
                                     received += piece.size();
                                     return true;
                                   }});
  EXPECT_FALSE(cut.has_value());
  // Pieces that came before the break may already have been handed on, so a receiver must discard
  // them when the call fails.
  EXPECT_LE(received, 5000u);

  server.set_handler([](const httplib::Request&, httplib::Response& res) { res.set_content("whole", "text/plain"); });
  // A receiver that returns false stops the transfer, and that counts as a failure even though the
  // server had a whole body to give.
  const auto stopped = authorized_get(api, api.base_url() + "/x", "tok", {nullptr, [](std::string_view) {
                                                                             return false;
                                                                           }});
  EXPECT_FALSE(stopped.has_value());
}

TEST_F(StreamedGetTest, AnotherKeyFailsThePin) {
  // Issued by the same root for the same host, so the certificate chain and name are in order and
  // only the pinned key differs from the one the server uses.
  const testing::ServerCert other = testing::issue_server_cert(ca, {"files.test"});
  ServerConfig config;
  config.pinned_hosts = {"files.test"};
  config.pinned_spki_sha256_b64 = {other.spki_pin()};
  config.trust_roots_pem = ca.pem();
  config.resolve_overrides = {server.resolve_entry("files.test")};
  const ApiClient api = ApiClient::with_base_url(server.url("files.test"), config).value();
  const auto head = authorized_get(api, api.base_url() + "/x", "tok", {});
  ASSERT_FALSE(head.has_value());
  EXPECT_EQ(head.error().display(),
            "server failed a security check: the server's TLS key does not match the pinned key");
}

}  // namespace
}  // namespace calyra_app_shared::api
