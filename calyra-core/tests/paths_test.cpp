/*
 * Checks where the program keeps its data, who may read it and how an older data directory is
 * moved into place. Path functions resolve against XDG_DATA_HOME or HOME, so the tests replace
 * those variables for one scope and point them at a temporary folder. The move is tested through a
 * table of file operations, in which a test swaps the rename, the copy or the removal for one that
 * fails. Whatever fails, one complete tree must remain: results are compared as sorted lists of
 * paths with contents, and the staging folder must be gone at the end.
 */
#include "calyra_core/paths.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

#include "support/scoped_umask.h"
#include "support/temp_db.h"

using namespace calyra_core;
using namespace calyra_core::paths;
using calyra_core::testing::bits_of;
using calyra_core::testing::kTestedUmasks;
using calyra_core::testing::ScopedUmask;
using calyra_core::testing::TempDir;

namespace {

// Sets (or, with nullopt, unsets) an environment variable for one scope.
class ScopedEnv {
 public:
  // name is kept as a pointer and used again by the destructor, so it must outlive the object; the
  // callers pass literals.
  ScopedEnv(const char* name, std::optional<std::string> value) : name_(name) {
    // Copies the old value before changing the variable, since the text getenv points to may not
    // survive setenv. An unset variable leaves old_ empty, which is different from one set to an
    // empty string.
    if (const char* old = std::getenv(name)) old_ = old;
    if (value) {
      ::setenv(name, value->c_str(), 1);
    } else {
      ::unsetenv(name);
    }
  }
  // Restores the earlier state, including unset. Nested scopes for one name unwind correctly
  // because objects are destroyed in reverse order.
  ~ScopedEnv() {
    if (old_) {
      ::setenv(name_, old_->c_str(), 1);
    } else {
      ::unsetenv(name_);
    }
  }
  // A copy would restore the variable a second time, possibly in the middle of another scope.
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  const char* name_;
  std::optional<std::string> old_;
};

void write_file(const fs::path& p, const std::string& content) {
  fs::create_directories(p.parent_path());
  // The stream is a temporary, so it is flushed and closed at the end of this statement and the
  // content can be read back at once.
  std::ofstream(p, std::ios::binary) << content;
}

// A file that cannot be opened reads as an empty string, not as an error.
std::string read_file(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Every entry below `root` as a relative path, with file contents.
std::vector<std::string> tree_of(const fs::path& root) {
  std::vector<std::string> out;
  for (const auto& e : fs::recursive_directory_iterator(root)) {
    auto rel = fs::relative(e.path(), root).string();
    // A folder ends in a slash and a file carries its content, as in "users/" and
    // "users/u1.db=db". Empty folders therefore count in a comparison too.
    out.push_back(e.is_directory() ? rel + "/" : rel + "=" + read_file(e.path()));
  }
  // Directory iteration has no fixed order, so two equal trees compare equal only after sorting.
  std::sort(out.begin(), out.end());
  return out;
}

// A data directory of XDG_DATA_HOME in a temporary folder.
class DataHome : public ::testing::Test {
 protected:
  const fs::path& home() const { return dir_.path(); }
  fs::path data() const { return home() / "qiro" / "data"; }

 private:
  // dir_ has to be declared before xdg_, which takes its path. It is also destroyed later, so the
  // variable is restored before the folder goes.
  TempDir dir_;
  ScopedEnv xdg_{"XDG_DATA_HOME", dir_.path().string()};
};

}  // namespace

TEST(DataDirectory, FollowsXdgDataHomeOrHome) {
  {
    ScopedEnv xdg("XDG_DATA_HOME", "/x/share");
    ScopedEnv home("HOME", "/home/u");
    EXPECT_EQ(project_data_dir("qiro").value(), fs::path("/x/share/qiro/data"));
    EXPECT_EQ(project_data_dir("qiro-store").value(), fs::path("/x/share/qiro-store/data"));
  }
  // Unset, relative and empty all mean the same: the value is ignored and the path falls back to
  // .local/share under HOME.
  for (std::optional<std::string> xdg : {std::optional<std::string>(), std::optional<std::string>("relative/share"),
                                         std::optional<std::string>("")}) {
    ScopedEnv x("XDG_DATA_HOME", xdg);
    ScopedEnv home("HOME", "/home/u");
    EXPECT_EQ(project_data_dir("qiro").value(), fs::path("/home/u/.local/share/qiro/data"));
  }
}

TEST(DataDirectory, FailsWithoutAHome) {
  ScopedEnv xdg("XDG_DATA_HOME", std::nullopt);
  // HOME gets the same treatment as XDG_DATA_HOME: empty or relative is as good as unset. With
  // nothing left to fall back on, each function returns an error instead of a path relative to the
  // working directory.
  for (std::optional<std::string> home : {std::optional<std::string>(), std::optional<std::string>(""),
                                          std::optional<std::string>("relative")}) {
    ScopedEnv h("HOME", home);
    EXPECT_EQ(project_data_dir("qiro").error().display(), "path: could not resolve project data directory");
    EXPECT_EQ(database_path("qiro", "abc").error().display(), "path: could not resolve project data directory");
    EXPECT_EQ(extension_dir("qiro").error().display(), "path: could not resolve project data directory");
    EXPECT_EQ(data_file_path("qiro", "auth.json").error().display(), "path: could not resolve project data directory");
    EXPECT_EQ(migrate_legacy_data_dir("qiro").error().display(), "path: could not resolve legacy data directory");
  }
}

TEST_F(DataHome, DatabasePathCreatesTheUsersFolderOnly) {
  EXPECT_EQ(database_path("qiro", "abc").value(), data() / "users" / "abc.db");
  EXPECT_TRUE(fs::is_directory(data() / "users"));
  // The folder is made but the database file is not, so a caller can still tell a first start by
  // the missing file. The same holds for auth.json below.
  EXPECT_FALSE(fs::exists(data() / "users" / "abc.db"));
  EXPECT_EQ(extension_dir("qiro").value(), data() / "extension");
  EXPECT_TRUE(fs::is_directory(data() / "extension"));
  EXPECT_EQ(data_file_path("qiro", "auth.json").value(), data() / "auth.json");
  EXPECT_FALSE(fs::exists(data() / "auth.json"));
}

TEST_F(DataHome, TheFoldersAreTheOwnersAloneWhateverTheUmask) {
  for (const mode_t mask : kTestedUmasks) {
    SCOPED_TRACE(mask);
    // The folders must be created anew under each mask; those left from the previous round would
    // already have their bits.
    fs::remove_all(home() / "qiro");
    const ScopedUmask umask(mask);
    ASSERT_TRUE(database_path("qiro", "abc"));
    ASSERT_TRUE(extension_dir("qiro"));
    ASSERT_TRUE(data_file_path("qiro", "auth.json"));
    // The mode has to be set explicitly: a folder made with the usual 0777 under umask 022 would
    // end up as 0755.
    for (const auto& dir : {data(), data() / "users", data() / "extension"}) EXPECT_EQ(bits_of(dir), 0700u) << dir;
  }
}

TEST_F(DataHome, WiderBitsLeftByAnEarlierRunAreNarrowedAtStart) {
  const ScopedUmask umask(022);
  fs::create_directories(data() / "users" / "abc" / "pages");
  for (const auto& name : {"abc.db", "abc.db-wal", "abc.db-shm", "abc.db-journal"}) write_file(data() / "users" / name, "x");
  write_file(data() / "auth.json", "{}");
  write_file(home() / "elsewhere.db", "x");
  // Changing permissions by path follows a link by default, so narrowing linked.db that way would
  // turn the 0644 of elsewhere.db into 0600.
  fs::create_symlink(home() / "elsewhere.db", data() / "users" / "linked.db");
  // Sets the wide bits explicitly, as an earlier run would have left them. The database's side
  // files keep the 0644 that umask 022 gives a new file.
  for (const auto& p : {data(), data() / "users", data() / "users" / "abc"}) fs::permissions(p, fs::perms(0755));
  for (const auto& p : {data() / "users" / "abc.db", data() / "auth.json", home() / "elsewhere.db"})
    fs::permissions(p, fs::perms(0644));

  narrow_data_dir("qiro");

  for (const auto& dir : {data(), data() / "users", data() / "users" / "abc"}) EXPECT_EQ(bits_of(dir), 0700u) << dir;
  for (const auto& name : {"abc.db", "abc.db-wal", "abc.db-shm", "abc.db-journal"})
    EXPECT_EQ(bits_of(data() / "users" / name), 0600u) << name;
  EXPECT_EQ(bits_of(data() / "auth.json"), 0600u);
  EXPECT_EQ(bits_of(home() / "elsewhere.db"), 0644u);  // a link's target is not the program's to narrow
}

TEST_F(DataHome, PageFilesAreBuiltWithoutTouchingTheDisk) {
  const auto uuid = "0f8fad5b-d9cb-469f-a165-70867728950e";
  EXPECT_EQ(user_pages_dir(data(), "user_1-A").value(), data() / "users" / "user_1-A" / "pages");
  EXPECT_EQ(saved_page_file(data(), "u1", uuid).value(), data() / "users" / "u1" / "pages" / (std::string(uuid) + ".mhtml"));
  // These functions just join names, unlike database_path and extension_dir, which create folders.
  EXPECT_FALSE(fs::exists(data()));
}

TEST_F(DataHome, UnsafeNamesAreRefusedBeforeAnyFileIsTouched) {
  // Letters, digits, underscore and hyphen pass, as in user_1-A; a dot, slash, space, non-ASCII
  // byte or empty id does not. The last entry gives its length because a plain literal would end
  // at the zero byte and become the valid id "a".
  const std::string_view ids[] = {"", "..", "../../x", "a/b", "/abs", "a b", "a.db", "caf\xc3\xa9", {"a\0b", 3}};
  for (auto id : ids) {
    EXPECT_EQ(database_path("qiro", id).error().display(), "path: invalid user id") << id;
    EXPECT_EQ(user_pages_dir(data(), id).error().display(), "path: invalid user id") << id;
    EXPECT_EQ(saved_page_file(data(), id, "0f8fad5b-d9cb-469f-a165-70867728950e").error().display(),
              "path: invalid user id")
        << id;
  }
  // Only the lowercase form with hyphens is taken. Uppercase or missing hyphens would give one
  // page several file names.
  for (auto uuid : {"", "../../x", "0F8FAD5B-D9CB-469F-A165-70867728950E", "0f8fad5bd9cb469fa16570867728950e",
                    "0f8fad5b-d9cb-469f-a165-70867728950e/..", "../f8fad5b-d9cb-469f-a165-70867728950e"}) {
    EXPECT_EQ(saved_page_file(data(), "u1", uuid).error().display(), "path: invalid saved page uuid") << uuid;
  }
  // No refusal may come after a folder was created, so the data directory must still be missing.
  EXPECT_FALSE(fs::exists(data()));
}

TEST_F(DataHome, DirHasFilesLooksAtEveryDepth) {
  const auto root = home() / "t";
  fs::create_directories(root / "a" / "b");
  fs::create_directories(root / "c");
  // Folders alone do not count as content, however deep. The legacy move depends on this when it
  // decides whether the current directory may be replaced.
  EXPECT_EQ(dir_has_files(root).value(), false);
  write_file(root / "a" / "b" / "x.db", "x");
  EXPECT_EQ(dir_has_files(root).value(), true);
  fs::remove(root / "a" / "b" / "x.db");
  fs::create_directory_symlink(root / "c", root / "a" / "link");  // a link counts even to a folder
  EXPECT_EQ(dir_has_files(root).value(), true);
  // A missing root is an error and not false, so a caller has to check for existence first.
  auto missing = dir_has_files(home() / "missing");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().kind(), CoreError::Kind::Path);
}

