/*
 * Exercises the SQLite wrapper against real databases, in memory or in a temporary directory: file
 * permissions, values in and out, errors, cached statements, transactions and IN lists. Tests that
 * need a table start from memory_db, which gives them a database of their own, so no rows pass
 * from one test to another. Calls hand back either a value or an error, and the tests look at both
 * sides. A Transaction undoes its work when it is destroyed without a commit, so in those tests
 * the braces decide which rows remain.
 */
#include <gtest/gtest.h>

#include <vector>

#include "calyra_core/sqlite.h"
#include "support/scoped_umask.h"
#include "support/temp_db.h"

using namespace calyra_core;
using namespace calyra_core::sql;

namespace {

// The id is an alias of the rowid, so inserts that leave it out are numbered upwards from 1. Tests
// rely on this when they read rows back in order of id.
Connection memory_db() {
  auto c = Connection::open_in_memory();
  EXPECT_TRUE(c.has_value());
  auto conn = std::move(*c);
  EXPECT_TRUE(conn.execute_batch("CREATE TABLE t (id INTEGER PRIMARY KEY, name TEXT, n INTEGER, b BLOB)"));
  return conn;
}

}  // namespace

TEST(Sqlite, ADatabaseFileAndItsCompanionsAreTheOwnersAlone) {
  using calyra_core::testing::bits_of;
  for (const mode_t mask : calyra_core::testing::kTestedUmasks) {
    SCOPED_TRACE(mask);
    const calyra_core::testing::ScopedUmask umask(mask);
    const calyra_core::testing::TempDir dir;
    const std::string path = (dir.path() / "u.db").string();
    auto conn = Connection::open(path);
    ASSERT_TRUE(conn.has_value());
    // The -wal and -shm files exist only in WAL mode after the database has been used, and SQLite
    // normally removes them when the last connection closes. The modes must therefore be read
    // while conn is open.
    ASSERT_TRUE(conn->execute_batch("PRAGMA journal_mode = WAL; CREATE TABLE t (x); INSERT INTO t VALUES (1)"));
    for (const auto& file : {path, path + "-wal", path + "-shm"}) EXPECT_EQ(bits_of(file), 0600u) << file;
  }
}

TEST(Sqlite, AnExistingWiderDatabaseIsNarrowedWhenOpened) {
  using calyra_core::testing::bits_of;
  const calyra_core::testing::ScopedUmask umask(022);
  const calyra_core::testing::TempDir dir;
  const std::string path = (dir.path() / "u.db").string();
  {
    auto conn = Connection::open(path);
    ASSERT_TRUE(conn.has_value());
    ASSERT_TRUE(conn->execute_batch("CREATE TABLE t (x)"));
  }
  // Widens the file after its first connection has closed, so the 0600 expected below can only
  // come from the second open.
  std::filesystem::permissions(path, std::filesystem::perms(0644));
  ASSERT_TRUE(Connection::open(path).has_value());
  EXPECT_EQ(bits_of(path), 0600u);
}

TEST(Sqlite, BindsAndReadsByPositionAndName) {
  auto conn = memory_db();
  std::string name = "alpha";
  // An empty optional is bound as NULL, and reading it back as an optional gives nullopt again.
  std::optional<std::int64_t> none;
  ASSERT_TRUE(conn.execute("INSERT INTO t (name, n, b) VALUES (?1, ?2, ?3)", {name, none, Blob{}}));
  ASSERT_TRUE(conn.execute("INSERT INTO t (name, n, b) VALUES (?1, ?2, ?3)", {std::string("beta"), 7, Blob{1, 2}}));

  auto rows = conn.query_map("SELECT id, name, n, b FROM t ORDER BY id", {}, [](const Row& r) {
    return std::tuple(r.get<std::int64_t>("id"), r.get<std::string>(1), r.get<std::optional<int>>("n"),
                      r.get<Blob>("b"));
  });
  ASSERT_TRUE(rows.has_value());
  ASSERT_EQ(rows->size(), 2u);
  EXPECT_EQ(std::get<1>((*rows)[0]), "alpha");
  EXPECT_EQ(std::get<2>((*rows)[0]), std::nullopt);
  EXPECT_EQ(std::get<2>((*rows)[1]), 7);
  EXPECT_EQ(std::get<3>((*rows)[1]), (Blob{1, 2}));
  // An empty blob stays a blob and empty text stays text, not NULL.
  EXPECT_EQ(conn.query_row<std::string>("SELECT typeof(b) FROM t WHERE id = 1").value(), "blob");
  // A default string_view has a null data pointer, and sqlite3_bind_text binds NULL when given
  // one. The wrapper has to treat this case separately for the type to stay text.
  EXPECT_EQ(conn.query_row<std::string>("SELECT typeof(?1)", {std::string_view{}}).value(), "text");
}

