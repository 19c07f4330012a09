/*
 * Checks how the running AppImage is found through an environment reader and how its file is
 * replaced on disk. The fixture puts an image with mode 0775 in a temporary home, so each test
 * starts from a known text, mode and folder listing. The lookup tests feed made-up variables to
 * the functions, while the replacement tests compare the file and its folder afterwards.
 */
#include "app_lib/commands/appimage.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>
#include <string>

#include "support/saved_pages.h"
#include "support/temp_data_home.h"

namespace app_lib::commands {
namespace {

namespace fs = std::filesystem;
using calyra_app_shared::testing::mode_of;
using calyra_app_shared::testing::names_in;
using calyra_app_shared::testing::read_file;
using calyra_app_shared::testing::write_file;

// The reader owns its map, so it may outlive the argument. A name that isn't in the map gives
// nullopt, which keeps an unset variable apart from one set to an empty string.
EnvReader env_with(std::map<std::string, std::string> variables) {
  return [variables = std::move(variables)](const char* name) -> std::optional<std::string> {
    const auto it = variables.find(name);
    if (it == variables.end()) return std::nullopt;
    return it->second;
  };
}

class AppImageTest : public ::testing::Test {
 protected:
  AppImageTest() {
    image_ = home_.root() / "apps" / "Qiro.AppImage";
    write_file(image_, "old program");
    // Bits the usual umask would take away: the replacement keeps them.
    fs::permissions(image_, static_cast<fs::perms>(0775));
  }

  calyra_app_shared::testing::TempDataHome home_;
  fs::path image_;
};

TEST_F(AppImageTest, OnlyARegularFileNamedByAppImageCounts) {
  const auto link = home_.root() / "apps" / "qiro-link";
  fs::create_symlink(image_, link);
  struct Case {
    std::string name;
    std::map<std::string, std::string> env;
    std::optional<fs::path> image;
  };
  const Case cases[] = {
      {"unset", {}, std::nullopt},
      {"empty", {{"APPIMAGE", ""}}, std::nullopt},
      {"missing file", {{"APPIMAGE", (home_.root() / "gone.AppImage").string()}}, std::nullopt},
      {"a folder", {{"APPIMAGE", home_.root().string()}}, std::nullopt},
      {"the image", {{"APPIMAGE", image_.string()}}, fs::canonical(image_)},
      {"a link to it", {{"APPIMAGE", link.string()}}, fs::canonical(image_)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(running_appimage(env_with(c.env)), c.image);
    // Restarting follows the same choice: a rejected value such as the folder falls back to
    // /proc/self/exe, while the link gives the resolved image path.
    EXPECT_EQ(restart_program(env_with(c.env)), c.image.value_or("/proc/self/exe"));
  }
}

TEST_F(AppImageTest, ReplacingKeepsTheModeAndLeavesNoTemporaryFile) {
  ASSERT_TRUE(replace_appimage(image_, "new program").has_value());
  EXPECT_EQ(read_file(image_), "new program");
  EXPECT_EQ(mode_of(image_), 0775u);
  EXPECT_EQ(names_in(image_.parent_path()), std::set<std::string>{"Qiro.AppImage"});
}

TEST_F(AppImageTest, AnImageThatIsGoneAnswersTheSystemsText) {
  fs::remove(image_);
  // ENOENT must come back as the error, and a missing image must not be created.
  EXPECT_EQ(replace_appimage(image_, "new program").error(), "No such file or directory");
  EXPECT_TRUE(names_in(image_.parent_path()).empty());
}

}  // namespace
}  // namespace app_lib::commands
