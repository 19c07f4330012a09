// Storing an offline copy: the bytes exactly as given, never in a folder
// made anew, and a write that fails half-way leaving the earlier copy (or
// none) and no partial file.
#include <gtest/gtest.h>

#include "calyra_app_shared/sync_engine/offline_copy.h"
#include "calyra_core/paths.h"
#include "support/file_size_limit.h"
#include "support/saved_pages.h"
#include "support/temp_data_home.h"

namespace calyra_app_shared::sync_engine {
namespace {

namespace fs = std::filesystem;
using testing::names_in;
using testing::page_uuid;
using testing::read_file;

// The paths are built from one another, so the members must stay in this order: C++ initialises
// them as declared. No folder is made here, which lets tests begin with any part of the path
// missing.
class OfflineCopyTest : public ::testing::Test {
 protected:
  testing::TempDataHome home;
  fs::path data_dir = home.data_dir("qiro");
  fs::path pages = data_dir / "users" / "user-1" / "pages";
  fs::path copy = pages / (page_uuid(1) + ".mhtml");

  void make_pages() { fs::create_directories(pages); }
};

TEST_F(OfflineCopyTest, StoresTheBytesAsGivenAndReplacesAnEarlierCopy) {
  make_pages();
  // The count of 30 is 29 written characters plus the literal's closing NUL, so the copy must keep
  // a zero byte both inside and at its end.
  const std::string bytes("MIME-Version: 1.0\r\n\0\xff\xfe binary", 30);
  ASSERT_TRUE(store_offline_copy(data_dir, "user-1", page_uuid(1), bytes).has_value());
  EXPECT_EQ(read_file(copy), bytes);

  // A shorter text shows that the old file is replaced whole, with no tail of the first 30 bytes
  // left behind.
  ASSERT_TRUE(store_offline_copy(data_dir, "user-1", page_uuid(1), "shorter").has_value());
  EXPECT_EQ(read_file(copy), "shorter");
  EXPECT_EQ(names_in(pages), std::set<std::string>{page_uuid(1) + ".mhtml"});

  // Empty content is valid and gives an empty file, not an error.
  ASSERT_TRUE(store_offline_copy(data_dir, "user-1", page_uuid(2), "").has_value());
  EXPECT_EQ(read_file(pages / (page_uuid(2) + ".mhtml")), "");
}

TEST_F(OfflineCopyTest, AMissingPagesFolderIsNotMadeAgain) {
  // Just the last folder is missing, so even a writer that made a single level would be caught.
  fs::create_directories(pages.parent_path());
  const auto stored = store_offline_copy(data_dir, "user-1", page_uuid(1), "bytes");
  ASSERT_FALSE(stored.has_value());
  EXPECT_EQ(stored.error().display(),
            "path: " + std::make_error_code(std::errc::no_such_file_or_directory).message());
  EXPECT_FALSE(fs::exists(pages));
}

TEST_F(OfflineCopyTest, AWriteThatFailsHalfWayLeavesTheEarlierCopyOrNone) {
  make_pages();
  ASSERT_TRUE(store_offline_copy(data_dir, "user-1", page_uuid(1), "old copy").has_value());
  const std::string big(64 * 1024, 'x');
  {
    // Both writes need 65536 bytes and fail within the first 4096. Page 1 has a copy to preserve
    // and page 2 has none, so the listing afterwards must show page 1's file alone, without a
    // temporary one.
    testing::FileSizeLimit limit(4096);
    const auto replaced = store_offline_copy(data_dir, "user-1", page_uuid(1), big);
    ASSERT_FALSE(replaced.has_value());
    EXPECT_EQ(replaced.error().display(), "path: File too large");
    const auto fresh = store_offline_copy(data_dir, "user-1", page_uuid(2), big);
    ASSERT_FALSE(fresh.has_value());
  }
  EXPECT_EQ(read_file(copy), "old copy");
  EXPECT_EQ(names_in(pages), std::set<std::string>{page_uuid(1) + ".mhtml"});
}

TEST_F(OfflineCopyTest, NamesThatCannotNameAFileAreRefusedBeforeAnyWrite) {
  struct Case {
    const char* name;
    std::string user_id;
    std::string uuid;
    const char* error;
  };
  const Case cases[] = {
      {"climbing uuid", "user-1", "../../../escaped", "path: invalid saved page uuid"},
      {"upper-case uuid", "user-1", "00000000-0000-4000-8000-00000000000A", "path: invalid saved page uuid"},
      {"empty uuid", "user-1", "", "path: invalid saved page uuid"},
      {"climbing user", "../other", page_uuid(1), "path: invalid user id"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto stored = store_offline_copy(data_dir, c.user_id, c.uuid, "bytes");
    ASSERT_FALSE(stored.has_value());
    EXPECT_EQ(stored.error().display(), c.error);
  }
  // The data folder was not there at the start, so its absence shows that the names were checked
  // before anything was created.
  EXPECT_FALSE(fs::exists(data_dir));
}

// The accepted form is a dot, a lower-case uuid, a dot, 16 lower-case hex digits and .part. The
// prune deletes old files with such names, so a looser match could cost the user a file of their
// own.
TEST(OfflineCopyTempName, OnlyTheWritersOwnNamesCount) {
  const std::string uuid = page_uuid(7);
  struct Case {
    std::string name;
    bool temp;
  };
  const Case cases[] = {
      {"." + uuid + ".0123456789abcdef.part", true},
      {uuid + ".0123456789abcdef.part", false},    // no leading dot
      {"." + uuid + ".0123456789abcdef.PART", false},
      {"." + uuid + ".0123456789abcde.part", false},   // digits short
      {"." + uuid + ".0123456789ABCDEF.part", false},  // not lower case
      {".notes.0123456789abcdef.part", false},
      {"." + uuid + ".mhtml", false},
      {"download.part", false},
  };
  for (const auto& c : cases) EXPECT_EQ(is_offline_copy_temp_name(c.name), c.temp) << c.name;
}

}  // namespace
}  // namespace calyra_app_shared::sync_engine
