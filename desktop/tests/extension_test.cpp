/*
 * Checks how the app finds its bundled extension below the resource folder, installs it as an
 * unpacked copy in the data folder, and refreshes that copy at start-up. The tests build small
 * bundle folders, run the command functions, and then look at the files on disk. An extra file
 * planted in the copy serves as the marker: it is gone after a replacement and still there when
 * the copy was left alone. Start-up refreshes are also judged by the log, which holds one message
 * for a refresh or a failure and none when nothing was done.
 */
#include "app_lib/commands/extension.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app_lib/commands/store.h"
#include "support/captured_log.h"
#include "support/saved_pages.h"
#include "support/store_fixture.h"

namespace app_lib::commands {
namespace {

namespace fs = std::filesystem;
using calyra_app_shared::testing::CapturedLog;
using calyra_app_shared::testing::read_file;
using calyra_app_shared::testing::write_file;

class ExtensionTest : public testing::AppTest {
 protected:
  ExtensionTest() {
    resources_ = home().root() / "resources";
    fs::create_directories(resources_);
    app().set_folders(std::nullopt, std::nullopt, resources_);
  }

  // An extension folder at `relative` below the resources.
  fs::path bundle(const fs::path& relative, const std::string& manifest = R"({"version":"1.2.0"})") {
    auto folder = resources_ / relative;
    write_file(folder / "manifest.json", manifest);
    // The search needs more than this script: once a folder loses its manifest.json it no longer
    // matches, so a bundle gets both files.
    write_file(folder / "background.js", "// background");
    return folder;
  }

  // Only computes the path. Tests that need an existing copy create it by writing a file below it.
  fs::path copy_dir() const { return home().data_dir(std::string(store_name())) / "extension" / "chrome"; }

  // Keeps the records of one target only, so messages logged elsewhere can't upset the exact
  // comparisons.
  std::vector<std::string> log_messages(const CapturedLog& log) const {
    std::vector<std::string> out;
    for (const auto& r : log.records()) {
      if (r.target == "app_lib::commands") out.push_back(r.message);
    }
    return out;
  }

