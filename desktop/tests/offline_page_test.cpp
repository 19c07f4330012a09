// read_offline_page through the command surface, against a scripted server
// that serves one saved page's archive.
#include "app_lib/commands/offline_page.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <regex>
#include <set>
#include <string>

#include "app_lib/commands/store.h"
#include "calyra_app_shared/api/request_road.h"
#include "support/api_test_server.h"
#include "support/file_size_limit.h"
#include "support/saved_pages.h"
#include "support/surface_driver.h"

namespace app_lib::surface::testing {
namespace {

namespace fs = std::filesystem;
namespace shared = calyra_app_shared::testing;

// Lower case is part of the accepted form: the refusal test sends this same uuid in capitals and
// expects it to be turned away.
constexpr const char* kUuid = "0f8fad5b-d9cb-469f-a165-70867728950e";
constexpr const char* kUser = "user-1";
const std::string kContentPath = std::string("/api/saved_pages/") + kUuid + "/content";

// Builds an archive of one part. part_headers must end in its own CRLF, because the "\r\n" added
// after it is the blank line that closes the headers; without that the body would be read as more
// headers.
std::string archive_of(const std::string& part_headers, const std::string& body) {
  return "MIME-Version: 1.0\r\nContent-Type: multipart/related; boundary=\"B\"\r\n\r\n--B\r\n" + part_headers +
         "\r\n" + body + "\r\n--B--\r\n";
}
const std::string kPage = archive_of("Content-Type: text/html\r\nContent-Location: https://example.com/\r\n",
                                     "<html><body><p>read me offline</p></body></html>");
// A well-formed archive whose single part is a style sheet, so it reaches the reader and fails
// there, not at the file or the network.
const std::string kNoHtml = archive_of("Content-Type: text/css\r\nContent-Location: https://example.com/a.css\r\n",
                                       "p { color: red }");
constexpr std::string_view kNoHtmlText = "no HTML document found in the MHTML";

// Puts the tokens straight into the client without a login request, so a signed-in test can still
// expect zero requests.
void sign_in(commands::AppState& state) {
  state.api.set_tokens(
      calyra_app_shared::api::AuthTokens{kUser, "someone@example.com", shared::token_for(kUser), "refresh"});
}

// The type is checked before get<std::string>(), which would throw on an answer that is not a
// string.
bool is_page(const Answer& answer) {
  return answer.ok && answer.value.is_string() &&
         answer.value.get<std::string>().find("read me offline") != std::string::npos;
}

// A base class rather than fixture members, because bases are built before members and
// SurfaceTest's constructor already needs server.client().
struct ServedPage {
  shared::ApiTestServer server;
  std::string served = kPage;
};

// ServedPage must stay first in the base list: bases are built in that order, and the server has
// to exist before SurfaceTest takes its client.
class OfflinePageTest : protected ServedPage, public SurfaceTest {
 protected:
  OfflinePageTest() : SurfaceTest(server.client()) {
    // The handler reads served when a request arrives, so a test can change the body after the
    // fixture is built.
    server.script([this](const httplib::Request& req) -> shared::Reply {
      if (req.path == kContentPath) return {200, served};
      return {404, R"({"error":"not found"})"};
    });
  }

  Answer read() { return call("read_offline_page", {{"pageUuid", kUuid}}); }
  fs::path pages_dir() const {
    return home().data_dir(std::string(commands::store_name())) / "users" / kUser / "pages";
  }
  fs::path copy() const { return pages_dir() / (std::string(kUuid) + ".mhtml"); }
  std::size_t requests() const { return server.seen().size(); }
};

// The loop runs signed out, so getting the uuid error instead of the sign-in error shows that the
// uuid is checked first.
TEST_F(OfflinePageTest, AUuidThatCannotNameAPageIsRefusedFirst) {
  for (const std::string uuid : {"", "../auth", "a/b", "a\\b", "..", "0F8FAD5B-D9CB-469F-A165-70867728950E",
                                 "0f8fad5b-d9cb-469f-a165-70867728950e.mhtml"}) {
    SCOPED_TRACE(uuid);
    EXPECT_EQ(call("read_offline_page", {{"pageUuid", uuid}}).error(), "path: invalid saved page uuid");
  }
  // Once signed in, the sign-in check can no longer be what keeps the call from the server.
  sign_in(state());
  EXPECT_EQ(call("read_offline_page", {{"pageUuid", "../../auth"}}).error(), "path: invalid saved page uuid");
  EXPECT_EQ(requests(), 0u);
}

TEST_F(OfflinePageTest, SignedOutIsRefusedEvenWithACopyOnTheDevice) {
  shared::write_file(copy(), kPage);
  EXPECT_EQ(read().error(), commands::kNotAuthenticated);
  EXPECT_EQ(requests(), 0u);
}

TEST_F(OfflinePageTest, ACopyOnTheDeviceIsReadWithoutARequest) {
  sign_in(state());
  shared::write_file(copy(), kPage);
  // Not an archive at all, so an answer taken from the server would fail is_page as well as the
  // request count.
  served = "never asked for";
  EXPECT_TRUE(is_page(read()));
  EXPECT_EQ(requests(), 0u);
}

TEST_F(OfflinePageTest, WithoutACopyTheArchiveIsFetchedAndKept) {
  sign_in(state());
  EXPECT_TRUE(is_page(read()));
  EXPECT_EQ(shared::read_file(copy()), kPage);
  // No temporary file is left beside the copy.
  EXPECT_EQ(shared::names_in(pages_dir()), std::set<std::string>{std::string(kUuid) + ".mhtml"});

  EXPECT_TRUE(is_page(read()));  // the second call reads the copy
  const auto asked = server.seen_at(kContentPath);
  // Two reads, one request. The ASSERT also guards the asked[0] below.
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].authorization, "Bearer " + shared::token_for(kUser));
}

