// The services the change applier shares with the data core: its error and
// value types, the connection adapter, the lookups, last-writer-wins tests
// and value decoders.
#include <gtest/gtest.h>

#include "calyra_core/engine_error.h"
#include "calyra_core/error.h"
#include "calyra_core/json/reader.h"
#include "calyra_core/parse.h"
#include "calyra_core/sql_conn.h"
#include "calyra_core/util.h"

using namespace calyra_core;

namespace {

// Each test gets a fresh in-memory database with the same three rows: one timestamp in whole
// seconds, one with milliseconds and one NULL. Tests may therefore change rows or the schema
// without affecting one another.
struct MemoryDb : ::testing::Test {
  // Declared before engine because members are built in this order and destroyed in reverse: the
  // adapter needs a live connection when it is constructed.
  sql::Connection conn = std::move(sql::Connection::open_in_memory().value());
  SqlConnAdapter engine{conn};

  void SetUp() override {
    // A fatal failure in SetUp makes the framework skip the test body, so no test runs against a
    // half-built table.
    ASSERT_TRUE(conn.execute_batch(
        "CREATE TABLE items (id INTEGER PRIMARY KEY, uuid TEXT UNIQUE, updated_at TEXT, other_id INTEGER);"
        "INSERT INTO items (id, uuid, updated_at, other_id) VALUES"
        " (1, 'sec', '2024-05-01 10:00:00', 7),"
        " (2, 'ms', '2024-05-01 10:00:00.500', NULL),"
        " (3, 'nul', NULL, NULL);"));
  }
};

}  // namespace

// An error built with backend() keeps that kind whatever code it carries: even with SQLITE_IOERR
// it reaches the core as InvalidArg. Choosing a kind from the code is left to from_sqlite, which
// the next test covers.
TEST(EngineError, DisplaysAndConvertsToCoreError) {
  struct Case {
    EngineError error;
    std::string display;
    std::string core_display;
  };
  const Case cases[] = {
      {EngineError::invalid_argument("update requires field"), "invalid argument: update requires field",
       "invalid argument: update requires field"},
      // A database failure never reads "backend: " once it reaches the core.
      {EngineError::backend("disk I/O error", SQLITE_IOERR), "backend: disk I/O error",
       "invalid argument: disk I/O error"},
      {EngineError::unknown_field("task", "name"), "unknown task update field: name",
       "invalid argument: unknown task update field: name"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.error.display(), c.display);
    const CoreError core = CoreError::from_engine_error(c.error);
    EXPECT_EQ(core.kind(), CoreError::Kind::InvalidArg);
    EXPECT_EQ(core.display(), c.core_display);
  }
  EXPECT_EQ(EngineError::backend("x", SQLITE_BUSY).sqlite_code(), SQLITE_BUSY);
}

// A failure of the database itself keeps its own kind through both error
// types, so a caller can retry it instead of skipping the operation.
TEST(EngineError, DatabaseFailuresAreTransient) {
  // SQLITE_IOERR_WRITE and SQLITE_BUSY_SNAPSHOT are extended codes, which hold the primary code in
  // their low byte: 778 & 0xFF is 10, SQLITE_IOERR. They must be sorted by that low byte, yet
  // sqlite_code() must still return the full value.
  for (int code : {SQLITE_BUSY, SQLITE_LOCKED, SQLITE_NOMEM, SQLITE_IOERR, SQLITE_FULL, SQLITE_IOERR_WRITE,
                   SQLITE_BUSY_SNAPSHOT}) {
    const EngineError e = EngineError::from_sqlite("database is locked", code);
    EXPECT_EQ(e.kind(), EngineError::Kind::Transient) << code;
    EXPECT_EQ(e.display(), "backend: database is locked");
    const CoreError core = CoreError::from_engine_error(e);
    EXPECT_TRUE(core.is_transient()) << code;
    EXPECT_EQ(core.display(), "sqlite: database is locked");
    EXPECT_EQ(core.sqlite_code(), code);
  }
  // Errors that a retry would only repeat stay Backend. The constraint code is an extended one
  // too, and 0, which names no failure, falls on this side as well.
  for (int code : {SQLITE_CONSTRAINT_NOTNULL, SQLITE_ERROR, SQLITE_MISMATCH, SQLITE_RANGE, 0}) {
    const EngineError e = EngineError::from_sqlite("no", code);
    EXPECT_EQ(e.kind(), EngineError::Kind::Backend) << code;
    EXPECT_FALSE(CoreError::from_engine_error(e).is_transient());
  }
  EXPECT_FALSE(CoreError::no_rows().is_transient());
  // The message is the same as for a real lock, which shows that the kind decides and not the
  // wording.
  EXPECT_FALSE(CoreError::invalid_arg("database is locked").is_transient());
}