  fs::path resources_;
};

TEST_F(ExtensionTest, FoundFiveLevelsDownButNotSix) {
  auto five = bundle("a/b/c/d/e");
  EXPECT_EQ(find_extension_source(app()), five);
  // The bundle at depth five would otherwise still be found and hide that the one at depth six is
  // out of reach.
  fs::remove_all(resources_ / "a");

  bundle("a/b/c/d/e/f");
  EXPECT_EQ(find_extension_source(app()), std::nullopt);
  auto installed = install_unpacked_extension(app());
  ASSERT_FALSE(installed);
  EXPECT_EQ(installed.error(), "bundled extension folder not found in app resources");
}

TEST_F(ExtensionTest, TheSearchTestsEachFolderBeforeItsSubfolders) {
  // The resource folder itself comes first.
  bundle("inner");
  // The path returned here ends in "/." and would not compare equal, so the check below names
  // resources_ itself.
  bundle(".");
  EXPECT_EQ(find_extension_source(app()), resources_);
  fs::remove(resources_ / "manifest.json");

  // background.js alone does not match; the search goes on below it.
  write_file(resources_ / "half" / "background.js", "//");
  auto below = bundle("half/below");
  // With "inner" still there, two siblings would lead to a match, and the listing order would
  // decide which one wins.
  fs::remove_all(resources_ / "inner");
  EXPECT_EQ(find_extension_source(app()), below);

  // Without a resource folder nothing is found.
  app().set_folders(std::nullopt, std::nullopt, std::nullopt);
  EXPECT_EQ(find_extension_source(app()), std::nullopt);
}

TEST_F(ExtensionTest, OfSiblingsTheOneListedLastIsSearchedFirst) {
  bundle("one");
  bundle("two");
  bundle("three");
  fs::path last;
  // Directory order is unspecified, so the test reads it from the file system instead of assuming
  // one. After the loop, `last` holds the final entry.
  for (const auto& entry : fs::directory_iterator(resources_)) last = entry.path();
  EXPECT_EQ(find_extension_source(app()), last);
}

TEST_F(ExtensionTest, InstallAlwaysReplacesTheCopy) {
  bundle("chrome-extension");
  auto installed = install_unpacked_extension(app());
  ASSERT_TRUE(installed) << installed.error();
  EXPECT_EQ(*installed, copy_dir());
  EXPECT_EQ(read_file(copy_dir() / "background.js"), "// background");

  // A copy merged over the old folder would keep this file; only removing the folder first makes
  // it disappear.
  write_file(copy_dir() / "user-added.txt", "mine");
  ASSERT_TRUE(install_unpacked_extension(app()));  // same version: replaced all the same
  EXPECT_FALSE(fs::exists(copy_dir() / "user-added.txt"));
  EXPECT_TRUE(fs::exists(copy_dir() / "manifest.json"));
}

TEST_F(ExtensionTest, StartUpRefreshFollowsTheVersionRules) {
  struct Case {
    const char* name;
    std::optional<std::string> copy_manifest;  // none: the copy has no manifest.json
    std::string bundled_manifest;
    bool refreshed;
  };
  const Case cases[] = {
      {"same version: untouched", R"({"version":"1.2.0"})", R"({"version":"1.2.0"})", false},
      {"other version: refreshed", R"({"version":"1.1.0"})", R"({"version":"1.2.0"})", true},
      {"copy without manifest: refreshed", std::nullopt, R"({"version":"1.2.0"})", true},
      {"copy manifest without version: refreshed", R"({"name":"x"})", R"({"version":"1.2.0"})", true},
      {"bundle without version: untouched", R"({"version":"1.1.0"})", R"({"name":"x"})", false},
      {"bundle version not a text: untouched", R"({"version":"1.1.0"})", R"({"version":2})", false},
  };
  for (const auto& c : cases) {
    fs::remove_all(resources_);
    fs::remove_all(copy_dir());
    bundle("ext", c.bundled_manifest);
    // Writing the marker also creates the copy folder, so the case without a manifest still counts
    // as installed.
    write_file(copy_dir() / "user-added.txt", "mine");
    if (c.copy_manifest) write_file(copy_dir() / "manifest.json", *c.copy_manifest);

    // A new log for each case keeps an earlier refresh message out of this comparison.
    CapturedLog log;
    refresh_unpacked_extension(app());
    EXPECT_EQ(fs::exists(copy_dir() / "user-added.txt"), !c.refreshed) << c.name;
    if (c.refreshed) {
      EXPECT_EQ(log_messages(log), std::vector<std::string>{"refreshed unpacked Chrome extension to 1.2.0"}) << c.name;
      EXPECT_EQ(extension_manifest_version(copy_dir()), "1.2.0") << c.name;
    } else {
      EXPECT_TRUE(log_messages(log).empty()) << c.name;
    }
  }
}

TEST_F(ExtensionTest, StartUpMakesNoCopyForAUserWhoNeverInstalled) {
  bundle("ext");
  CapturedLog log;
  refresh_unpacked_extension(app());
  EXPECT_FALSE(fs::exists(copy_dir()));
  EXPECT_TRUE(fs::is_directory(copy_dir().parent_path()));  // "extension" is made all the same
  EXPECT_TRUE(log_messages(log).empty());
}

TEST_F(ExtensionTest, AFailedRefreshIsAWarning) {
  bundle("ext", R"({"version":"2.0.0"})");
  // The versions differ, 1.0.0 against 2.0.0, so the refresh does get as far as copying.
  write_file(copy_dir() / "manifest.json", R"({"version":"1.0.0"})");
  write_file(copy_dir() / "user-added.txt", "mine");
  // The bundle holds a link to nothing: the copy fails part way.
  fs::create_symlink(resources_ / "ext" / "missing", resources_ / "ext" / "dangling.js");

  CapturedLog log;
  refresh_unpacked_extension(app());
  auto messages = log_messages(log);
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_TRUE(messages[0].starts_with("failed to refresh unpacked Chrome extension: ")) << messages[0];
  EXPECT_FALSE(fs::exists(copy_dir() / "user-added.txt"));  // the old copy went first
}

TEST_F(ExtensionTest, ReplacingRefusesAFileWhereTheCopyBelongs) {
  auto source = bundle("ext");
  // A plain file takes the place of the target folder. The call must fail and leave its content
  // alone.
  write_file(copy_dir(), "a file, not a folder");
  auto replaced = copy_dir_replacing(source, copy_dir());
  ASSERT_FALSE(replaced);
  EXPECT_EQ(read_file(copy_dir()), "a file, not a folder");
}

}  // namespace
}  // namespace app_lib::commands
