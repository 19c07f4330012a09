// Saved pages as the server would have left them (content status and size
// come only through sync), a user's database holding them, and the files of
// that user's pages folder.
#pragma once

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <set>
#include <string>

#include "calyra_app_shared/sync_engine/db_slot.h"
#include "calyra_core/db.h"
#include "calyra_core/sqlite.h"

namespace calyra_app_shared::testing {

struct PageRow {
  std::string uuid;
  std::string status = "available";
  std::optional<std::int64_t> size;
  bool completed = false;
  std::string created_at = "2026-01-01 00:00:00";

  PageRow with_uuid(std::string value) const { return with(&PageRow::uuid, std::move(value)); }
  PageRow with_status(std::string value) const { return with(&PageRow::status, std::move(value)); }
  PageRow with_size(std::int64_t value) const { return with(&PageRow::size, std::optional<std::int64_t>(value)); }
  PageRow with_completed() const { return with(&PageRow::completed, true); }

 private:
  template <class M, class V>
  PageRow with(M PageRow::*member, V value) const {
    PageRow copy = *this;
    copy.*member = std::move(value);
    return copy;
  }
};

inline sync_engine::OpenDatabase memory_db_of(const std::string& user_id) {
  return sync_engine::OpenDatabase{
      calyra_core::db::init(calyra_core::sql::Connection::open_in_memory().value()).value(), user_id};
}

// Adds the page, in one reading list shared by all.
inline void add_page(const calyra_core::sql::Connection& conn, const PageRow& row) {
  conn.execute("INSERT OR IGNORE INTO reading_lists (uuid, name) VALUES ('00000000-0000-4000-8000-00000000aaaa', 'Reading')")
      .value();
  conn.execute(
          "INSERT INTO saved_pages (uuid, reading_list_id, url, title, completed, content_status, "
          "content_size_bytes, created_at) "
          "VALUES (?1, (SELECT id FROM reading_lists WHERE uuid = '00000000-0000-4000-8000-00000000aaaa'), "
          "'https://example.com/', 'Page', ?2, ?3, ?4, ?5)",
          {row.uuid, static_cast<std::int64_t>(row.completed), row.status, row.size, row.created_at})
      .value();
}

inline void delete_page(const calyra_core::sql::Connection& conn, const std::string& uuid) {
  conn.execute("UPDATE saved_pages SET deleted_at = datetime('now') WHERE uuid = ?1", {uuid}).value();
}

// The n-th page uuid.
inline std::string page_uuid(int n) { return fmt::format("00000000-0000-4000-8000-{:012}", n); }

// The row as page n: its uuid, and a creation time that makes page 1 the
// newest (n from 1 to 59).
inline PageRow numbered(int n, PageRow row = {}) {
  row.uuid = page_uuid(n);
  row.created_at = fmt::format("2026-01-01 00:00:{:02}", 60 - n);
  return row;
}

inline void write_file(const std::filesystem::path& file, const std::string& bytes) {
  std::filesystem::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
}

inline std::optional<std::string> read_file(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The permission bits of the file or folder; one that cannot be looked at
// fails the test.
inline mode_t mode_of(const std::filesystem::path& path) {
  struct stat info {};
  EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
  return info.st_mode & 07777;
}

// The names in the folder (none when it does not exist).
inline std::set<std::string> names_in(const std::filesystem::path& dir) {
  std::set<std::string> names;
  std::error_code ec;
  for (std::filesystem::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    names.insert(it->path().filename().string());
  }
  return names;
}

}  // namespace calyra_app_shared::testing