TEST_F(DataHome, CopyDirRecursiveCopiesFilesAndFolders) {
  const auto from = home() / "from";
  write_file(from / "auth.json", "{}");
  write_file(from / "users" / "u1.db", "db");
  write_file(from / "users" / "u1" / "pages" / "p.mhtml", "page");
  fs::create_directories(from / "empty");
  // A file already at the target is overwritten, which the tree comparison below proves.
  write_file(home() / "to" / "auth.json", "old");
  // The count covers the three files and not the folders, although the empty folder is copied as
  // well.
  EXPECT_EQ(copy_dir_recursive(from, home() / "to").value(), 3u);
  EXPECT_EQ(tree_of(home() / "to"), tree_of(from));
  EXPECT_FALSE(copy_dir_recursive(home() / "missing", home() / "to2"));
}

// The one-time move from the legacy directory, with its file operations
// replaceable to make the rename or the copy fail.
class LegacyMoveTest : public ::testing::Test {
 protected:
  LegacyMoveTest() {
    write_file(legacy_ / "auth.json", "{\"user_id\":\"u1\"}");
    write_file(legacy_ / "users" / "u1.db", "database");
    write_file(legacy_ / "users" / "u1" / "pages" / "p.mhtml", "page");
    // The reference for both outcomes: after a move the current tree must equal it, and after a
    // failure the legacy tree still must.
    legacy_tree_ = tree_of(legacy_);
  }
  // The staging folder is a sibling of the current directory, share/qiro/.data.copying next to
  // share/qiro/data, so putting the finished copy in place is a rename within one folder.
  fs::path staging() const { return current_.parent_path() / ".data.copying"; }
  // System operations, except that renaming the legacy directory fails as
  // it does across volumes.
  MoveOps cross_volume() const {
    auto ops = system_move_ops();
    // Captures the real rename and the legacy path by value. Other renames pass through, so the
    // finished copy can still be put in place.
    ops.rename = [real = ops.rename, legacy = legacy_](const fs::path& from, const fs::path& to) {
      if (from == legacy) return std::make_error_code(std::errc::cross_device_link);
      return real(from, to);
    };
    return ops;
  }
  void expect_legacy_untouched() const { EXPECT_EQ(tree_of(legacy_), legacy_tree_); }

