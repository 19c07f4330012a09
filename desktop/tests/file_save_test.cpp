// save_file through the command surface: the raw body, the name its header
// proposes, the recording shell's save dialog and the file written.
#include "app_lib/commands/file_save.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "support/file_size_limit.h"
#include "support/ordinary_user.h"
#include "support/saved_pages.h"
#include "support/surface_driver.h"

namespace app_lib::surface::testing {
namespace {

namespace fs = std::filesystem;
using calyra_app_shared::testing::mode_of;
using commands::testing::ActingAsOrdinaryUser;
using calyra_app_shared::testing::names_in;
using calyra_app_shared::testing::read_file;
using calyra_app_shared::testing::write_file;
using commands::DialogFilter;
using commands::SaveDialog;
using Headers = std::vector<std::pair<std::string, std::string>>;

std::vector<std::uint8_t> bytes_of(std::string_view text) { return {text.begin(), text.end()}; }

// Tells a file written in place, which keeps its inode, from one replaced by renaming a new file
// over it.
ino_t inode_of(const fs::path& file) {
  struct stat st {};
  EXPECT_EQ(::stat(file.c_str(), &st), 0) << file;
  return st.st_ino;
}

// Gives each test an empty folder of its own, so listing its names shows exactly what a save left
// behind, stray temporary files included.
class SaveFileTest : public SurfaceTest {
 protected:
  SaveFileTest() : dir_(home().root() / "saved") { fs::create_directories(dir_); }

  // Saves `body` to the location the user chooses (cancels with none).
  Answer save(std::string_view body, std::optional<commands::FileChoice> choice, Headers headers = {}) {
    // The answer has to be scripted before the call, because the dialog is opened while the
    // command runs.
    app().script_save(std::move(choice));
    return call_raw("save_file", bytes_of(body), std::move(headers));
  }

