/*
 * Checks the error value that API callers receive, first built by hand and then derived from a
 * status and a body. The hand-built errors pin the display and diagnostic texts and show how is
 * and get answer for a matching and a different kind. The mapping tests then send answers through
 * map_api_error, where a recognised code yields a typed kind and the tabled remainder ends as
 * Message. map_saved_page_error and server_error_message are also called directly, to show where
 * saved pages depart from the general mapping and how the message is chosen before any HTTP
 * prefix. The tests share no state, so their order does not matter.
 */
#include <gtest/gtest.h>

#include "calyra_app_shared/api/error.h"
#include "calyra_app_shared/api/server_errors.h"

namespace calyra_app_shared::api {
namespace {

TEST(ApiErrorTest, KindsShowTheirTexts) {
  EXPECT_EQ(ApiError(SessionExpired{}).display(), "session expired \u2014 sign in again");
  EXPECT_EQ(ApiError(EmailUnverified{}).display(), "verify your email address to sync");
  EXPECT_EQ(ApiError(QuotaExceeded{5, 7}).display(), "server storage is full");
  EXPECT_EQ(ApiError(ContentUnavailable{}).display(),
            "this article's saved copy is no longer on the server");
  EXPECT_EQ(ApiError(ServerAuthFailure{"x"}).display(), "server failed a security check: x");
  EXPECT_EQ(ApiError::message("conflict").display(), "conflict");
  EXPECT_EQ(ApiError(QuotaExceeded{5, 7}).diagnostic(), "QuotaExceeded { usage_bytes: 5, quota_bytes: 7 }");
}

TEST(ApiErrorTest, CallersTestForAKind) {
  // Relies on the implicit conversion from a kind to ApiError; making that constructor explicit
  // would break this line.
  const ApiError quota = QuotaExceeded{1048576, 1000000};
  ASSERT_TRUE(quota.is<QuotaExceeded>());
  EXPECT_FALSE(quota.is<SessionExpired>());
  EXPECT_EQ(quota.get<QuotaExceeded>()->usage_bytes, 1048576u);
  EXPECT_EQ(quota.get<QuotaExceeded>()->quota_bytes, 1000000u);
  // Asking for another kind gives null, so callers must test the pointer or call is first.
  EXPECT_EQ(quota.get<ServerAuthFailure>(), nullptr);
  // A plain message that reads like a kind is still no kind.
  EXPECT_FALSE(ApiError::message("server storage is full").is<QuotaExceeded>());
}

struct MappingCase {
  std::uint16_t status;
  std::string body;
  std::string display;
};

TEST(MapApiErrorTest, GenericAndMessageTexts) {
  // Only a complete JSON object with a string error supplies the message: the array and the object
  // followed by "trailing" are shown as raw text. In the UTF-8 rows, e2 82 is a cut-off sequence
  // and becomes one U+FFFD, while ed a0 80 would encode a surrogate and becomes three. The literal
  // after \xff is split because the following b would otherwise be read as another hex digit.
  const MappingCase cases[] = {
      {403, R"({"code":"other","error":"nope"})", "HTTP 403 Forbidden: nope"},
      {403, "", "HTTP 403 Forbidden: access denied"},
      {507, R"({"code":"other"})", "HTTP 507 Insufficient Storage: {\"code\":\"other\"}"},
      {507, "", "HTTP 507 Insufficient Storage: server error"},
      {409, "", "conflict"},
      {409, "plain words", "conflict"},
      {409, R"({"error":"already exists"})", "already exists"},
      {409, R"({"error":5})", "conflict"},
      {500, "<html><body>oops</body></html>", "HTTP 500 Internal Server Error: server error"},
      {400, "", "HTTP 400 Bad Request: status 400 Bad Request"},
      {400, R"({"error":"bad field"})", "HTTP 400 Bad Request: bad field"},
      {400, "  spaced out \n", "HTTP 400 Bad Request: spaced out"},
      {400, R"(["error"])", "HTTP 400 Bad Request: [\"error\"]"},
      {400, R"({"error":"a"} trailing)", "HTTP 400 Bad Request: {\"error\":\"a\"} trailing"},
      {599, "", "HTTP 599 <unknown status code>: server error"},
      {401, "", "HTTP 401 Unauthorized: invalid credentials"},
      {404, "   ", "HTTP 404 Not Found: not found"},
      {405, "<!doctype html>", "HTTP 405 Method Not Allowed: API endpoint unreachable"},
      {429, "", "HTTP 429 Too Many Requests: too many requests \u2014 try again in a minute"},
      {418, "", "HTTP 418 <unknown status code>: status 418 <unknown status code>"},
      {413, "", "HTTP 413 Content Too Large: status 413 Content Too Large"},
      {302, "", "HTTP 302 Found: status 302 Found"},
      // Invalid UTF-8 is replaced, one U+FFFD per ill-formed piece.
      {400, "a\xff" "b\xe2\x82", "HTTP 400 Bad Request: a\uFFFDb\uFFFD"},
      {400, "\xed\xa0\x80", "HTTP 400 Bad Request: \uFFFD\uFFFD\uFFFD"},
  };
  for (const auto& c : cases) {
    const ApiError e = map_api_error(c.status, c.body);
    EXPECT_EQ(e.display(), c.display) << c.status << " " << c.body;
    // Answers without a recognised code must stay plain messages, including the 409 rows that show
    // no HTTP prefix.
    EXPECT_TRUE(e.is<Message>()) << c.status << " " << c.body;
  }
}

TEST(MapApiErrorTest, KindsFromCodes) {
  EXPECT_TRUE(map_api_error(403, R"({"code":"email_unverified"})").is<EmailUnverified>());
  // Neither blanks around the object nor the order of its members may hide the code.
  EXPECT_TRUE(map_api_error(403, R"( {"error":"x","code":"email_unverified"} )").is<EmailUnverified>());
  // The code counts on 403 alone.
  EXPECT_FALSE(map_api_error(400, R"({"code":"email_unverified"})").is<EmailUnverified>());

  struct Quota {
    std::string body;
    QuotaExceeded expected;
  };
  // Each figure falls back to 0 on its own, so a quoted usage leaves the quota of 1000000 intact.
  // 2.0 counts as a floating point number and gives 0 despite its whole value.
  // 18446744073709551615 is the largest 64-bit value and must survive exactly, which a detour
  // through double would not allow.
  const Quota quotas[] = {
      {R"({"code":"storage_quota_exceeded","usage_bytes":1048576,"quota_bytes":1000000})", {1048576, 1000000}},
      {R"({"code":"storage_quota_exceeded","usage_bytes":"1048576","quota_bytes":1000000})", {0, 1000000}},
      {R"({"code":"storage_quota_exceeded","usage_bytes":-1,"quota_bytes":1.5})", {0, 0}},
      {R"({"code":"storage_quota_exceeded","usage_bytes":18446744073709551615})", {18446744073709551615u, 0}},
      {R"({"code":"storage_quota_exceeded","usage_bytes":2.0,"quota_bytes":null})", {0, 0}},
      {R"({"code":"storage_quota_exceeded"})", {0, 0}},
  };
  for (const auto& q : quotas) {
    const ApiError e = map_api_error(507, q.body);
    ASSERT_TRUE(e.is<QuotaExceeded>()) << q.body;
    EXPECT_EQ(*e.get<QuotaExceeded>(), q.expected) << q.body;
  }
}

TEST(MapApiErrorTest, SavedPageContent) {
  EXPECT_TRUE(map_saved_page_error(404, "").is<ContentUnavailable>());
  // The body plays no part for 410, while the 403 below still gets its kind from the code.
  EXPECT_TRUE(map_saved_page_error(410, "gone").is<ContentUnavailable>());
  EXPECT_EQ(map_saved_page_error(500, "").display(), "HTTP 500 Internal Server Error: server error");
  EXPECT_TRUE(map_saved_page_error(403, R"({"code":"email_unverified"})").is<EmailUnverified>());
}

TEST(ServerErrorMessageTest, TextChoices) {
  // The no-break space and the ideographic space are not JSON whitespace, so the body must be
  // trimmed before it is parsed.
  EXPECT_EQ(server_error_message(404, "\u00a0{\"error\":\"missing page\"}\u3000"), "missing page");
  EXPECT_EQ(server_error_message(404, "{\"error\":null}"), "{\"error\":null}");
  EXPECT_EQ(server_error_message(404, " <p>not json</p>"), "not found");
  EXPECT_EQ(server_error_message(420, ""), "status 420 <unknown status code>");
  EXPECT_EQ(server_error_message(501, ""), "server error");
}

}  // namespace
}  // namespace calyra_app_shared::api