  TempDir dir_;
  fs::path legacy_ = dir_.path() / "calyra" / "data";
  // The share folder does not exist at first, so a successful move also has to create the parents.
  fs::path current_ = dir_.path() / "share" / "qiro" / "data";
  std::vector<std::string> legacy_tree_;
};

TEST_F(LegacyMoveTest, NothingToMoveWithoutALegacyDirectory) {
  fs::remove_all(legacy_);
  EXPECT_EQ(move_data_dir(legacy_, current_, system_move_ops()).value(), LegacyMove::NothingMoved);
  // With nothing to move, not even the parent folders are created.
  EXPECT_FALSE(fs::exists(dir_.path() / "share"));
}

TEST_F(LegacyMoveTest, RenamesIntoPlaceCreatingParents) {
  EXPECT_EQ(move_data_dir(legacy_, current_, system_move_ops()).value(), LegacyMove::Renamed);
  EXPECT_EQ(tree_of(current_), legacy_tree_);
  EXPECT_FALSE(fs::exists(legacy_));
}

TEST_F(LegacyMoveTest, ReplacesACurrentDirectoryOfEmptyFolders) {
  // Folders without files do not protect the current directory. The u9 folder must be gone
  // afterwards, because the legacy tree replaces this one and is not merged into it.
  fs::create_directories(current_ / "users" / "u9" / "pages");
  EXPECT_EQ(move_data_dir(legacy_, current_, system_move_ops()).value(), LegacyMove::Renamed);
  EXPECT_EQ(tree_of(current_), legacy_tree_);
}