TEST(Sqlite, ColumnsAreFoundByNameInAnyOrder) {
  auto conn = memory_db();
  // Names that share prefixes, read in order, backwards, twice and missing.
  auto found = conn.query_map("SELECT 1 AS n, 2 AS name, 3 AS name_2, 4 AS nam", {}, [](const Row& r) {
    return std::vector<int>{r.index_of("n"),    r.index_of("name"), r.index_of("name_2"), r.index_of("nam"),
                            r.index_of("nam"),  r.index_of("name"), r.index_of("n"),      r.index_of("na"),
                            r.index_of("names"), r.get<int>("name_2")};
  });
  ASSERT_TRUE(found.has_value());
  ASSERT_EQ(found->size(), 1u);
  // The first four reads go forwards (0, 1, 2, 3) and the next three backwards (3, 1, 0). Neither
  // "na" nor "names" is a column, so a shared prefix must not count as a match and both give -1.
  // The last 3 is the value of name_2, whose index is 2.
  EXPECT_EQ((*found)[0], (std::vector<int>{0, 1, 2, 3, 3, 1, 0, -1, -1, 3}));
}

TEST(Sqlite, MissingRowAndStatementErrors) {
  auto conn = memory_db();
  auto missing = conn.query_row<std::string>("SELECT name FROM t WHERE id = ?1", {42});
  ASSERT_FALSE(missing);
  EXPECT_TRUE(missing.error().is_no_rows());
  EXPECT_EQ(missing.error().display(), "sqlite: Query returned no rows");
  // The same absence is an ordinary empty result here, not an error.
  EXPECT_EQ(conn.query_optional<std::string>("SELECT name FROM t WHERE id = 42").value(), std::nullopt);

  ASSERT_TRUE(conn.execute_batch("CREATE TABLE u (x TEXT NOT NULL UNIQUE)"));
  ASSERT_TRUE(conn.execute("INSERT INTO u VALUES (?1)", {"a"}));
  auto dup = conn.execute("INSERT INTO u VALUES (?1)", {"a"});
  ASSERT_FALSE(dup);
  EXPECT_EQ(dup.error().display(), "sqlite: UNIQUE constraint failed: u.x");
  // This is the extended result code, which tells a unique violation from other constraint
  // failures; the primary code is just SQLITE_CONSTRAINT.
  EXPECT_EQ(dup.error().sqlite_code(), SQLITE_CONSTRAINT_UNIQUE);

  auto bad = conn.prepare("SELEC nothing");
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error().kind(), CoreError::Kind::Sqlite);
}

// The kept statement is bound afresh each time, and one that failed goes
// back to the cache reset, so the next call with the same text runs.
TEST(Sqlite, CachedExecutionRebindsAndRecoversFromErrors) {
  auto conn = memory_db();
  ASSERT_TRUE(conn.execute_batch("CREATE TABLE u (x TEXT NOT NULL UNIQUE)"));
  constexpr std::string_view kInsert = "INSERT INTO u VALUES (?1)";
  // The value returned is the number of rows changed: 1 for each insert, 2 for the update of both
  // rows below.
  EXPECT_EQ(conn.execute_cached(kInsert, {"a"}).value(), 1);
  auto dup = conn.execute_cached(kInsert, {"a"});
  ASSERT_FALSE(dup);
  EXPECT_EQ(dup.error().sqlite_code(), SQLITE_CONSTRAINT_UNIQUE);
  EXPECT_EQ(conn.execute_cached(kInsert, {"b"}).value(), 1);
  EXPECT_EQ(conn.execute_cached("UPDATE u SET x = x || '!'").value(), 2);
  // The inner SELECT sorts the rows before group_concat joins them, so the text can be compared.
  EXPECT_EQ(conn.query_row<std::string>("SELECT group_concat(x, ' ') FROM (SELECT x FROM u ORDER BY x)").value(),
            "a! b!");
}

// More texts than the cache keeps, each run twice in turn, and one text in
// use twice at once (a nested call): every run answers its own statement.
TEST(Sqlite, CachedStatementsOutlastEvictionAndNestedUse) {
  auto conn = memory_db();
  for (int round = 0; round < 2; ++round) {
    for (int n = 0; n < 300; ++n) {
      auto stmt = conn.prepare_cached("SELECT " + std::to_string(n));
      ASSERT_TRUE(stmt);
      ASSERT_TRUE((*stmt)->step().value());
      EXPECT_EQ((*stmt)->row().get<std::int64_t>(0), n);
    }
  }
  auto outer = conn.prepare_cached("SELECT ?1");
  ASSERT_TRUE(outer);
  // The outer statement is bound but not yet stepped. If the inner call were given the same
  // statement, binding 8 would replace this 7.
  ASSERT_TRUE((*outer)->bind({7}));
  {
    auto inner = conn.prepare_cached("SELECT ?1");
    ASSERT_TRUE(inner);
    ASSERT_TRUE((*inner)->bind({8}));
    ASSERT_TRUE((*inner)->step().value());
    EXPECT_EQ((*inner)->row().get<std::int64_t>(0), 8);
  }
  ASSERT_TRUE((*outer)->step().value());
  EXPECT_EQ((*outer)->row().get<std::int64_t>(0), 7);
}