TEST(SqlValue, ConstructorsGiveTheirKinds) {
  EXPECT_TRUE(SqlValue().is_null());
  EXPECT_EQ(*SqlValue(true).integer(), 1);
  EXPECT_EQ(*SqlValue(false).integer(), 0);
  EXPECT_EQ(*SqlValue(42).integer(), 42);
  EXPECT_EQ(*SqlValue(1.5).real(), 1.5);
  // A string literal converts to bool more readily than to a string class, so this line guards
  // against text being stored as the integer 1.
  EXPECT_EQ(*SqlValue("t").text(), "t");
  EXPECT_EQ(SqlValue(sql::Blob{1}).kind(), SqlValue::Kind::Blob);
  EXPECT_TRUE(value::opt_text(std::nullopt).is_null());
  EXPECT_EQ(*value::opt_text("x").text(), "x");
  EXPECT_EQ(*section::text("s").text(), "s");
}

TEST_F(MemoryDb, AdapterExecutesAndReadsFirstRows) {
  auto changed = engine.execute("UPDATE items SET other_id = ?1 WHERE id >= ?2", {SqlValue(9), SqlValue(2)});
  ASSERT_TRUE(changed) << changed.error().display();
  // Rows 2 and 3 satisfy id >= 2, so the count is the number of rows changed.
  EXPECT_EQ(*changed, 2);

  auto row = engine.query_opt("SELECT id, uuid, updated_at, 1.5, x'01' FROM items WHERE uuid = ?1", {"nul"});
  // There are two layers to test: the outer result says whether the query ran, the inner optional
  // whether it found a row. A query that matches nothing succeeds with an empty optional, as the
  // "absent" lookup below shows.
  ASSERT_TRUE(row && *row);
  EXPECT_EQ(**row, (SqlRow{SqlValue(3), SqlValue("nul"), SqlValue(), SqlValue(1.5), SqlValue(sql::Blob{1})}));

  auto none = engine.query_opt("SELECT id FROM items WHERE uuid = ?1", {"absent"});
  ASSERT_TRUE(none);
  EXPECT_FALSE(none->has_value());
}

TEST_F(MemoryDb, AdapterReportsEveryFailureAsBackend) {
  struct Case {
    const char* sql;
    std::vector<SqlValue> params;
    std::string message;
  };
  // The last case would also fail for returning rows, but the parameter count is what gets
  // reported, so that check comes first. Both too few and too many parameters are refused. The
  // INSERT collides with the seeded row 1.
  const Case cases[] = {
      {"SELECT nope FROM items", {}, "no such column: nope"},
      {"INSERT INTO items (id) VALUES (?1)", {SqlValue(1)}, "UNIQUE constraint failed: items.id"},
      {"SELECT id FROM items WHERE uuid = ?1", {}, "wrong number of parameters: got 0, the statement takes 1"},
      {"SELECT id FROM items", {SqlValue(1)}, "wrong number of parameters: got 1, the statement takes 0"},
  };
  for (const Case& c : cases) {
    auto r = engine.execute(c.sql, c.params);
    ASSERT_FALSE(r) << c.sql;
    EXPECT_EQ(r.error().kind(), EngineError::Kind::Backend);
    EXPECT_EQ(r.error().text(), c.message);
  }
  // With the parameters right, execute still refuses a statement that yields a row; such reads
  // belong to query_opt.
  auto rows = engine.execute("SELECT id FROM items", {});
  ASSERT_FALSE(rows);
  EXPECT_EQ(rows.error().display(), "backend: execute returned rows");
  // The extended code comes through, not the plain SQLITE_CONSTRAINT, so a caller can tell a
  // primary key clash from other constraints.
  EXPECT_EQ(engine.execute("INSERT INTO items (id) VALUES (1)", {}).error().sqlite_code(),
            SQLITE_CONSTRAINT_PRIMARYKEY);
}

