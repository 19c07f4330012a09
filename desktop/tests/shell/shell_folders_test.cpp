// The web view's folders: made, or narrowed, to the owner alone whatever
// the umask, since the page's local storage and caches are the user's.
#include "app_lib/shell/shell_folders.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace app_lib::shell {
namespace {

namespace fs = std::filesystem;

// Uses lstat, so a symbolic link put in place of a folder would show its own mode rather than its
// target's. The mask 07777 keeps the setuid, setgid and sticky bits, so a stray one also fails the
// comparison with 0700. A path that cannot be read gives a value with all bits set, which no
// masked mode can equal.
mode_t bits_of(const fs::path& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : static_cast<mode_t>(-1);
}

class WebDataDirs : public ::testing::Test {
 protected:
  WebDataDirs() {
    // mkdtemp writes the chosen name over the X's in place, so it needs a string of our own that
    // it may change.
    std::string pattern = (fs::temp_directory_path() / "qiro-web-XXXXXX").string();
    root_ = ::mkdtemp(pattern.data());
  }
  ~WebDataDirs() override { fs::remove_all(root_); }
  fs::path root_;
};

TEST_F(WebDataDirs, AreTheOwnersAloneWhateverTheUmask) {
  for (const mode_t mask : {000, 022}) {
    SCOPED_TRACE(mask);
    // Each mask gets its own tree, so the second pass creates folders instead of finding the first
    // pass's. The number is printed in decimal: octal 022 gives "share18".
    const fs::path base = root_ / ("share" + std::to_string(mask)) / "dev.qiro.desktop" / "webview";
    // The umask belongs to the whole process, so it is put back as soon as the folders are made.
    const mode_t before = ::umask(mask);
    make_web_data_dirs(base);
    ::umask(before);
    for (const auto& dir : {base, base / "data", base / "data" / "localstorage", base / "cache"})
      EXPECT_EQ(bits_of(dir), 0700u) << dir;
  }
}

TEST_F(WebDataDirs, WiderFoldersOfAnEarlierRunAreNarrowed) {
  const fs::path base = root_ / "webview";
  fs::create_directories(base / "data" / "localstorage");
  fs::create_directories(base / "cache");
  for (const auto& dir : {base, base / "data", base / "data" / "localstorage", base / "cache"})
    fs::permissions(dir, fs::perms(0755));
  make_web_data_dirs(base);
  for (const auto& dir : {base, base / "data", base / "data" / "localstorage", base / "cache"})
    EXPECT_EQ(bits_of(dir), 0700u) << dir;
}

}  // namespace
}  // namespace app_lib::shell