TEST_F(LegacyMoveTest, CurrentDirectoryHoldingFilesWins) {
  // One file at any depth is enough to keep the current directory. Nothing is merged and both
  // trees stay as they were.
  write_file(current_ / "users" / "u2.db", "newer");
  const auto current_tree = tree_of(current_);
  EXPECT_EQ(move_data_dir(legacy_, current_, system_move_ops()).value(), LegacyMove::NothingMoved);
  EXPECT_EQ(tree_of(current_), current_tree);
  expect_legacy_untouched();
}

TEST_F(LegacyMoveTest, CopiesWhenTheRenameFailsAndRemovesTheLegacyDirectory) {
  // Adds an empty folder, which a copy could easily lose, and takes the reference tree again to
  // include it.
  fs::create_directories(legacy_ / "extension");
  legacy_tree_ = tree_of(legacy_);
  EXPECT_EQ(move_data_dir(legacy_, current_, cross_volume()).value(), LegacyMove::Copied);
  EXPECT_EQ(tree_of(current_), legacy_tree_);
  EXPECT_FALSE(fs::exists(legacy_));
  EXPECT_FALSE(fs::exists(staging()));
}

TEST_F(LegacyMoveTest, FailedRemovalOfTheLegacyDirectoryStillCountsAsCopied) {
  auto ops = cross_volume();
  // Refuses to remove the legacy directory alone; any other removal still works.
  ops.remove_all = [real = ops.remove_all, legacy = legacy_](const fs::path& tree) {
    if (tree == legacy) return std::make_error_code(std::errc::permission_denied);
    return real(tree);
  };
  // The data is complete in its new place, so a legacy directory left behind is no failure. At the
  // next start the current directory holds files and wins.
  EXPECT_EQ(move_data_dir(legacy_, current_, ops).value(), LegacyMove::Copied);
  EXPECT_EQ(tree_of(current_), legacy_tree_);
  expect_legacy_untouched();
}

