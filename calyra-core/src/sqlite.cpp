#include "calyra_core/sqlite.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <cstdlib>

#include "statement_cache.h"

namespace calyra_core::sql {

Param::Param(const Value& v) : Param() {
  std::visit(
      [this](const auto& x) {
        using X = std::decay_t<decltype(x)>;
        if constexpr (std::is_same_v<X, std::monostate>) {
          v_ = std::monostate{};
        } else if constexpr (std::is_same_v<X, std::string>) {
          v_ = std::string_view(x);
        } else if constexpr (std::is_same_v<X, Blob>) {
          v_ = std::span<const std::uint8_t>(x);
        } else {
          v_ = x;
        }
      },
      v);
}

int Param::bind_to(sqlite3_stmt* stmt, int index) const {
  return std::visit(
      [&](const auto& x) -> int {
        using X = std::decay_t<decltype(x)>;
        if constexpr (std::is_same_v<X, std::monostate>) {
          return sqlite3_bind_null(stmt, index);
        } else if constexpr (std::is_same_v<X, std::int64_t>) {
          return sqlite3_bind_int64(stmt, index, x);
        } else if constexpr (std::is_same_v<X, double>) {
          return sqlite3_bind_double(stmt, index, x);
        } else if constexpr (std::is_same_v<X, std::string_view> || std::is_same_v<X, std::string>) {
          // A default string_view has no data pointer, which SQLite would
          // bind as NULL; empty text must stay text.
          const char* data = x.data() ? x.data() : "";
          return sqlite3_bind_text64(stmt, index, data, x.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
        } else {
          // A zero-length blob still binds as a BLOB, never as NULL.
          static const std::uint8_t empty = 0;
          const void* data = x.empty() ? &empty : static_cast<const void*>(x.data());
          return sqlite3_bind_blob64(stmt, index, data, x.size(), SQLITE_TRANSIENT);
        }
      },
      v_);
}

std::string placeholders(std::size_t n) {
  std::string out;
  out.reserve(n * 2);
  for (std::size_t i = 0; i < n; ++i) {
    if (i) out.push_back(',');
    out.push_back('?');
  }
  return out;
}

int Row::column_count() const { return sqlite3_column_count(stmt_); }

std::string_view Row::column_name(int index) const {
  const char* name = sqlite3_column_name(stmt_, index);
  return name ? std::string_view(name) : std::string_view();
}

bool Row::column_is(int index, std::string_view name) const {
  const char* column = sqlite3_column_name(stmt_, index);
  return column != nullptr && std::strncmp(column, name.data(), name.size()) == 0 && column[name.size()] == '\0';
}

int Row::index_of(std::string_view name) const {
  // A row is mostly read in the order its SELECT lists the columns, so the
  // search starts after the column found last: a whole record then costs
  // one comparison a column instead of a scan each.
  const int n = column_count();
  for (int k = 0; k < n; ++k) {
    const int i = (next_ + k) % n;
    if (column_is(i, name)) {
      next_ = (i + 1) % n;
      return i;
    }
  }
  return -1;
}

int Row::require(std::string_view name) const {
  const int i = index_of(name);
  if (i < 0) {
    std::fprintf(stderr, "[sqlite] no column named %.*s in: %s\n", static_cast<int>(name.size()),
                 name.data(), sqlite3_sql(stmt_));
    std::abort();
  }
  return i;
}

bool Row::is_null(int index) const { return sqlite3_column_type(stmt_, index) == SQLITE_NULL; }

std::string Row::text(int index) const {
  const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, index));
  const int n = sqlite3_column_bytes(stmt_, index);
  return p ? std::string(p, static_cast<std::size_t>(n)) : std::string();
}

Blob Row::blob(int index) const {
  const auto* p = static_cast<const std::uint8_t*>(sqlite3_column_blob(stmt_, index));
  const int n = sqlite3_column_bytes(stmt_, index);
  return p ? Blob(p, p + n) : Blob();
}

