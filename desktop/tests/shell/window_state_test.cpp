/*
 * Checks that a window's state survives a save and a load under its label, and that bad input or a
 * failed write does no harm. The fixture gives each of its tests a fresh temporary folder, with
 * the state file in a "config" subfolder that is not there until a test writes or saves. Most
 * fixture tests save and then load through that file, while the table of bad documents goes
 * straight to the parser and needs no disk. One test lowers the file size limit of the whole
 * process for the length of a block.
 */
#include "app_lib/shell/window_state.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <vector>

#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>

namespace app_lib::shell {
namespace {

class WindowStateFile : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (std::filesystem::temp_directory_path() / "qiro-state-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    folder = pattern;
    file = folder / "config" / std::string(kWindowStateFile);
  }
  void TearDown() override { std::filesystem::remove_all(folder); }
  // The folder is made first because ofstream does not create one. The stream is a temporary, so
  // the text is flushed and the file closed before the next statement loads it.
  void write(std::string_view text) {
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file) << text;
  }
  std::filesystem::path folder, file;
};

TEST_F(WindowStateFile, SavedStateComesBackAndOtherLabelsAreKept) {
  write(R"({"other": {"kept": true}})");
  WindowState state{.width = 1024, .height = 700, .x = 12, .y = -3, .maximized = true, .visible = true,
                    .decorated = false, .fullscreen = false};
  ASSERT_TRUE(save_window_state(file, "main", state));
  EXPECT_EQ(load_window_state(file, "main"), state);
  std::ifstream in(file);
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_NE(text.str().find("\"other\""), std::string::npos);
  // Looks for a leftover beside the state file whose name ends in this process's id, such as
  // ".tmp-4242" for process 4242. The save ran in this same process, so getpid gives the right
  // number.
  EXPECT_FALSE(std::filesystem::exists(file.string() + ".tmp-" + std::to_string(::getpid())));
}

// A disk that fills while the state is written: files may not grow past a
// few kilobytes, so the new document cannot be written whole.
class FileSizeLimit {
 public:
  // A write past RLIMIT_FSIZE raises SIGXFSZ, which ends the process by default. Ignoring the
  // signal first turns that into an ordinary write error the save can report. Only the soft limit
  // is lowered, since an unprivileged process may raise it again up to the hard limit, as the
  // destructor does.
  explicit FileSizeLimit(rlim_t bytes) {
    ::getrlimit(RLIMIT_FSIZE, &saved_);
    previous_ = ::signal(SIGXFSZ, SIG_IGN);
    rlimit limit = saved_;
    limit.rlim_cur = bytes;
    ::setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~FileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &saved_);
    ::signal(SIGXFSZ, previous_);
  }

 private:
  rlimit saved_{};
  sighandler_t previous_;
};

// The order matters: both good saves come before the limit, then the failing one under it, then
// the checks without it. The state loaded at the end must be the 900 wide one, not the 1200 wide
// one.
TEST_F(WindowStateFile, ASaveThatCannotBeWrittenLeavesTheFileAsItWasAndNothingBeside) {
  WindowState before{.width = 900, .height = 650, .x = 4, .y = 5, .maximized = false, .visible = true,
                     .decorated = true, .fullscreen = false};
  ASSERT_TRUE(save_window_state(file, "main", before));
  // Another window's entry makes the document far larger than the limit.
  WindowState big = before;
  big.width = 1000;
  // The label alone is 64 * 1024 = 65536 characters, sixteen times the 4096 bytes allowed below,
  // so a document that keeps this entry cannot fit.
  ASSERT_TRUE(save_window_state(file, "other-" + std::string(64 * 1024, 'w'), big));

  WindowState after = before;
  after.width = 1200;
  {
    // Held in a block of its own because the limit covers every file this process writes, which
    // may include the test's own output.
    FileSizeLimit full(4096);
    EXPECT_FALSE(save_window_state(file, "main", after));
  }
  EXPECT_EQ(load_window_state(file, "main"), before);
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(file.parent_path()))
    names.push_back(entry.path().filename().string());
  // The whole listing is compared, so a leftover under any name fails the test, not just one with
  // an expected suffix.
  EXPECT_EQ(names, std::vector<std::string>{std::string(kWindowStateFile)});
}