  const fs::path dir_;
};

TEST_F(SaveFileTest, TheHeaderProposesTheNameAndTheFilter) {
  struct Case {
    Headers headers;
    SaveDialog dialog;
  };
  const auto with_filter = [](std::string name, std::string label, std::string extension) {
    return SaveDialog{std::move(name), {DialogFilter{std::move(label), {std::move(extension)}}}};
  };
  // The name is percent-decoded first, and the part after its last dot then gives the filter: an
  // upper-case label and a lower-case extension. In "%41%2G%4" only "%41" is a complete escape, so
  // the result is "A%2G%4". Bytes that are not UTF-8 after decoding become U+FFFD, while raw bytes
  // outside the accepted range discard the whole header and leave "export". "markdown" with eight
  // letters still gets a filter, "markdown1" with nine characters gets none.
  const Case cases[] = {
      {{}, {"export", {}}},
      {{{"x-filename", "report%20Q1.PDF"}}, with_filter("report Q1.PDF", "PDF", "pdf")},
      {{{"x-filename", "archive.tar.gz"}}, with_filter("archive.tar.gz", "GZ", "gz")},
      {{{"x-filename", "notes."}}, {"notes.", {}}},
      {{{"x-filename", ".env"}}, {"env", {}}},  // no hidden file: the name loses its dot
      {{{"x-filename", "a.c++"}}, {"a.c++", {}}},
      {{{"x-filename", "file.markdown"}}, with_filter("file.markdown", "MARKDOWN", "markdown")},
      {{{"x-filename", "file.markdown1"}}, {"file.markdown1", {}}},
      {{{"x-filename", "%E2%82%AC.txt"}}, with_filter("\u20ac.txt", "TXT", "txt")},
      {{{"x-filename", "%FF.txt"}}, with_filter("\ufffd.txt", "TXT", "txt")},
      {{{"x-filename", "100%"}}, {"100%", {}}},
      {{{"x-filename", "%41%2G%4"}}, {"A%2G%4", {}}},
      {{{"x-filename", "tab\there.csv"}}, with_filter("tab\there.csv", "CSV", "csv")},
      {{{"x-filename", "no-extension"}}, {"no-extension", {}}},
      {{{"x-filename", "caf\xc3\xa9.txt"}}, {"export", {}}},  // a byte above 0x7E
      {{{"x-filename", "line\nbreak.txt"}}, {"export", {}}},
      {{{"x-filename", ""}}, {"export", {}}},
      {{{"X-FileName", "Mixed.Case.ZIP"}}, with_filter("Mixed.Case.ZIP", "ZIP", "zip")},
      {{{"x-filename", "first.txt"}, {"x-filename", "second.pdf"}}, with_filter("first.txt", "TXT", "txt")},
      {{{"x-filename", "caf\xc3\xa9.txt"}, {"x-filename", "second.pdf"}}, {"export", {}}},  // the first one counts
  };
  for (const auto& c : cases) {
    const std::string trace = c.headers.empty() ? "no header" : c.headers.front().second;
    SCOPED_TRACE(trace);
    // No choice means the user cancels, yet the recording shell still keeps the dialog it was
    // asked to show, and that is what gets compared.
    EXPECT_EQ(save("bytes", std::nullopt, c.headers).value, false);
    ASSERT_FALSE(app().save_dialogs().empty());
    EXPECT_EQ(app().save_dialogs().back(), c.dialog);
  }
  EXPECT_TRUE(names_in(dir_).empty());
}

TEST_F(SaveFileTest, TheProposedNameNeverNamesAPath) {
  // Separators and NUL turn into spaces, whether written plainly or as escapes, and leading dots,
  // tildes and spaces fall away. So "~%2F.ssh%2Fauthorized_keys" becomes "~ .ssh authorized_keys"
  // and then "ssh authorized_keys". Dots inside a name stay, as in "a..b.txt". When nothing is
  // left, the name is "export".
  const std::pair<std::string, std::string> cases[] = {
      {"../../a.txt", "a.txt"},
      {"..%2F..%2Fa.txt", "a.txt"},
      {"~/.bashrc", "bashrc"},
      {"~%2F.ssh%2Fauthorized_keys", "ssh authorized_keys"},
      {"a/b\\c", "a b c"},
      {"%2Fetc%2Fpasswd", "etc passwd"},
      {"evil%00.txt", "evil .txt"},
      {"dir/", "dir"},
      {"..", "export"},
      {"~", "export"},
      {"/", "export"},
      {"%00", "export"},
      {"a..b.txt", "a..b.txt"},
  };
  for (const auto& [header, name] : cases) {
    SCOPED_TRACE(header);
    EXPECT_EQ(save("bytes", std::nullopt, {{"x-filename", header}}).value, false);
    ASSERT_FALSE(app().save_dialogs().empty());
    EXPECT_EQ(app().save_dialogs().back().default_name, name);
  }
}

TEST_F(SaveFileTest, AJsonPayloadIsRefusedBeforeAnyDialog) {
  // A JSON object and a plain text payload must get the same answer, even though the first one
  // carries a "bytes" field.
  for (const auto& answer : {call("save_file", {{"bytes", {1, 2}}}), call_text("save_file", "not json")}) {
    EXPECT_EQ(answer.error(), "save_file expects the file bytes as the raw request body");
  }
  EXPECT_TRUE(app().save_dialogs().empty());
}

TEST_F(SaveFileTest, CancellingAnswersFalseAndWritesNothing) {
  EXPECT_EQ(save("bytes", std::nullopt, {{"x-filename", "a.txt"}}).value, false);
  EXPECT_TRUE(names_in(dir_).empty());
}

TEST_F(SaveFileTest, AnEmptyBodyGivesAnEmptyFile) {
  EXPECT_EQ(save("", dir_ / "empty.txt").value, true);
  EXPECT_EQ(read_file(dir_ / "empty.txt"), "");
}

TEST_F(SaveFileTest, AnExistingFileIsReplacedAndKeepsItsMode) {
  const fs::path file = dir_ / "notes.txt";
  write_file(file, "an older and much longer content");
  // An uncommon mode, so that a newly created file with default permissions could not match it by
  // chance.
  ASSERT_EQ(::chmod(file.c_str(), 0751), 0);
  EXPECT_EQ(save("new", file).value, true);
  EXPECT_EQ(read_file(file), "new");
  EXPECT_EQ(mode_of(file), 0751u);
  EXPECT_EQ(names_in(dir_), std::set<std::string>{"notes.txt"});  // no temporary file left
}

TEST_F(SaveFileTest, AFailedWriteLeavesTheReplacedFileAsItWas) {
  const fs::path file = dir_ / "keep.txt";
  write_file(file, "precious");
  {
    // The body of 65,536 bytes goes past the limit of 1,024, so the write fails after the save has
    // begun. The block ends the limit before the checks.
    calyra_app_shared::testing::FileSizeLimit disk_full(1024);
    EXPECT_EQ(save(std::string(64 * 1024, 'x'), file).error(), "File too large");
  }
  EXPECT_EQ(read_file(file), "precious");
  EXPECT_EQ(names_in(dir_), std::set<std::string>{"keep.txt"});
}

TEST_F(SaveFileTest, AWriteProtectedFileIsNotReplaced) {
  // The folder is the saving user's, so the file's own mode is all that
  // keeps a new file from being renamed over it. The superuser writes past
  // every mode, so where the tests run as root the save is made as `nobody`.
  const fs::path file = dir_ / "locked.txt";
  write_file(file, "precious");
  ASSERT_EQ(::chmod(file.c_str(), 0444), 0);
  ActingAsOrdinaryUser acting;
  if (acting.is_superuser()) {
    // Without owning the folder, the ordinary user could not add a file there, and the refusal
    // would come from the folder instead of the file's mode. It has to happen before enter(),
    // while the process still has the right to change owners.
    ASSERT_EQ(::chown(dir_.c_str(), acting.uid(), acting.gid()), 0);
  }
  const std::string why_not = acting.enter();
  if (!why_not.empty()) GTEST_SKIP() << why_not;
  // AT_EACCESS tests the effective user, the one the save runs as; a plain access check would use
  // the real user.
  ASSERT_EQ(::faccessat(AT_FDCWD, dir_.c_str(), W_OK | X_OK, AT_EACCESS), 0) << "the saving user may add to " << dir_;
  const Answer answer = save("new", file);
  // The original rights come back before the checks, so that they and the clean-up don't run as
  // the ordinary user.
  acting.leave();
  EXPECT_EQ(answer.error(), "Permission denied");
  EXPECT_EQ(read_file(file), "precious");
  EXPECT_EQ(names_in(dir_), std::set<std::string>{"locked.txt"});
}

TEST_F(SaveFileTest, WhereNoTemporaryFileFitsTheFileIsWrittenInPlace) {
  // One more suffix would make the name longer than a folder entry may be.
  const fs::path file = dir_ / std::string(250, 'n');
  write_file(file, "old content");
  const ino_t before = inode_of(file);
  EXPECT_EQ(save("new", file).value, true);
  EXPECT_EQ(read_file(file), "new");
  // The same inode shows that the old file was overwritten, not swapped for a new one.
  EXPECT_EQ(inode_of(file), before);
}

TEST_F(SaveFileTest, ALinkIsFollowedAndStaysALink) {
  write_file(dir_ / "real.txt", "old");
  // A relative target is resolved from the link's own folder, not from the working directory.
  // Renaming a new file over the link itself would turn it into a regular file and leave real.txt
  // old.
  fs::create_symlink("real.txt", dir_ / "link.txt");
  EXPECT_EQ(save("new", dir_ / "link.txt").value, true);
  EXPECT_TRUE(fs::is_symlink(dir_ / "link.txt"));
  EXPECT_EQ(read_file(dir_ / "real.txt"), "new");
}

TEST_F(SaveFileTest, ALinkToAMissingFileCreatesThatFile) {
  // Only the final file may be missing; the folder it belongs in has to exist.
  fs::create_directories(dir_ / "sub");
  fs::create_symlink("sub/later.txt", dir_ / "link.txt");
  EXPECT_EQ(save("new", dir_ / "link.txt").value, true);
  EXPECT_TRUE(fs::is_symlink(dir_ / "link.txt"));
  EXPECT_EQ(read_file(dir_ / "sub" / "later.txt"), "new");
}

TEST_F(SaveFileTest, AChosenUrlCountsOnlyAsALocalFile) {
  const std::string folder = dir_.string();
  EXPECT_EQ(save("one", std::string("file://") + folder + "/with%20space.txt").value, true);
  EXPECT_EQ(read_file(dir_ / "with space.txt"), "one");
  EXPECT_EQ(save("two", std::string("file://localhost") + folder + "/local.txt").value, true);
  EXPECT_EQ(read_file(dir_ / "local.txt"), "two");

  // In order: another scheme, a foreign host, an escaped NUL in the path, and text that is no URL
  // at all.
  const std::vector<std::string> refused = {"https://example.com/file.txt", "file://server/share/file.txt",
                                            "file://" + folder + "/nul%00.txt", "not a url"};
  for (const auto& url : refused) {
    SCOPED_TRACE(url);
    EXPECT_EQ(save("three", url).error(), "URL is not a valid path");
  }
  EXPECT_EQ(names_in(dir_), (std::set<std::string>{"local.txt", "with space.txt"}));
}

TEST_F(SaveFileTest, AFileThatCannotBeWrittenAnswersTheSystemsMessage) {
  // A missing parent folder is not created on the way; the system's error is passed on.
  EXPECT_EQ(save("bytes", dir_ / "missing-folder" / "a.txt").error(), "No such file or directory");
  EXPECT_EQ(save("bytes", dir_).error(), "Is a directory");
}

TEST_F(SaveFileTest, ACrashedDialogAnswersTheRuntimesText) {
  app().crash_dialogs("the portal went away");
  // Calls the command directly, since save() would also script a choice for the dialog.
  EXPECT_EQ(call_raw("save_file", bytes_of("bytes")).error(), "the portal went away");
  EXPECT_TRUE(names_in(dir_).empty());
}

}  // namespace
}  // namespace app_lib::surface::testing