Value Row::value(int index) const {
  switch (sqlite3_column_type(stmt_, index)) {
    case SQLITE_INTEGER:
      return sqlite3_column_int64(stmt_, index);
    case SQLITE_FLOAT:
      return sqlite3_column_double(stmt_, index);
    case SQLITE_TEXT:
      return text(index);
    case SQLITE_BLOB:
      return blob(index);
    default:
      return std::monostate{};
  }
}

CoreError error_from(sqlite3* db, int code) {
  // The handle's message describes its latest failure; use it when it is the
  // failure at hand, else the code's generic text.
  if (db && (sqlite3_extended_errcode(db) & 0xff) == (code & 0xff)) {
    return CoreError::sqlite(sqlite3_extended_errcode(db), sqlite3_errmsg(db));
  }
  return CoreError::sqlite(code, sqlite3_errstr(code));
}

Statement::Statement(Statement&& other) noexcept
    : db_(other.db_), stmt_(std::exchange(other.stmt_, nullptr)) {}

Statement& Statement::operator=(Statement&& other) noexcept {
  if (this != &other) {
    sqlite3_finalize(stmt_);
    db_ = other.db_;
    stmt_ = std::exchange(other.stmt_, nullptr);
  }
  return *this;
}

Statement::~Statement() { sqlite3_finalize(stmt_); }

CoreResult<void> Statement::bind(Params params) {
  sqlite3_reset(stmt_);
  sqlite3_clear_bindings(stmt_);
  int index = 1;
  for (const Param& p : params) {
    const int rc = p.bind_to(stmt_, index++);
    if (rc != SQLITE_OK) return fail(error_from(db_, rc));
  }
  return {};
}

CoreResult<bool> Statement::step() {
  const int rc = sqlite3_step(stmt_);
  if (rc == SQLITE_ROW) return true;
  if (rc == SQLITE_DONE) return false;
  // Keep the error before reset can overwrite it.
  CoreError err = error_from(db_, rc);
  sqlite3_reset(stmt_);
  return fail(std::move(err));
}

CoreResult<int> Statement::run() {
  for (;;) {
    auto more = step();
    if (!more) return fail(more.error());
    if (!*more) break;
  }
  return sqlite3_changes(db_);
}

namespace {

// A database file is made, or narrowed, to 0600 before SQLite opens it:
// SQLite would create it 0644 cut by the umask, and gives its "-wal",
// "-shm" and "-journal" files the database file's own bits, so those
// follow. Companions left wider by an earlier run are narrowed here too.
// Memory databases and URIs are SQLite's own business; a path that cannot
// be opened or narrowed (a link, a file of another user) is left for SQLite
// to answer.
void make_private_file(const std::string& path) {
  if (path.empty() || path.starts_with(':') || path.starts_with("file:")) return;
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return;
  struct stat st {};
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && (st.st_mode & 07777) != 0600) (void)::fchmod(fd, 0600);
  ::close(fd);
  for (const char* suffix : {"-wal", "-shm", "-journal"}) {
    const std::string companion = path + suffix;
    if (::lstat(companion.c_str(), &st) == 0 && S_ISREG(st.st_mode) && (st.st_mode & 07777) != 0600) {
      (void)::chmod(companion.c_str(), 0600);
    }
  }
}

}  // namespace

CoreResult<Connection> Connection::open(const std::string& path) {
  make_private_file(path);
  sqlite3* db = nullptr;
  const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX;
  const int rc = sqlite3_open_v2(path.c_str(), &db, flags, nullptr);
  if (rc != SQLITE_OK) {
    CoreError err = error_from(db, rc);
    sqlite3_close(db);
    return fail(std::move(err));
  }
  sqlite3_extended_result_codes(db, 1);
  // Every nested Transaction is a savepoint, whose sub-journal would
  // otherwise spill to a temporary file once it passes 64 KiB and stay a
  // file, written page by page, until the outer transaction ends.
  if (const int prc = sqlite3_exec(db, "PRAGMA temp_store = MEMORY", nullptr, nullptr, nullptr); prc != SQLITE_OK) {
    CoreError err = error_from(db, prc);
    sqlite3_close(db);
    return fail(std::move(err));
  }
  return Connection(db);
}