TEST_F(LegacyMoveTest, FailedCopyLeavesNoPartialTreeBehind) {
  auto ops = cross_volume();
  // Writes part of the tree, then fails.
  ops.copy = [](const fs::path& from, const fs::path& to) -> CoreResult<std::uint64_t> {
    (void)copy_dir_recursive(from / "users", to / "users");
    return fail(CoreError::path("No space left on device"));
  };
  auto r = move_data_dir(legacy_, current_, ops);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().display(), "path: No space left on device");
  // A partial tree at the current path would hold files and so win at the next start, leaving the
  // rest of the legacy data behind for good.
  EXPECT_FALSE(fs::exists(current_));
  EXPECT_FALSE(fs::exists(staging()));
  expect_legacy_untouched();
  // The next start tries again and, with a working copy, moves everything.
  EXPECT_EQ(move_data_dir(legacy_, current_, cross_volume()).value(), LegacyMove::Copied);
  EXPECT_EQ(tree_of(current_), legacy_tree_);
}

TEST_F(LegacyMoveTest, FailedPlacementOfTheCopyLeavesNoPartialTreeBehind) {
  auto ops = system_move_ops();
  // Fails whatever rename is tried, so neither the direct move nor the placing of a copy can
  // succeed.
  ops.rename = [](const fs::path&, const fs::path&) { return std::make_error_code(std::errc::permission_denied); };
  auto r = move_data_dir(legacy_, current_, ops);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().kind(), CoreError::Kind::Path);
  EXPECT_FALSE(fs::exists(current_));
  EXPECT_FALSE(fs::exists(staging()));
  expect_legacy_untouched();
}

TEST_F(LegacyMoveTest, ASecondStartDuringACopyLeavesTheMoveToTheFirst) {
  // The second start's own copy never completes (its window is closed, say).
  auto second = cross_volume();
  // If the second start got as far as copying, its outcome would be this error, so the
  // NothingMoved expected below shows that it held back.
  second.copy = [](const fs::path&, const fs::path&) -> CoreResult<std::uint64_t> {
    return fail(CoreError::path("Interrupted system call"));
  };
  // Stays empty unless the first copy really ran the second start, which the check at the end
  // tells apart from a failed one.
  std::optional<CoreResult<LegacyMove>> second_outcome;
  auto first = cross_volume();
  // The first start copies auth.json, the second start runs, then the first
  // copies the rest.
  first.copy = [&](const fs::path& from, const fs::path& to) -> CoreResult<std::uint64_t> {
    fs::create_directories(to);
    fs::copy_file(from / "auth.json", to / "auth.json");
    // At this point the staging folder holds auth.json but not the users folder. The second start
    // must neither clear it away as a leftover nor put it in place half filled.
    second_outcome = move_data_dir(legacy_, current_, second);
    auto rest = copy_dir_recursive(from / "users", to / "users");
    if (!rest) return rest;
    // The two files under users plus auth.json make 3, the count copy_dir_recursive would give for
    // the whole tree.
    return *rest + 1;
  };
  EXPECT_EQ(move_data_dir(legacy_, current_, first).value(), LegacyMove::Copied);
  EXPECT_EQ(tree_of(current_), legacy_tree_);
  EXPECT_FALSE(fs::exists(staging()));
  ASSERT_TRUE(second_outcome && *second_outcome);
  EXPECT_EQ(**second_outcome, LegacyMove::NothingMoved);
}

TEST_F(LegacyMoveTest, ACopyLeftByAnInterruptedStartIsDiscarded) {
  // A truncated database left in staging, this time with no other start at work. The copy must
  // begin afresh, so that u1.db holds "database" and not "trunc".
  write_file(staging() / "users" / "u1.db", "trunc");
  EXPECT_EQ(move_data_dir(legacy_, current_, cross_volume()).value(), LegacyMove::Copied);
  EXPECT_EQ(tree_of(current_), legacy_tree_);
  EXPECT_FALSE(fs::exists(staging()));
}

TEST_F(DataHome, MigrateLegacyDataDirMovesCalyraIntoTheStoreDirectory) {
  // The legacy directory is looked up under the same XDG_DATA_HOME, as calyra/data beside
  // qiro/data.
  write_file(home() / "calyra" / "data" / "auth.json", "{}");
  EXPECT_EQ(migrate_legacy_data_dir("qiro").value(), LegacyMove::Renamed);
  EXPECT_EQ(read_file(data() / "auth.json"), "{}");
  // Running it again is harmless: the legacy directory is gone, so nothing is moved.
  EXPECT_EQ(migrate_legacy_data_dir("qiro").value(), LegacyMove::NothingMoved);
}