TEST(Sqlite, TransactionRollsBackUnlessCommittedAndNests) {
  auto conn = memory_db();
  {
    auto tx = Transaction::begin(conn);
    ASSERT_TRUE(tx);
    // No commit follows, so the end of the block rolls the insert back and the count below is 0.
    ASSERT_TRUE(conn.execute("INSERT INTO t (name) VALUES ('dropped')"));
  }
  EXPECT_EQ(conn.query_row<int>("SELECT count(*) FROM t").value(), 0);

  auto outer = Transaction::begin(conn);
  ASSERT_TRUE(outer);
  ASSERT_TRUE(conn.execute("INSERT INTO t (name) VALUES ('kept')"));
  {
    auto inner = Transaction::begin(conn);  // a savepoint inside the outer one
    ASSERT_TRUE(inner);
    ASSERT_TRUE(conn.execute("INSERT INTO t (name) VALUES ('inner')"));
  }
  {
    auto inner = Transaction::begin(conn);
    ASSERT_TRUE(conn.execute("INSERT INTO t (name) VALUES ('inner2')"));
    ASSERT_TRUE(inner->commit());
  }
  ASSERT_TRUE(outer->commit());
  // The commits of nested transactions end only their savepoints; the connection leaves the
  // transaction with the outermost commit.
  EXPECT_TRUE(conn.is_autocommit());
  auto names = conn.query_map("SELECT name FROM t ORDER BY id", {}, [](const Row& r) { return r.get<std::string>(0); });
  EXPECT_EQ(*names, (std::vector<std::string>{"kept", "inner2"}));
}

TEST(Sqlite, NestedSavepointsEndInnermostFirst) {
  auto conn = memory_db();
  // ASSERT_TRUE inside the lambda returns from the lambda only. A failed insert is recorded, but
  // the test carries on.
  auto insert = [&](const char* name) { ASSERT_TRUE(conn.execute("INSERT INTO t (name) VALUES (?1)", {name})); };
  auto outer = Transaction::begin(conn);
  ASSERT_TRUE(outer);
  insert("a");
  {
    auto middle = Transaction::begin(conn);
    insert("b");
    {
      auto inner = Transaction::begin(conn);
      insert("c");
    }  // undoes c alone
    insert("d");
    {
      auto inner = Transaction::savepoint(conn);
      insert("e");
      ASSERT_TRUE(inner->commit());
    }
    ASSERT_TRUE(middle->commit());
  }
  {
    auto middle = Transaction::begin(conn);
    insert("f");
    // Declared after middle, so it is destroyed first. Its commit merges g into middle, which is
    // never committed and takes both rows with it.
    auto inner = Transaction::begin(conn);
    insert("g");
    ASSERT_TRUE(inner->commit());
  }  // undoes f and the committed g inside it
  ASSERT_TRUE(outer->commit());
  auto names = conn.query_map("SELECT name FROM t ORDER BY id", {}, [](const Row& r) { return r.get<std::string>(0); });
  EXPECT_EQ(*names, (std::vector<std::string>{"a", "b", "d", "e"}));

  // Outside any transaction a savepoint is the transaction.
  {
    auto alone = Transaction::savepoint(conn);
    ASSERT_TRUE(alone);
    EXPECT_FALSE(conn.is_autocommit());
    insert("h");
  }
  EXPECT_TRUE(conn.is_autocommit());
  // The uncommitted h is gone, which leaves the four rows a, b, d and e.
  EXPECT_EQ(conn.query_row<int>("SELECT count(*) FROM t").value(), 4);
}

TEST(Sqlite, RuntimeParamListsForInClauses) {
  auto conn = memory_db();
  for (int i = 0; i < 5; ++i) ASSERT_TRUE(conn.execute("INSERT INTO t (n) VALUES (?1)", {i}));
  std::vector<Param> ids{1, 3, 5};
  // The ids run from 1 to 5 while n runs from 0 to 4, so 1, 3 and 5 all match an id and give 3.
  // Matching n instead would give 2.
  auto n = conn.query_row<int>("SELECT count(*) FROM t WHERE id IN (" + placeholders(ids.size()) + ")", ids);
  EXPECT_EQ(n.value(), 3);
}