TEST_F(MemoryDb, CachedStatementsAreReusedAndLeaveNoReadOpen) {
  for (int i = 0; i < 3; ++i) {
    // The query has no LIMIT and matches three rows, so taking just the first leaves the statement
    // part way through unless the adapter resets it.
    auto row = engine.query_opt("SELECT uuid FROM items ORDER BY id", {});
    ASSERT_TRUE(row && *row);
    EXPECT_EQ(*(**row)[0].text(), "sec");
  }
  // A first-row read leaves its statement reset: no statement is busy, so the
  // connection can close its transaction and change the schema.
  ASSERT_NE(sqlite3_next_stmt(conn.handle(), nullptr), nullptr);
  // Walks every statement prepared on the connection. The assertion just before makes sure there
  // is at least one, without which this loop would pass having checked nothing.
  for (sqlite3_stmt* s = sqlite3_next_stmt(conn.handle(), nullptr); s; s = sqlite3_next_stmt(conn.handle(), s)) {
    EXPECT_FALSE(sqlite3_stmt_busy(s)) << sqlite3_sql(s);
  }
  ASSERT_TRUE(conn.execute_batch("ALTER TABLE items ADD COLUMN extra TEXT"));
  // A cached statement prepared before the schema change still runs.
  auto row = engine.query_opt("SELECT uuid FROM items ORDER BY id", {});
  ASSERT_TRUE(row && *row) << (row ? "" : row.error().display());
}

TEST_F(MemoryDb, ExistsAndQueryId) {
  EXPECT_TRUE(util::exists(engine, "SELECT 1 FROM items WHERE uuid = ?1", "ms").value());
  EXPECT_FALSE(util::exists(engine, "SELECT 1 FROM items WHERE uuid = ?1", "absent").value());
  EXPECT_EQ(util::query_id(engine, "SELECT other_id FROM items WHERE uuid = ?1", "sec").value(), 7);
  // A NULL id is nothing, not an error; so is a text column.
  EXPECT_EQ(util::query_id(engine, "SELECT other_id FROM items WHERE uuid = ?1", "ms").value(), std::nullopt);
  // The stored value here is the text 'ms', which is not an integer and so gives no id.
  EXPECT_EQ(util::query_id(engine, "SELECT uuid FROM items WHERE uuid = ?1", "ms").value(), std::nullopt);
  EXPECT_EQ(util::query_id(engine, "SELECT id FROM items WHERE uuid = ?1", "absent").value(), std::nullopt);
  auto broken = util::exists(engine, "SELECT 1 FROM missing WHERE uuid = ?1", "x");
  ASSERT_FALSE(broken);
  EXPECT_EQ(broken.error().display(), "backend: no such table: missing");
}

TEST(LastWriterWins, ComparesTextByteByByte) {
  // The first text is a prefix of the second, and a prefix sorts first. A stamp in whole seconds
  // therefore counts as older than the same second written with ".000", though both name the same
  // instant.
  EXPECT_TRUE(util::older_than("2024-05-01 10:00:00", "2024-05-01 10:00:00.000"));
  EXPECT_FALSE(util::older_than("2024-05-01 10:00:00.500", "2024-05-01 10:00:00.500"));
  EXPECT_FALSE(util::older_than("2024-05-01 10:00:00.000", "2024-05-01 10:00:00"));
  EXPECT_TRUE(util::older_than("", "a"));
  // Bytes above 0x7f sort after ASCII, whatever the signedness of char.
  EXPECT_TRUE(util::older_than("2024~", "2024\xc3\xa9"));
  EXPECT_FALSE(util::older_than("2024\xc3\xa9", "2024~"));
}

