// A thin owning wrapper over SQLite's C interface.
//
// Connection owns one database handle; Statement owns one prepared
// statement; Row reads the current result row of a statement by position or
// by column name; Transaction rolls back unless committed. Every failure is a
// CoreError of kind Sqlite carrying SQLite's result code and message.
//
// Values are always bound as parameters:
//
//   conn.execute("UPDATE tasks SET title = ?1 WHERE id = ?2", {title, id});
//   auto n = conn.query_row<int64_t>("SELECT count(*) FROM tasks", {});
//   auto rows = conn.query_map("SELECT id, title FROM tasks", {},
//       [](const Row& r) { return std::pair(r.get<int64_t>(0), r.get<std::string>("title")); });
//
// A Param built from an lvalue (std::string, Blob, const char*) only views
// it, so the argument must outlive the call; one built from an rvalue owns
// its copy. Params in a braced list live until the end of the full
// expression, which covers the call they are passed to.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "calyra_core/error.h"

namespace calyra_core::sql {

using Blob = std::vector<std::uint8_t>;

// SQL NULL as a bindable value.
struct Null {};
inline constexpr Null null{};

// A column value as SQLite stores it: NULL, INTEGER, REAL, TEXT or BLOB.
using Value = std::variant<std::monostate, std::int64_t, double, std::string, Blob>;

// One bound parameter.
class Param {
 public:
  Param() : v_(std::monostate{}) {}
  Param(Null) : v_(std::monostate{}) {}
  Param(std::nullopt_t) : v_(std::monostate{}) {}
  template <class I>
    requires(std::is_integral_v<I> && !std::is_same_v<I, bool> && !std::is_same_v<I, char>)
  Param(I i) : v_(static_cast<std::int64_t>(i)) {}
  Param(bool b) : v_(static_cast<std::int64_t>(b ? 1 : 0)) {}
  Param(double d) : v_(d) {}
  Param(const char* s) : v_(std::string_view(s)) {}
  Param(std::string_view s) : v_(s) {}
  Param(const std::string& s) : v_(std::string_view(s)) {}
  Param(std::string&& s) : v_(std::move(s)) {}
  Param(std::span<const std::uint8_t> b) : v_(b) {}
  Param(const Blob& b) : v_(std::span<const std::uint8_t>(b)) {}
  Param(Blob&& b) : v_(std::move(b)) {}
  Param(const Value& v);
  template <class T>
  Param(const std::optional<T>& o) : Param() {
    if (o) *this = Param(*o);
  }
  template <class T>
  Param(std::optional<T>&& o) : Param() {
    if (o) *this = Param(std::move(*o));
  }

  // Binds this value at 1-based index `index` of `stmt`; returns SQLite's code.
  int bind_to(sqlite3_stmt* stmt, int index) const;

 private:
  std::variant<std::monostate, std::int64_t, double, std::string_view, std::string,
               std::span<const std::uint8_t>, Blob>
      v_;
};

// A list of parameters: a braced list, or a vector built at run time (for
// statements with a variable number of "?" placeholders).
class Params {
 public:
  Params() = default;
  // The braced list's array lives until the end of the full expression that
  // holds the call, which is as long as Params is used.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winit-list-lifetime"
#endif
  Params(std::initializer_list<Param> list) : data_(list.begin()), size_(list.size()) {}
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif
  Params(const std::vector<Param>& list) : data_(list.data()), size_(list.size()) {}
  const Param* begin() const { return data_; }
  const Param* end() const { return data_ + size_; }
  std::size_t size() const { return size_; }

 private:
  const Param* data_ = nullptr;
  std::size_t size_ = 0;
};

// "?,?,?" with n placeholders, for IN lists.
std::string placeholders(std::size_t n);

// The current result row of a stepping statement. Valid until the statement
// steps again, is reset or is destroyed.
class Row {
 public:
  explicit Row(sqlite3_stmt* stmt) : stmt_(stmt) {}

  int column_count() const;
  std::string_view column_name(int index) const;
  // Position of the column named `name`, or -1.
  int index_of(std::string_view name) const;
  bool is_null(int index) const;
  bool is_null(std::string_view name) const { return is_null(require(name)); }
  Value value(int index) const;

