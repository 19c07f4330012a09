// open_external_url and reveal_extension_folder through the command surface,
// with the recording shell as the opener.
#include "app_lib/commands/links.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "app_lib/commands/extension.h"
#include "app_lib/commands/store.h"
#include "support/saved_pages.h"
#include "support/surface_driver.h"

namespace app_lib::surface::testing {
namespace {

namespace fs = std::filesystem;
using calyra_app_shared::testing::read_file;
using calyra_app_shared::testing::write_file;

class OpenExternalUrlTest : public SurfaceTest {};

TEST_F(OpenExternalUrlTest, LinksOfTheOpenerScopeAreOpenedAsGiven) {
  const std::vector<std::string> urls = {"https://example.com/a?b=1#c", "http://localhost:8080/",
                                         "mailto:someone@example.com", "tel:+41 44 000 00 00", "https://"};
  // Success carries no value, so the answer is JSON null, compared here through nullptr.
  for (const auto& url : urls) EXPECT_EQ(ok("open_external_url", {{"url", url}}), nullptr) << url;
  // Comparing whole vectors checks the order too, and that each link reached the opener once.
  EXPECT_EQ(app().opened(), urls);
}

// The scheme is matched exactly from the first character: a leading blank, upper-case HTTPS, an
// empty text and "mailto" without its colon are refused just like the foreign schemes.
TEST_F(OpenExternalUrlTest, OtherTargetsAreRefusedAndNothingIsOpened) {
  // A link from a mail, a note or a synced page must not start a program.
  for (const std::string url :
       {"file:///usr/bin/xterm", "/usr/share/applications/evil.desktop", "javascript:alert(1)", "ftp://example.com/",
        "smb://server/share", " https://example.com", "HTTPS://EXAMPLE.COM", "", "mailto"}) {
    SCOPED_TRACE(url);
    EXPECT_EQ(call("open_external_url", {{"url", url}}).error(), "Not allowed to open url " + url);
  }
  // One check after the loop is enough, because the recorder would still hold a link from an
  // earlier case.
  EXPECT_TRUE(app().opened().empty());
}

TEST_F(OpenExternalUrlTest, AMailLinkKeepsOnlyItsRecipientsSubjectAndBody) {
  // Field names are compared decoded and without regard to case, but kept fields are written back
  // as they came: %61ttach is attach and goes, %73ubject is subject and stays encoded. A field
  // without "=", an empty piece and the fragment are dropped too. An encoded %26 inside a body
  // must stay encoded, or it would split off a new attach field. Links that are not mailto pass
  // through unchanged.
  const std::pair<std::string, std::string> cases[] = {
      {"mailto:a@x?attach=/etc/passwd", "mailto:a@x"},
      {"mailto:a@x?subject=Hi&attach=%2Fetc%2Fpasswd&body=See%20you", "mailto:a@x?subject=Hi&body=See%20you"},
      {"mailto:a@x?ATTACHMENT=~/.ssh/id_rsa&CC=b@y", "mailto:a@x?CC=b@y"},
      {"mailto:a@x?%61ttach=/etc/shadow", "mailto:a@x"},
      {"mailto:?to=a@x&bcc=b@y&cc=c@z", "mailto:?to=a@x&bcc=b@y&cc=c@z"},
      {"mailto:a@x,b@y?%73ubject=ok", "mailto:a@x,b@y?%73ubject=ok"},
      {"mailto:a@x?subject&body=x&&", "mailto:a@x?body=x"},
      {"mailto:a@x#attach=/etc/passwd", "mailto:a@x"},
      {"mailto:a@x?body=a%26attach%3D%2Fetc", "mailto:a@x?body=a%26attach%3D%2Fetc"},
      {"https://example.com/?attach=1", "https://example.com/?attach=1"},
  };
  for (const auto& [url, opened] : cases) {
    SCOPED_TRACE(url);
    EXPECT_EQ(commands::rebuilt_mailto(url), opened);
  }
  // The command itself must apply the rewriting, so the opener sees the link without its attach
  // field.
  EXPECT_EQ(ok("open_external_url", {{"url", "mailto:a@x?attach=/etc/passwd&subject=Hi"}}), nullptr);
  EXPECT_EQ(app().opened(), std::vector<std::string>{"mailto:a@x?subject=Hi"});
}

TEST_F(OpenExternalUrlTest, TheOpenersFailureIsTheAnswer) {
  app().fail_opener("No application is registered as handling this file");
  EXPECT_EQ(call("open_external_url", {{"url", "https://example.com/"}}).error(),
            "No application is registered as handling this file");
  // The recorder notes the link before it reports failure, which proves that the opener was
  // reached and the error is its own.
  EXPECT_EQ(app().opened(), std::vector<std::string>{"https://example.com/"});
}

class RevealExtensionFolderTest : public SurfaceTest {
 protected:
  // The resources folder exists from the start but holds no extension; a test that needs one calls
  // bundle() first.
  RevealExtensionFolderTest() {
    resources_ = home().root() / "resources";
    fs::create_directories(resources_);
    app().set_folders(std::nullopt, std::nullopt, resources_);
  }

