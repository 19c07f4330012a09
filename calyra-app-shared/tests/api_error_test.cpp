// Error answers of the server become the kinds callers react to, or a
// generic error with the exact message texts.
#include <gtest/gtest.h>

#include "calyra_app_shared/api/api_error.h"

using namespace calyra_app_shared::api;

namespace {

// One server answer and the whole text it must display. The comparison is exact, so the status
// number and reason phrase in front count as much as the message.
struct Case {
  std::uint16_t status;
  const char* body;
  const char* expected;
};

TEST(ApiError, GenericMessages) {
  // A string in the error member supplies the message. Without one, a 400 shows the trimmed body
  // itself, so {"message":"x"} appears whole, while an empty or HTML body gives way to a text
  // chosen by status. A 409 differs twice: it carries no HTTP prefix, and a body without a usable
  // error is dropped, so "plain words" still reads "conflict".
  const Case cases[] = {
      {403, R"({"code":"other","error":"no entry"})", "HTTP 403 Forbidden: no entry"},
      {403, "", "HTTP 403 Forbidden: access denied"},
      {507, R"({"code":"other","error":"full disk"})", "HTTP 507 Insufficient Storage: full disk"},
      {507, "", "HTTP 507 Insufficient Storage: server error"},
      {409, "", "conflict"},
      {409, "plain words", "conflict"},
      {409, R"({"error":"already linked"})", "already linked"},
      {409, R"({"error":5})", "conflict"},
      {500, "<html><body>oops</body></html>", "HTTP 500 Internal Server Error: server error"},
      {400, "", "HTTP 400 Bad Request: status 400 Bad Request"},
      {400, R"({"error":"bad email"})", "HTTP 400 Bad Request: bad email"},
      {400, "  plain text \n", "HTTP 400 Bad Request: plain text"},
      {400, R"({"message":"x"})", R"(HTTP 400 Bad Request: {"message":"x"})"},
      {400, "bad \xff byte", "HTTP 400 Bad Request: bad \xEF\xBF\xBD byte"},
      {401, "", "HTTP 401 Unauthorized: invalid credentials"},
      {404, "  ", "HTTP 404 Not Found: not found"},
      {405, "<html>", "HTTP 405 Method Not Allowed: API endpoint unreachable"},
      {429, "", "HTTP 429 Too Many Requests: too many requests \u2014 try again in a minute"},
      {599, "", "HTTP 599 <unknown status code>: server error"},
      {302, "", "HTTP 302 Found: status 302 Found"},
      {499, "", "HTTP 499 <unknown status code>: status 499 <unknown status code>"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(map_api_error(c.status, c.body).display(), c.expected) << c.status << " " << c.body;
  }
}

TEST(ApiError, KindsCallersTestFor) {
  // The code picks the kind, and the server's own "x" is then dropped in favour of a fixed text.
  auto unverified = map_api_error(403, R"({"code":"email_unverified","error":"x"})");
  EXPECT_TRUE(unverified.is<EmailUnverified>());
  EXPECT_EQ(unverified.display(), "verify your email address to sync");

  auto full = map_api_error(507, R"({"code":"storage_quota_exceeded","usage_bytes":1048576,"quota_bytes":1000000})");
  // Stops the test here on a wrong kind, because the pointers from get are dereferenced below.
  ASSERT_TRUE(full.is<QuotaExceeded>());
  EXPECT_EQ(full.get<QuotaExceeded>()->usage_bytes, 1048576u);
  EXPECT_EQ(full.get<QuotaExceeded>()->quota_bytes, 1000000u);
  EXPECT_EQ(full.display(), "server storage is full");
  // A figure that is not a non-negative integer becomes 0 without costing the answer its kind. The
  // first entry keeps its quotes, so it arrives as a JSON string.
  for (const char* usage : {R"("1048576")", "-1", "1.5", "null"}) {
    auto e = map_api_error(507, std::string(R"({"code":"storage_quota_exceeded","quota_bytes":7,"usage_bytes":)") + usage + "}");
    ASSERT_TRUE(e.is<QuotaExceeded>()) << usage;
    EXPECT_EQ(e.get<QuotaExceeded>()->usage_bytes, 0u) << usage;
    EXPECT_EQ(e.get<QuotaExceeded>()->quota_bytes, 7u);
  }

  // Both statuses mean the saved copy is gone, even with an empty body; the 500 below reads just
  // as map_api_error would put it.
  EXPECT_TRUE(map_saved_page_error(410, "").is<ContentUnavailable>());
  EXPECT_TRUE(map_saved_page_error(404, "").is<ContentUnavailable>());
  EXPECT_EQ(map_saved_page_error(404, "").display(), "this article's saved copy is no longer on the server");
  EXPECT_EQ(map_saved_page_error(500, "").display(), "HTTP 500 Internal Server Error: server error");

  EXPECT_EQ(ApiError::of(SessionExpired{}).display(), "session expired \u2014 sign in again");
  auto auth = ApiError::of(ServerAuthFailure{"response signature does not verify"});
  EXPECT_EQ(auth.display(), "server failed a security check: response signature does not verify");
  EXPECT_FALSE(auth.is<SessionExpired>());
  // The debug text keeps the two figures that the display text leaves out.
  EXPECT_EQ(full.debug(), "QuotaExceeded { usage_bytes: 1048576, quota_bytes: 1000000 }");
  EXPECT_EQ(ApiError::failure("connection refused").display(), "connection refused");
}

}  // namespace