  // Reads a column as int64_t, int, bool, double, std::string, Blob, Value, or
  // std::optional of one of these (NULL reads as std::nullopt). A NULL read
  // as a plain type gives 0, false or the empty text, as SQLite converts it.
  template <class T>
  T get(int index) const {
    if constexpr (is_optional<T>::value) {
      if (is_null(index)) return std::nullopt;
      return get<typename T::value_type>(index);
    } else if constexpr (std::is_same_v<T, bool>) {
      return sqlite3_column_int64(stmt_, index) != 0;
    } else if constexpr (std::is_integral_v<T>) {
      return static_cast<T>(sqlite3_column_int64(stmt_, index));
    } else if constexpr (std::is_same_v<T, double>) {
      return sqlite3_column_double(stmt_, index);
    } else if constexpr (std::is_same_v<T, std::string>) {
      return text(index);
    } else if constexpr (std::is_same_v<T, Blob>) {
      return blob(index);
    } else if constexpr (std::is_same_v<T, Value>) {
      return value(index);
    } else {
      static_assert(sizeof(T) == 0, "unsupported column type");
    }
  }
  template <class T>
  T get(std::string_view name) const {
    return get<T>(require(name));
  }

 private:
  template <class T>
  struct is_optional : std::false_type {};
  template <class T>
  struct is_optional<std::optional<T>> : std::true_type {};

  std::string text(int index) const;
  Blob blob(int index) const;
  // Position of a column that must exist; a wrong name is a programming error.
  int require(std::string_view name) const;
  bool column_is(int index, std::string_view name) const;

  sqlite3_stmt* stmt_;
  mutable int next_ = 0;  // where index_of starts looking
};

class Statement {
 public:
  Statement(sqlite3* db, sqlite3_stmt* stmt) : db_(db), stmt_(stmt) {}
  Statement(Statement&& other) noexcept;
  Statement& operator=(Statement&& other) noexcept;
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
  ~Statement();

  // Resets the statement, clears old bindings and binds `params` to ?1..?n.
  CoreResult<void> bind(Params params);
  // Advances; true when a row is ready to read through row().
  CoreResult<bool> step();
  Row row() const { return Row(stmt_); }
  // Steps to the end; returns the number of rows changed.
  CoreResult<int> run();
  sqlite3_stmt* handle() const { return stmt_; }

 private:
  sqlite3* db_;
  sqlite3_stmt* stmt_;
};

// The error SQLite reports for `code` on `db`, with its message.
CoreError error_from(sqlite3* db, int code);

class StatementCache;

// A statement borrowed from its connection's statement cache (see
// Connection::prepare_cached). Use it like a Statement; when it dies it is
// reset, its bindings are cleared and it goes back to the cache.
class CachedStatement {
 public:
  CachedStatement(StatementCache* cache, std::string sql, Statement stmt)
      : cache_(cache), sql_(std::move(sql)), stmt_(std::move(stmt)) {}
  CachedStatement(CachedStatement&& other) noexcept;
  CachedStatement& operator=(CachedStatement&&) = delete;
  CachedStatement(const CachedStatement&) = delete;
  ~CachedStatement();

  Statement& operator*() { return stmt_; }
  Statement* operator->() { return &stmt_; }

 private:
  StatementCache* cache_;  // null once moved from
  std::string sql_;
  Statement stmt_;
};

class Connection {
 public:
  // Opens (creating when missing) a database file read-write, URI file names
  // allowed, with no per-connection mutex: the owner serialises all use.
  // A file path's database is the owner's alone (0600, its "-wal", "-shm"
  // and "-journal" files alike), whatever the umask.
  static CoreResult<Connection> open(const std::string& path);
  static CoreResult<Connection> open_in_memory();

  Connection(Connection&& other) noexcept;
  Connection& operator=(Connection&& other) noexcept;
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;
  ~Connection();

  sqlite3* handle() const { return db_; }