// x and y are left unset here, and must come back as absent rather than as a zero position.
TEST_F(WindowStateFile, WithoutPositionTheStateHasNone) {
  WindowState state;
  state.width = 800;
  state.height = 600;
  ASSERT_TRUE(save_window_state(file, "main", state));
  auto loaded = load_window_state(file, "main");
  ASSERT_TRUE(loaded);
  EXPECT_FALSE(loaded->x.has_value());
}

// The last line parses a good document built from the same flags and size. That shows the flags
// are acceptable, so the cases using them are refused for the fault they name. The value
// 18446744073709551615 is 2^64 - 1, which fits an unsigned 64-bit integer but no signed one. The x
// case is -2^63, which a signed 64-bit integer still holds, so a narrower range has to refuse it;
// its y is present so that a missing partner is not the cause.
TEST(WindowStateParse, BadFilesAreIgnored) {
  // Carries no braces and no trailing comma, so it has to be the last part of an entry.
  const char* flags = R"("maximized": false, "visible": true, "decorated": true, "fullscreen": false)";
  struct Case {
    const char* name;
    std::string text;
  };
  const Case cases[] = {
      {"not JSON", "{\"main\": "},
      {"not an object", "[1, 2]"},
      {"no entry for the label", R"({"other": {}})"},
      {"entry not an object", R"({"main": 3})"},
      {"size missing", std::string(R"({"main": {)") + flags + "}}"},
      {"zero width", std::string(R"({"main": {"width": 0, "height": 600, )") + flags + "}}"},
      {"width above any signed integer",
       std::string(R"({"main": {"width": 18446744073709551615, "height": 600, )") + flags + "}}"},
      {"text height", std::string(R"({"main": {"width": 800, "height": "600", )") + flags + "}}"},
      {"flag of wrong type", R"({"main": {"width": 800, "height": 600, "maximized": 1, "visible": true,
                                "decorated": true, "fullscreen": false}})"},
      {"x without y", std::string(R"({"main": {"width": 800, "height": 600, "x": 5, )") + flags + "}}"},
      {"x below any integer",
       std::string(R"({"main": {"width": 800, "height": 600, "x": -9223372036854775808, "y": 0, )") + flags + "}}"},
      {"y above any signed integer",
       std::string(R"({"main": {"width": 800, "height": 600, "x": 0, "y": 18446744073709551615, )") + flags + "}}"},
  };
  for (const auto& c : cases) EXPECT_FALSE(parse_window_state(c.text, "main")) << c.name;
  EXPECT_TRUE(parse_window_state(std::string(R"({"main": {"width": 800, "height": 600, )") + flags + "}}", "main"));
}

TEST_F(WindowStateFile, AFileNestedPastAnyStateIsStartedAfresh) {
  // Deep enough that writing it back would run out of stack.
  const std::size_t depth = 1'000'000;
  // A million opening and a million closing brackets make a file of about 2 MB. The final check
  // for under 1000 bytes therefore proves that the "other" entry was dropped, unlike in the test
  // where a sound one is kept.
  write(R"({"other": )" + std::string(depth, '[') + std::string(depth, ']') + "}");
  WindowState state;
  state.width = 800;
  state.height = 600;
  ASSERT_TRUE(save_window_state(file, "main", state));
  EXPECT_EQ(load_window_state(file, "main"), state);
  EXPECT_LT(std::filesystem::file_size(file), 1000u);
}

// The folders of this path are missing too, and that must read as no state rather than as an
// error.
TEST(WindowStateParse, MissingFileGivesNothing) {
  EXPECT_FALSE(load_window_state("/nonexistent/qiro/.window-state.json", "main"));
}

}  // namespace
}  // namespace app_lib::shell