CoreResult<Connection> Connection::open_in_memory() { return open(":memory:"); }

Connection::Connection(sqlite3* db) : db_(db) {}

Connection::Connection(Connection&& other) noexcept
    : db_(std::exchange(other.db_, nullptr)), cache_(std::move(other.cache_)) {}

Connection& Connection::operator=(Connection&& other) noexcept {
  if (this != &other) {
    cache_.reset();
    sqlite3_close_v2(db_);
    db_ = std::exchange(other.db_, nullptr);
    cache_ = std::move(other.cache_);
  }
  return *this;
}

Connection::~Connection() {
  cache_.reset();
  sqlite3_close_v2(db_);
}

CoreResult<void> Connection::execute_batch(std::string_view sql) const {
  // sqlite3_exec needs a terminated string.
  const std::string text(sql);
  char* err = nullptr;
  const int rc = sqlite3_exec(db_, text.c_str(), nullptr, nullptr, &err);
  if (rc != SQLITE_OK) {
    std::string message = err ? err : sqlite3_errstr(rc);
    sqlite3_free(err);
    return fail(CoreError::sqlite(sqlite3_extended_errcode(db_), std::move(message)));
  }
  return {};
}

CoreResult<Statement> Connection::prepare(std::string_view sql) const {
  sqlite3_stmt* stmt = nullptr;
  const int rc = sqlite3_prepare_v2(db_, sql.data(), static_cast<int>(sql.size()), &stmt, nullptr);
  if (rc != SQLITE_OK) {
    sqlite3_finalize(stmt);
    return fail(error_from(db_, rc));
  }
  if (stmt == nullptr) {
    // Only white space or comments: nothing to run.
    return fail(CoreError::sqlite(SQLITE_MISUSE, "empty statement"));
  }
  return Statement(db_, stmt);
}

CoreResult<int> Connection::execute(std::string_view sql, Params params) const {
  auto stmt = prepare(sql);
  if (!stmt) return fail(stmt.error());
  if (auto b = stmt->bind(params); !b) return fail(b.error());
  return stmt->run();
}

CoreResult<Transaction> Transaction::begin(const Connection& conn) { return begin_with(conn, "BEGIN DEFERRED"); }

CoreResult<Transaction> Transaction::begin_immediate(const Connection& conn) {
  return begin_with(conn, "BEGIN IMMEDIATE");
}

CoreResult<Transaction> Transaction::begin_with(const Connection& conn, std::string_view begin_statement) {
  if (!conn.is_autocommit()) return savepoint(conn);
  if (auto r = conn.execute_cached(begin_statement); !r) return fail(r.error());
  return Transaction(&conn, false);
}

CoreResult<Transaction> Transaction::savepoint(const Connection& conn) {
  if (auto r = conn.execute_cached("SAVEPOINT qiro_sp"); !r) return fail(r.error());
  return Transaction(&conn, true);
}

Transaction::Transaction(Transaction&& other) noexcept
    : conn_(std::exchange(other.conn_, nullptr)), is_savepoint_(other.is_savepoint_) {}

Transaction::~Transaction() { rollback(); }

CoreResult<void> Transaction::commit() {
  if (!conn_) return {};
  auto r = conn_->execute_cached(is_savepoint_ ? "RELEASE qiro_sp" : "COMMIT");
  if (!r) {
    rollback();
    return fail(r.error());
  }
  conn_ = nullptr;
  return {};
}

void Transaction::rollback() {
  if (!conn_) return;
  // A failed statement may already have ended the transaction; the errors
  // of these statements then say no more than the first one did.
  if (!is_savepoint_) {
    if (!conn_->is_autocommit()) (void)conn_->execute_cached("ROLLBACK");
  } else if (!conn_->is_autocommit()) {
    (void)conn_->execute_cached("ROLLBACK TO qiro_sp");
    (void)conn_->execute_cached("RELEASE qiro_sp");
  }
  conn_ = nullptr;
}

}  // namespace calyra_core::sql
