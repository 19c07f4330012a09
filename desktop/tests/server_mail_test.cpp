// The server mail commands against the stand-in server: paths, queries and
// bodies on the wire, the URLs they answer, and the answers they refuse.
#include "app_lib/commands/server_mail.h"

#include <gtest/gtest.h>

#include "app_lib/commands/record_json.h"
#include "support/devserver_app.h"

namespace app_lib::commands {
namespace {

using testing::error_of;

using testing::DevServerAppTest;

class ServerMailTest : public DevServerAppTest {
 protected:
  devserver::LoggedRequest last() const {
    const auto seen = requests();
    EXPECT_FALSE(seen.empty());
    return seen.empty() ? devserver::LoggedRequest{} : seen.back();
  }
};

TEST_F(ServerMailTest, FolderQueriesArePageTokenThenLimit) {
  sign_in();
  const std::string route = "GET /api/mail/accounts/{account}/folders/{folder}/messages";
  struct Case {
    std::optional<std::string> page_token;
    std::optional<std::uint32_t> limit;
    std::string query;
  };
  const std::vector<Case> cases = {
      {std::nullopt, std::nullopt, ""},
      {"abc", 5, "pageToken=abc&limit=5"},
      {"", 0, "pageToken=&limit=0"},
      {std::nullopt, 4294967295u, "limit=4294967295"},
      {"a b&c=d", std::nullopt, "pageToken=a+b%26c%3Dd"},
  };
  for (const auto& c : cases) {
    answer(route, 200, R"({"messages":[],"nextPageToken":null})");
    const auto listed = list_online_messages(state(), "acc", "inbox", c.page_token, c.limit);
    ASSERT_TRUE(listed.has_value()) << listed.error();
    EXPECT_EQ(to_json_text(*listed), R"({"messages":[],"nextPageToken":null})");
    EXPECT_EQ(last().path, "/api/mail/accounts/acc/folders/inbox/messages");
    EXPECT_EQ(last().query, c.query);
  }
}

TEST_F(ServerMailTest, EveryArgumentStaysInsideItsSegment) {
  sign_in();
  struct Case {
    std::function<void()> run;
    std::string path;
  };
  const std::vector<Case> cases = {
      {[&] { (void)get_online_message(state(), "acc", "a/b?c#d"); }, "/api/mail/accounts/acc/messages/a%2Fb%3Fc%23d"},
      {[&] { (void)online_message_action(state(), "../x", "p%2F", "archive", std::nullopt); },
       "/api/mail/accounts/%2E%2E%2Fx/messages/p%252F/action"},
      {[&] { (void)disconnect_mail_account(state(), "acc/../../auth/me"); },
       "/api/mail/accounts/acc%2F%2E%2E%2F%2E%2E%2Fauth%2Fme"},
      {[&] { (void)mail_body_token(state(), "m?1"); }, "/api/mail/messages/m%3F1/body_token"},
      {[&] { (void)mail_attachment_token(state(), "m", "a/1"); }, "/api/mail/messages/m/attachments/a%2F1/token"},
      {[&] { (void)start_mail_oauth(state(), "gmail/x"); }, "/api/mail/oauth/gmail%2Fx/start"},
  };
  for (const auto& c : cases) {
    c.run();
    EXPECT_EQ(last().path, c.path);
    EXPECT_EQ(last().query, "");
  }
}

TEST_F(ServerMailTest, ActionsAlwaysWriteTheTargetFolder) {
  sign_in();
  const std::string route = "POST /api/mail/accounts/{account}/messages/{message}/action";
  answer(route, 200, R"({"ok":true})");
  const auto moved = online_message_action(state(), "acc", "p1", "move", "folder-2");
  ASSERT_TRUE(moved.has_value()) << moved.error();
  EXPECT_EQ(last().body, R"({"kind":"move","targetFolderUuid":"folder-2"})");
  answer(route, 200, "[]");
  ASSERT_TRUE(online_message_action(state(), "acc", "p1", "archive", std::nullopt).has_value());
  EXPECT_EQ(last().body, R"({"kind":"archive","targetFolderUuid":null})");

  // The server acted, but an answer that is no JSON still fails.
  answer(route, 200, " ");
  EXPECT_FALSE(error_of(online_message_action(state(), "acc", "p1", "archive", std::nullopt)).starts_with("HTTP"));
  answer("DELETE /api/mail/accounts/{account}", 200, " ");
  EXPECT_FALSE(disconnect_mail_account(state(), "acc").has_value());
  answer("DELETE /api/mail/accounts/{account}", 200, R"({"anything":1})");
  const auto gone = disconnect_mail_account(state(), "acc");
  ASSERT_TRUE(gone.has_value()) << gone.error();
  EXPECT_EQ(to_json_text(*gone), "null");
}

TEST_F(ServerMailTest, TokenUrlsCarryTheTokenAsOneQueryValue) {
  sign_in();
  const std::string base = state().api.base_url();
  ASSERT_FALSE(base.ends_with("/"));
  answer("POST /api/mail/messages/{message}/body_token", 200, R"({"token":"t/k n&x","expiresAt":1700000000})");
  const auto body = mail_body_token(state(), "m1");
  ASSERT_TRUE(body.has_value()) << body.error();
  EXPECT_EQ(*body, base + "/api/mail/messages/m1/body?ct=t%2Fk%20n%26x");
  EXPECT_EQ(last().body, "{}");

  answer("POST /api/mail/messages/{message}/attachments/{attachment}/token", 200, R"({"expiresAt":0,"token":"tok"})");
  const auto attachment = mail_attachment_token(state(), "m1", "a1");
  ASSERT_TRUE(attachment.has_value()) << attachment.error();
  EXPECT_EQ(*attachment, base + "/api/mail/messages/m1/attachments/a1?ct=tok");

  for (const std::string answer_body : {R"({"token":"t"})", R"({"token":"t","expiresAt":-1})",
                                        R"({"token":"t","expiresAt":1.5})", R"({"expiresAt":1})",
                                        R"({"token":"t","token":"u","expiresAt":1})", " "}) {
    answer("POST /api/mail/messages/{message}/body_token", 200, answer_body);
    const auto failed = mail_body_token(state(), "m1");
    ASSERT_FALSE(failed.has_value()) << answer_body;
    EXPECT_FALSE(failed.error().starts_with("HTTP")) << failed.error();
  }
}

TEST_F(ServerMailTest, TheRealServerAnswersStatusAndAuthorisation) {
  sign_in();
  const auto status = mail_status(state());
  ASSERT_TRUE(status.has_value()) << status.error();
  EXPECT_TRUE(status->contains("enabled"));

  const auto started = start_mail_oauth(state(), "gmail");
  ASSERT_TRUE(started.has_value()) << started.error();
  EXPECT_TRUE(started->starts_with(state().api.base_url() + "/api/mail/oauth/callback?state=")) << *started;
  EXPECT_EQ(last().body, "{}");
  EXPECT_TRUE(last().had_nonce);

  EXPECT_EQ(error_of(start_mail_oauth(state(), "carrier-pigeon")), "HTTP 400 Bad Request: unknown mail provider");
  answer("POST /api/mail/oauth/{provider}/start", 200, R"({"url":"x"})");
  EXPECT_FALSE(error_of(start_mail_oauth(state(), "gmail")).starts_with("HTTP"));
  EXPECT_EQ(error_of(get_online_message(state(), "no-such-account", "p")).substr(0, 18), "HTTP 404 Not Found");
}

TEST_F(ServerMailTest, A401OnTheRepeatIsFinalAndNoSessionMeansExpired) {
  // Without a session nothing goes out: the call ends at once.
  EXPECT_EQ(error_of(mail_status(state())), "session expired \u2014 sign in again");
  EXPECT_EQ(requests().size(), 0u);

  sign_in();
  answer("GET /api/mail/status", 401, " ", 2);
  EXPECT_EQ(error_of(mail_status(state())), "HTTP 401 Unauthorized: invalid credentials");
  std::vector<std::string> seen;
  for (const auto& r : requests()) seen.push_back(r.method + " " + r.path);
  EXPECT_EQ(seen, (std::vector<std::string>{"GET /api/mail/status", "POST /api/auth/refresh", "GET /api/mail/status"}));
}

}  // namespace
}  // namespace app_lib::commands