TEST_F(OfflinePageTest, ACopyThatCannotBeReadIsFetchedFromTheServer) {
  sign_in(state());
  // A folder in the copy's place opens but fails to read, as a disk error would.
  fs::create_directories(copy());
  EXPECT_TRUE(is_page(read()));
  EXPECT_EQ(server.seen_at(kContentPath).size(), 1u);
}

TEST_F(OfflinePageTest, ADamagedCopyAnswersTheReadersErrorAndIsFetchedAnewNextTime) {
  sign_in(state());
  shared::write_file(copy(), kNoHtml);
  // The reader's error is answered as it is, with no fetch in the same call; removing the copy is
  // what lets the next read fetch.
  EXPECT_EQ(read().error(), kNoHtmlText);
  EXPECT_EQ(requests(), 0u);
  EXPECT_FALSE(fs::exists(copy()));

  EXPECT_TRUE(is_page(read()));
  EXPECT_EQ(server.seen_at(kContentPath).size(), 1u);
  EXPECT_EQ(shared::read_file(copy()), kPage);
}

// Unlike a damaged copy found on the device, an archive just fetched is kept although the call
// answers the reader's error.
TEST_F(OfflinePageTest, AFetchedArchiveThatDoesNotConvertStaysStored) {
  sign_in(state());
  served = kNoHtml;
  EXPECT_EQ(read().error(), kNoHtmlText);
  EXPECT_EQ(shared::read_file(copy()), kNoHtml);
}

TEST_F(OfflinePageTest, AWriteThatFailsLeavesNoPartOfACopy) {
  sign_in(state());
  {
    // The disk fills in the middle of the write: the page is still read,
    // and no cut-off copy remains to be answered from later.
    shared::FileSizeLimit limit(kPage.size() / 2);
    EXPECT_TRUE(is_page(read()));
  }
  EXPECT_TRUE(shared::names_in(pages_dir()).empty());
  // The limit ended with the block above and no copy was left, so this read fetches again and
  // brings the count to two.
  EXPECT_TRUE(is_page(read()));
  EXPECT_EQ(server.seen_at(kContentPath).size(), 2u);
}

TEST_F(OfflinePageTest, AFolderRemovedWhileThePageIsFetchedIsNotMadeAgain) {
  sign_in(state());
  // The account is deleted while the archive is on its way.
  server.script([this](const httplib::Request&) -> shared::Reply {
    // Removing the folder inside the handler places the deletion after the command chose to fetch
    // and before it has bytes to store.
    fs::remove_all(pages_dir());
    return {200, kPage};
  });
  EXPECT_TRUE(is_page(read()));
  EXPECT_FALSE(fs::exists(pages_dir()));
}

TEST_F(OfflinePageTest, APageGoneFromTheServerIsNotSavedHere) {
  sign_in(state());
  server.script([](const httplib::Request&) -> shared::Reply {
    return {404, R"({"error":"no saved copy of this page"})"};
  });
  const auto error = read().error();
  // The fixed text comes first and the cause follows in parentheses, so the test checks both ends
  // and leaves the cause open.
  EXPECT_TRUE(error.starts_with(commands::kNotSavedOnDevice)) << error;
  EXPECT_TRUE(error.ends_with(")")) << error;
  EXPECT_FALSE(fs::exists(copy()));
}

// Uses SurfaceTest's default constructor, so no scripted server stands behind the client and
// requests fail to connect.
class OfflineWithoutServerTest : public SurfaceTest {};

// libcurl names how long the failed connection took ("after 1 ms"), which
// differs between two attempts.
std::string without_elapsed_time(const std::string& message) {
  static const std::regex elapsed(R"(after [0-9]+ ms)");
  return std::regex_replace(message, elapsed, "after some ms");
}

TEST_F(OfflineWithoutServerTest, OfflineTheAnswerSaysTheArticleIsNotSavedAndWhy) {
  sign_in(state());
  // The same request is made directly first, so the expected text carries whatever network error
  // this machine gives. The ASSERT is needed before error() is read.
  const auto network = calyra_app_shared::api::get_bytes(state().api, kUuid, std::string(kUser));
  ASSERT_FALSE(network);
  const std::string expected =
      "This article isn't saved on this device yet \u2014 connect to the internet once and it will be kept "
      "for offline reading. (" +
      network.error().display() + ")";
  EXPECT_EQ(without_elapsed_time(call("read_offline_page", {{"pageUuid", kUuid}}).error()),
            without_elapsed_time(expected));
}

}  // namespace
}  // namespace app_lib::surface::testing