  // Runs a text of one or more statements, none of which binds a parameter.
  CoreResult<void> execute_batch(std::string_view sql) const;
  CoreResult<Statement> prepare(std::string_view sql) const;
  // Like prepare, but keeps the compiled statement for the next call with the
  // same text: for statements that run again and again (the operation log,
  // the change applier). The cache holds the most recently used texts, so
  // texts built from changing values should use prepare instead.
  CoreResult<CachedStatement> prepare_cached(std::string_view sql) const;
  // Runs one statement to the end; returns the number of rows changed.
  CoreResult<int> execute(std::string_view sql, Params params = {}) const;
  // Like execute, through the statement cache: for the fixed texts that run
  // once per operation (savepoints, the operation log), where compiling the
  // text each time would cost more than running it.
  CoreResult<int> execute_cached(std::string_view sql, Params params = {}) const;

  // The first column of the first row; "Query returned no rows" when empty.
  template <class T>
  CoreResult<T> query_row(std::string_view sql, Params params = {}) const {
    return query_one(sql, params, [](const Row& r) { return r.get<T>(0); });
  }
  // The first column of the first row, or std::nullopt when there is none.
  template <class T>
  CoreResult<std::optional<T>> query_optional(std::string_view sql, Params params = {}) const {
    return none_if_no_rows(query_row<T>(sql, params));
  }
  // The first row mapped by `f(const Row&)`; "Query returned no rows" when empty.
  template <class F>
  auto query_one(std::string_view sql, Params params, F&& f) const
      -> CoreResult<std::invoke_result_t<F, const Row&>> {
    auto stmt = prepare(sql);
    if (!stmt) return fail(stmt.error());
    if (auto b = stmt->bind(params); !b) return fail(b.error());
    auto more = stmt->step();
    if (!more) return fail(more.error());
    if (!*more) return fail(CoreError::no_rows());
    return f(stmt->row());
  }
  // Every row mapped by `f(const Row&)`.
  template <class F>
  auto query_map(std::string_view sql, Params params, F&& f) const
      -> CoreResult<std::vector<std::invoke_result_t<F, const Row&>>> {
    std::vector<std::invoke_result_t<F, const Row&>> out;
    auto stmt = prepare(sql);
    if (!stmt) return fail(stmt.error());
    if (auto b = stmt->bind(params); !b) return fail(b.error());
    for (;;) {
      auto more = stmt->step();
      if (!more) return fail(more.error());
      if (!*more) break;
      out.push_back(f(stmt->row()));
    }
    return out;
  }

  std::int64_t last_insert_rowid() const { return sqlite3_last_insert_rowid(db_); }
  int changes() const { return sqlite3_changes(db_); }
  // True outside any transaction.
  bool is_autocommit() const { return sqlite3_get_autocommit(db_) != 0; }

 private:
  explicit Connection(sqlite3* db);
  sqlite3* db_;
  // Created on first use; finalised before the handle is closed.
  mutable std::unique_ptr<StatementCache> cache_;
};

// A transaction that rolls back when dropped uncommitted. Outside a
// transaction it is BEGIN DEFERRED ... COMMIT; inside one (a caller's) it is a
// savepoint, so operations that take a transaction of their own compose.
// Nested ones must end innermost first, as scopes do: all savepoints share
// one name, so their statements come from the statement cache, and SQLite
// releases or rolls back to the innermost savepoint of a name.
class Transaction {
 public:
  static CoreResult<Transaction> begin(const Connection& conn);
  // The same, but outside a transaction it takes the write lock at once
  // (BEGIN IMMEDIATE), waiting out another connection's write within the
  // busy time-out. For work that reads before it writes on a file another
  // program may write: a deferred transaction that has read cannot take the
  // lock after that program's commit, and SQLite fails it at once.
  static CoreResult<Transaction> begin_immediate(const Connection& conn);
  // Always a savepoint, even outside a transaction.
  static CoreResult<Transaction> savepoint(const Connection& conn);

  Transaction(Transaction&& other) noexcept;
  Transaction& operator=(Transaction&&) = delete;
  Transaction(const Transaction&) = delete;
  ~Transaction();

  CoreResult<void> commit();
  // Undoes everything since begin; also what the destructor does.
  void rollback();

 private:
  Transaction(const Connection* conn, bool is_savepoint) : conn_(conn), is_savepoint_(is_savepoint) {}
  static CoreResult<Transaction> begin_with(const Connection& conn, std::string_view begin_statement);
  const Connection* conn_;
  bool is_savepoint_;
};

}  // namespace calyra_core::sql