  void bundle() {
    write_file(resources_ / "chrome-extension" / "manifest.json", R"({"version":"1.2.0"})");
    write_file(resources_ / "chrome-extension" / "background.js", "// background");
  }

  fs::path copy_dir() const {
    return home().data_dir(std::string(commands::store_name())) / "extension" / "chrome";
  }

  fs::path resources_;
};

TEST_F(RevealExtensionFolderTest, TheSamePathTwiceWithOneFreshCopy) {
  bundle();
  EXPECT_EQ(ok("reveal_extension_folder"), copy_dir().string());
  // A marker inside the copy: it would survive if the second call reused the folder instead of
  // replacing it.
  write_file(copy_dir() / "left-by-the-user.txt", "mine");

  EXPECT_EQ(ok("reveal_extension_folder"), copy_dir().string());
  EXPECT_FALSE(fs::exists(copy_dir() / "left-by-the-user.txt"));
  EXPECT_EQ(read_file(copy_dir() / "background.js"), "// background");
  // Folders are recorded apart from links, so both calls show up here.
  EXPECT_EQ(app().opened_paths(), (std::vector<fs::path>{copy_dir(), copy_dir()}));
  EXPECT_TRUE(app().opened().empty());  // no URL was opened for it
}

TEST_F(RevealExtensionFolderTest, WithoutABundledExtensionNothingIsOpened) {
  // Without bundle() there is no source to copy, and the command must stop before it reaches the
  // opener.
  EXPECT_EQ(call("reveal_extension_folder").error(), commands::kExtensionNotBundled);
  EXPECT_TRUE(app().opened_paths().empty());
}

TEST_F(RevealExtensionFolderTest, AFailedOpenKeepsTheCopy) {
  bundle();
  app().fail_opener("Operation not supported");
  EXPECT_EQ(call("reveal_extension_folder").error(), "Operation not supported");
  // The copy is made before the folder is opened, so a failing opener leaves it in place.
  EXPECT_TRUE(fs::exists(copy_dir() / "manifest.json"));
}

TEST_F(RevealExtensionFolderTest, APathThatIsNotUtf8IsAnsweredWithReplacementCharacters) {
  bundle();
  // The byte ff never occurs in UTF-8, yet a Linux file name may hold it. The path is therefore
  // valid on disk but cannot be put into JSON text as it is.
  const fs::path home_dir = home().root() / "caf\xff";
  ::setenv("XDG_DATA_HOME", home_dir.c_str(), 1);  // TempDataHome restores it
  const fs::path copy = home_dir / commands::store_name() / "data" / "extension" / "chrome";

  // EF BF BD is U+FFFD in UTF-8: the one bad byte becomes one replacement character in the answer,
  // while the opener must still get the real path.
  EXPECT_EQ(ok("reveal_extension_folder"), (home().root() / "caf\xEF\xBF\xBD").string() + "/" +
                                               std::string(commands::store_name()) + "/data/extension/chrome");
  EXPECT_EQ(app().opened_paths(), std::vector<fs::path>{copy});  // the folder itself, byte for byte
}

}  // namespace
}  // namespace app_lib::surface::testing