// Both tests let a write through when the stored stamp is older than the incoming one. They differ
// for a row whose stored value is not text: the strict one refuses it and the nullable one accepts
// it. A missing row fails both.
TEST_F(MemoryDb, LastWriterWinsStrictAndNullable) {
  constexpr const char* kSql = "SELECT updated_at FROM items WHERE uuid = ?1";
  struct Case {
    const char* uuid;
    const char* ts;
    bool strict;
    bool nullable;
  };
  const Case cases[] = {
      {"sec", "2024-05-01 10:00:00.000", true, true},   // whole seconds: a prefix, so older
      {"ms", "2024-05-01 10:00:00.500", false, false},  // equal: a replay changes nothing
      {"ms", "2024-05-01 10:00:00.499", false, false},
      {"ms", "2024-05-01 10:00:00.501", true, true},
      {"nul", "2024-05-01 10:00:00.000", false, true},  // NULL passes only the nullable test
      {"absent", "2999-01-01 00:00:00.000", false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(util::lww_passes(engine, kSql, c.uuid, c.ts).value(), c.strict) << c.uuid << " " << c.ts;
    EXPECT_EQ(util::lww_passes_nullable(engine, kSql, c.uuid, c.ts).value(), c.nullable) << c.uuid << " " << c.ts;
  }
  // A row without a text column: an integer fails the strict test and passes the other.
  EXPECT_FALSE(util::lww_passes(engine, "SELECT other_id FROM items WHERE uuid = ?1", "sec", "z").value());
  EXPECT_TRUE(util::lww_passes_nullable(engine, "SELECT other_id FROM items WHERE uuid = ?1", "sec", "z").value());
  // There is no value() here: the result itself must be an error. A failed query has to be
  // distinguishable from a plain "no".
  EXPECT_FALSE(util::lww_passes_nullable(engine, "SELECT updated_at FROM missing WHERE uuid = ?1", "x", "z"));
}

// Absent input and well-formed JSON of the wrong type are not errors: the string decoders give
// nothing and the bool decoder gives false. The number 1 is not taken for true.
TEST(Parse, StringAndBoolDecoders) {
  struct Case {
    std::optional<std::string_view> value;
    std::optional<std::string> text;  // parse_string_value and parse_optional_string_value
    bool flag;                        // parse_bool_value
  };
  const Case cases[] = {
      {std::nullopt, std::nullopt, false},
      {R"("hi \u00e9")", "hi \xc3\xa9", false},
      {" \"padded\" ", "padded", false},
      {"null", std::nullopt, false},
      {"true", std::nullopt, true},
      {"false", std::nullopt, false},
      {"1", std::nullopt, false},
      {"{\"a\":1}", std::nullopt, false},
  };
  for (const Case& c : cases) {
    const std::string label(c.value.value_or("<absent>"));
    EXPECT_EQ(parse::parse_string_value(c.value).value(), c.text) << label;
    EXPECT_EQ(parse::parse_optional_string_value(c.value).value(), c.text) << label;
    EXPECT_EQ(parse::parse_bool_value(c.value).value(), c.flag) << label;
  }
  // Malformed JSON, by contrast, fails in every one of these decoders. The empty string belongs
  // here because it holds no document, unlike an absent value.
  for (std::string_view bad : {"tru", "\"open", "1 2", "", "{\"a\":}"}) {
    const auto s = parse::parse_string_value(bad);
    ASSERT_FALSE(s) << bad;
    EXPECT_EQ(s.error().kind(), EngineError::Kind::InvalidArgument);
    // The strict reader's own text, place included.
    EXPECT_EQ(s.error().text(), json::parse_value(bad).error().display());
    EXPECT_FALSE(parse::parse_optional_string_value(bad)) << bad;
    EXPECT_FALSE(parse::parse_bool_value(bad)) << bad;
    EXPECT_FALSE(parse::parse_obj(bad)) << bad;
  }
}

// Whatever cannot be read as an integer becomes 0, so a caller cannot tell a bad value from a real
// zero.
TEST(Parse, IntegerDecoderNeverFails) {
  struct Case {
    std::optional<std::string_view> value;
    std::int64_t n;
  };
  // Plain digits are accepted over the whole 64-bit range, and one step past either end gives 0. A
  // spelling with a point or exponent has the tighter limit of 2^53: 9007199254740992.0 is still
  // taken, but 1e16 gives 0 although it would fit in 64 bits.
  const Case cases[] = {
      {std::nullopt, 0},       {"3.5", 0},
      {"null", 0},             {"\"7\"", 0},
      {" 7 ", 7},              {"-7", -7},
      {"7.0", 7},              {"9223372036854775807", INT64_MAX},
      {"9223372036854775808", 0}, {"-9223372036854775808", INT64_MIN},
      {"-9223372036854775809", 0}, {"tru", 0},
      // Whole numbers in another spelling name the integer; a real fraction
      // or a double past 2^53 names none.
      {"1e3", 1000},           {"1000.0", 1000},
      {"-2.5e3", -2500},       {"1E+3", 1000},
      {"-0.0", 0},             {"1.5e0", 0},
      {"9007199254740992.0", 9007199254740992}, {"1e16", 0},
      {"1e300", 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(parse::parse_i64_value(c.value), c.n) << c.value.value_or("<absent>");
  }
}

TEST(Parse, TextAfterTheDocumentIsAnError) {
  EXPECT_NE(parse::parse_obj("{\"a\":1} x").error().text().find("trailing characters at line 1 column"),
            std::string::npos);
}

TEST(Parse, ObjectDecoder) {
  EXPECT_EQ(parse::parse_obj(std::nullopt).value(), parse::Json::object());
  // Despite the name, any valid document is returned as it is; an absent one becomes an empty
  // object.
  EXPECT_EQ(parse::parse_obj("5").value(), parse::Json(5));
  auto obj = parse::parse_obj(R"({"list_uuid":"L","n":1})").value();
  EXPECT_EQ(*parse::string_member(obj, "list_uuid"), "L");
  EXPECT_EQ(parse::string_member(obj, "n"), nullptr);
  EXPECT_EQ(parse::string_member(obj, "absent"), nullptr);
  // The array contains the key's text as an element, but a lookup by name needs an object, so the
  // answer is null as for a missing or non-string member.
  EXPECT_EQ(parse::string_member(parse::Json::array({"list_uuid"}), "list_uuid"), nullptr);
}
