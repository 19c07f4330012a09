#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "calyra_core/db.h"
#include "support/temp_db.h"

using namespace calyra_core;
namespace fs = std::filesystem;

namespace {

std::int64_t user_version(const sql::Connection& c) {
  return c.query_row<std::int64_t>("PRAGMA user_version").value();
}

std::string file_bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

constexpr std::string_view kGood[] = {
    "CREATE TABLE a (x INTEGER); INSERT INTO a VALUES (1);",
    "CREATE TABLE b (y INTEGER); INSERT INTO b VALUES (2);",
    "ALTER TABLE a ADD COLUMN z TEXT;",
};

}  // namespace

TEST(MigrationRunner, AppliesPendingTextsAndSetsVersion) {
  auto conn = sql::Connection::open_in_memory().value();
  ASSERT_TRUE(db::run_migrations(conn, std::span(kGood).first(2)));
  EXPECT_EQ(user_version(conn), 2);
  ASSERT_TRUE(db::run_migrations(conn, kGood));
  EXPECT_EQ(user_version(conn), 3);
  EXPECT_EQ(conn.query_row<int>("SELECT count(*) FROM pragma_table_info('a')").value(), 2);
  // Up to date: nothing runs (the texts would fail if they ran again).
  ASSERT_TRUE(db::run_migrations(conn, kGood));
}

TEST(MigrationRunner, FailingTextLeavesVersionAndDataUntouched) {
  auto conn = sql::Connection::open_in_memory().value();
  ASSERT_TRUE(db::run_migrations(conn, std::span(kGood).first(1)));
  const std::string_view texts[] = {kGood[0], kGood[1], "UPDATE a SET x = 99; INSERT INTO missing VALUES (1);"};
  auto r = db::run_migrations(conn, texts);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().kind(), CoreError::Kind::Migration);
  EXPECT_NE(r.error().display().find("no such table: missing"), std::string::npos) << r.error().display();
  EXPECT_EQ(user_version(conn), 1);
  EXPECT_EQ(conn.query_row<int>("SELECT x FROM a").value(), 1);
  EXPECT_FALSE(conn.query_row<int>("SELECT count(*) FROM b"));  // migration 1 rolled back too
  EXPECT_TRUE(conn.is_autocommit());
}

TEST(MigrationRunner, RefusesDatabaseFromNewerProgramUntouched) {
  const fs::path dir = fs::temp_directory_path() / ("qiro-runner-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const std::string path = (dir / "newer.db").string();
  {
    auto raw = sql::Connection::open(path).value();
    ASSERT_TRUE(raw.execute_batch("CREATE TABLE keep (v TEXT); INSERT INTO keep VALUES ('mine');"));
    ASSERT_TRUE(raw.execute_batch("PRAGMA user_version = " + std::to_string(db::latest_version() + 1)));
  }
  const std::string bytes = file_bytes(path);
  auto opened = db::open(path);
  ASSERT_FALSE(opened);
  EXPECT_EQ(opened.error().kind(), CoreError::Kind::Migration);
  // Not a byte written, not even the header's journal-mode bytes, and no
  // write-ahead log left beside it.
  EXPECT_TRUE(file_bytes(path) == bytes) << "the file changed";
  EXPECT_FALSE(fs::exists(path + "-wal"));
  EXPECT_FALSE(fs::exists(path + "-journal"));
  auto raw = sql::Connection::open(path).value();
  EXPECT_EQ(user_version(raw), db::latest_version() + 1);
  EXPECT_EQ(raw.query_row<std::string>("SELECT v FROM keep").value(), "mine");
  fs::remove_all(dir);
}

TEST(DbOpen, CreatesFileWithSettings) {
  const fs::path dir = fs::temp_directory_path() / ("qiro-open-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const std::string path = (dir / "fresh.db").string();
  auto conn = db::open(path);
  ASSERT_TRUE(conn) << conn.error().display();
  EXPECT_TRUE(fs::exists(path));
  EXPECT_EQ(user_version(*conn), db::latest_version());
  EXPECT_EQ(conn->query_row<std::string>("PRAGMA journal_mode").value(), "wal");
  EXPECT_EQ(conn->query_row<int>("PRAGMA foreign_keys").value(), 1);
  EXPECT_EQ(conn->query_row<int>("PRAGMA busy_timeout").value(), 5000);
  fs::remove_all(dir);
}

// One transaction larger than the log's size limit grows the log past it;
// once the checkpoint has copied it into the file, the next commit truncates
// the log back, so no large file stays beside the database.
TEST(DbOpen, TheLogShrinksBackAfterALargeTransaction) {
  const calyra_core::testing::TempDir dir;
  const std::string path = (dir.path() / "big.db").string();
  constexpr std::uintmax_t kLimit = 32u << 20;
  auto conn = db::open(path);
  ASSERT_TRUE(conn) << conn.error().display();
  ASSERT_TRUE(conn->execute_batch("CREATE TABLE blobs (b BLOB)"));
  // 40 MiB in one commit: its end passes the checkpoint threshold, so the
  // checkpoint runs at that commit.
  ASSERT_TRUE(conn->execute_batch(
      "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 10240) "
      "INSERT INTO blobs SELECT zeroblob(4000) FROM n"));
  EXPECT_GT(fs::file_size(path + "-wal"), kLimit);
  ASSERT_TRUE(conn->execute_batch("INSERT INTO blobs VALUES (x'00')"));
  EXPECT_LE(fs::file_size(path + "-wal"), kLimit);
  EXPECT_EQ(conn->query_row<std::int64_t>("SELECT count(*) FROM blobs").value(), 10241);
}
