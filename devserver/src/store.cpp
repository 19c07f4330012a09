/*
 * Keeps accounts, tokens, tickets, devices, synced operations, page contents, mail records, error
 * reports and feature flags in SQLite. open() brings the schema up to date before a Store exists;
 * after that each public method locks mutex_, runs its SQL on conn_ and turns rows into structs by
 * column position, so a SELECT list and its reader must change together. The methods ending in
 * _locked take no lock themselves, which lets append() call them while it holds the mutex. Usage
 * is not kept as a running total but worked out from the stored rows whenever it is asked for.
 */
#include "store.h"

#include "calyra_core/json/reader.h"
#include "calyra_core/json/writer.h"
#include "calyra_core/try.h"
#include "calyra_core/uuid.h"

namespace devserver {
namespace {

using calyra_core::sql::Connection;
using calyra_core::sql::Row;
using calyra_core::sql::Transaction;
using calyra_sync::SyncOperation;

// Runs at every open, so each CREATE has IF NOT EXISTS. SQLite keeps the WAL mode in the file, but
// foreign_keys holds only for the connection and has to be set each time; without it, ON DELETE
// CASCADE would do nothing. error_reports.user_id has no REFERENCES, so the cascade does not reach
// that table. NOCASE on email makes both the UNIQUE check and plain comparisons ignore the case of
// ASCII letters. The time defaults are UTC text with milliseconds, which sorts in time order.
constexpr std::string_view kSchema = R"(
PRAGMA journal_mode = WAL;
PRAGMA foreign_keys = ON;
CREATE TABLE IF NOT EXISTS users (
  id TEXT PRIMARY KEY,
  email TEXT NOT NULL UNIQUE COLLATE NOCASE,
  password_hash TEXT NOT NULL,
  email_verified INTEGER NOT NULL,
  created_at TEXT NOT NULL DEFAULT (strftime('%Y-%m-%d %H:%M:%f', 'now'))
);
CREATE TABLE IF NOT EXISTS refresh_tokens (
  digest TEXT PRIMARY KEY,
  user_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
  revoked INTEGER NOT NULL DEFAULT 0
);
CREATE TABLE IF NOT EXISTS tickets (
  digest TEXT PRIMARY KEY,
  user_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
  kind TEXT NOT NULL,
  subject TEXT NOT NULL,
  expires_at INTEGER NOT NULL,
  used INTEGER NOT NULL DEFAULT 0
);
CREATE TABLE IF NOT EXISTS devices (
  user_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
  device_id TEXT NOT NULL,
  device_name TEXT,
  platform TEXT,
  client_version TEXT,
  last_seen_at TEXT NOT NULL,
  PRIMARY KEY (user_id, device_id)
);
CREATE TABLE IF NOT EXISTS operations (
  user_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
  seq INTEGER NOT NULL,
  device_id TEXT NOT NULL,
  entity_type TEXT NOT NULL,
  entity_uuid TEXT NOT NULL,
  operation TEXT NOT NULL,
  field TEXT,
  value TEXT,
  timestamp TEXT NOT NULL,
  size INTEGER NOT NULL,
  PRIMARY KEY (user_id, seq)
);
CREATE INDEX IF NOT EXISTS operations_entity ON operations (user_id, entity_type, entity_uuid);
-- The usage sum (kUsage) reads these two instead of the table.
CREATE INDEX IF NOT EXISTS operations_deletes ON operations (user_id, entity_type, entity_uuid)
  WHERE operation = 'delete';
CREATE INDEX IF NOT EXISTS operations_size ON operations (user_id, size);
CREATE TABLE IF NOT EXISTS page_contents (
  user_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
  page_uuid TEXT NOT NULL,
  content BLOB NOT NULL,
  PRIMARY KEY (user_id, page_uuid)
);
CREATE TABLE IF NOT EXISTS mail_states (
  user_id TEXT PRIMARY KEY REFERENCES users(id) ON DELETE CASCADE,
  state TEXT NOT NULL
);
CREATE TABLE IF NOT EXISTS error_reports (
  id INTEGER PRIMARY KEY,
  user_id TEXT NOT NULL,
  report TEXT NOT NULL,
  received_at TEXT NOT NULL DEFAULT (strftime('%Y-%m-%d %H:%M:%f', 'now'))
);
CREATE TABLE IF NOT EXISTS mail_jobs (
  id INTEGER PRIMARY KEY,
  user_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
  kind TEXT NOT NULL,
  email TEXT NOT NULL,
  account_uuid TEXT,
  status TEXT NOT NULL,
  attempts INTEGER NOT NULL DEFAULT 0,
  last_error TEXT,
  created_at TEXT NOT NULL DEFAULT (strftime('%Y-%m-%d %H:%M:%f', 'now'))
);
CREATE TABLE IF NOT EXISTS feature_flags (
  flag TEXT PRIMARY KEY,
  enabled_for_all INTEGER NOT NULL
);
CREATE TABLE IF NOT EXISTS feature_flag_users (
  flag TEXT NOT NULL,
  user_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
  PRIMARY KEY (flag, user_id)
);
)";

// Columns added since the first state files; a state folder made before
// gets them at its next start. Table and column names come from here only.
struct AddedColumn {
  std::string_view table;
  std::string_view column;
  std::string_view declaration;
};
// Each column is nullable, as SQLite refuses to add a NOT NULL column without a default value.
// Rows from before a column was added read NULL there, which is why the queries wrap source,
// message, fingerprint and first_seen_at in COALESCE.
constexpr AddedColumn kAddedColumns[] = {
    {"users", "acquisition_source", "TEXT"},
    {"devices", "first_seen_at", "TEXT"},
    {"error_reports", "source", "TEXT"},
    {"error_reports", "message", "TEXT"},
    {"error_reports", "stack", "TEXT"},
    {"error_reports", "route", "TEXT"},
    {"error_reports", "app_version", "TEXT"},
    {"error_reports", "fingerprint", "TEXT"},
};

// Admin answers give times to the second, as "YYYY-MM-DD HH:MM:SS".
constexpr std::string_view kErrorGroups = R"(
SELECT r.id, COALESCE(r.source, 'unknown'), COALESCE(r.message, r.report), r.route, u.email, g.n, r.app_version,
       substr(g.last_seen, 1, 19), r.stack
FROM (SELECT MAX(id) AS id, COUNT(*) AS n, MAX(received_at) AS last_seen FROM error_reports
       WHERE received_at >= strftime('%Y-%m-%d %H:%M:%f', 'now', '-30 days')
       GROUP BY COALESCE(source, 'unknown'), COALESCE(fingerprint, 'report ' || id)) g
JOIN error_reports r ON r.id = g.id
LEFT JOIN users u ON u.id = r.user_id
ORDER BY g.last_seen DESC, r.id DESC
LIMIT ?1
)";

// The counts are separate subqueries because joining the tables would multiply them: 2 devices and
// 3 tokens would give 6 rows. MAX over no devices is NULL, so a user without a device has no
// last_seen_at. substr(..., 1, 19) cuts the milliseconds, so "2024-05-01 10:20:30.123" becomes
// "2024-05-01 10:20:30".
constexpr std::string_view kUserSummaries = R"(
SELECT u.id, u.email, u.email_verified, substr(u.created_at, 1, 19), u.acquisition_source,
  (SELECT COUNT(*) FROM devices d WHERE d.user_id = u.id),
  (SELECT COUNT(*) FROM refresh_tokens t WHERE t.user_id = u.id AND t.revoked = 0),
  (SELECT COUNT(*) FROM operations o WHERE o.user_id = u.id),
  (SELECT substr(MAX(d.last_seen_at), 1, 19) FROM devices d WHERE d.user_id = u.id)
FROM users u ORDER BY u.created_at, u.email
)";

// A device row without first_seen_at shows its last_seen_at instead, so both time columns have a
// value. The order uses the uncut time, which keeps devices seen within the same second in the
// right order.
constexpr std::string_view kFleet = R"(
SELECT d.user_id, u.email, d.device_id, d.device_name, d.platform, d.client_version,
       substr(COALESCE(d.first_seen_at, d.last_seen_at), 1, 19), substr(d.last_seen_at, 1, 19)
FROM devices d JOIN users u ON u.id = d.user_id
ORDER BY d.last_seen_at DESC, u.email, d.device_id
)";

// This is the same sum as the last term of kUsage; change both together, or page_bytes() stops
// being a part of usage(). The content of a deleted page stays in the table but counts nothing
// here. SUM over no rows is NULL, hence the COALESCE.
constexpr std::string_view kPageBytes = R"(
SELECT COALESCE(SUM(length(p.content)), 0) FROM page_contents p
WHERE p.user_id = ?1 AND NOT EXISTS (
  SELECT 1 FROM operations d WHERE d.user_id = p.user_id AND d.entity_type = 'saved_page'
    AND d.entity_uuid = p.page_uuid AND d.operation = 'delete')
)";

// A deleted entity's operations no longer count; its delete counts nothing.
// Asked on every push and pull, so it reads indexes only: the sum of all the
// user's operations less the sum of those of the (few) deleted entities.
constexpr std::string_view kUsage = R"(
SELECT
  (SELECT COALESCE(SUM(size), 0) FROM operations WHERE user_id = ?1)
  -
  (SELECT COALESCE(SUM(o.size), 0)
     FROM (SELECT DISTINCT entity_type, entity_uuid FROM operations
            WHERE user_id = ?1 AND operation = 'delete') d
     JOIN operations o ON o.user_id = ?1 AND o.entity_type = d.entity_type AND o.entity_uuid = d.entity_uuid)
  +
  (SELECT COALESCE(SUM(length(p.content)), 0) FROM page_contents p
    WHERE p.user_id = ?1 AND NOT EXISTS (
      SELECT 1 FROM operations d WHERE d.user_id = p.user_id AND d.entity_type = 'saved_page'
        AND d.entity_uuid = p.page_uuid AND d.operation = 'delete'))
)";

// append() supplies seq itself, since numbers run per user and not across the table. size is the
// length of the whole operation as JSON, not of value alone.
constexpr std::string_view kInsertOp = R"(
INSERT INTO operations (user_id, seq, device_id, entity_type, entity_uuid, operation, field, value, timestamp, size)
VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10)
)";

// The start is exclusive, so a reader passes the last number it has: with 1 to 5 stored, seq 2 and
// limit 2 give 3 and 4. operation_of() reads these columns by position.
constexpr std::string_view kOpsAfter = R"(
SELECT seq, device_id, entity_type, entity_uuid, operation, field, value, timestamp
FROM operations WHERE user_id = ?1 AND seq > ?2 ORDER BY seq LIMIT ?3
)";

// The columns must stay in the same order as in kOpsAfter, because operation_of() reads the rows
// of both.
constexpr std::string_view kEntityOps = R"(
SELECT seq, device_id, entity_type, entity_uuid, operation, field, value, timestamp
FROM operations WHERE user_id = ?1 AND entity_type = ?2 AND entity_uuid = ?3 ORDER BY seq
)";

// One delete operation marks the page as deleted whatever its seq; later operations on the page do
// not bring it back. kUsage and kPageBytes apply the same rule.
constexpr std::string_view kPageDeleted = R"(
SELECT EXISTS (SELECT 1 FROM operations WHERE user_id = ?1 AND entity_type = 'saved_page'
               AND entity_uuid = ?2 AND operation = 'delete')
)";

// Expects id, email, password_hash and email_verified in this order, as both user lookups select
// them.
User user_of(const Row& r) {
  return User{r.get<std::string>(0), r.get<std::string>(1), r.get<std::string>(2), r.get<bool>(3)};
}

SyncOperation operation_of(const Row& r) {
  SyncOperation op;
  op.seq = r.get<std::int64_t>(0);
  op.device_id = r.get<std::string>(1);
  op.entity_type = calyra_sync::entity_type_from_text(r.get<std::string>(2));
  op.entity_uuid = r.get<std::string>(3);
  // An operation text that op_kind_from_text() does not know is read as an Update, so one such row
  // does not make the whole query fail.
  op.operation = calyra_sync::op_kind_from_text(r.get<std::string>(4)).value_or(calyra_sync::OpKind::Update);
  op.field = r.get<std::optional<std::string>>(5);
  // A NULL column means the operation had no value. That differs from a JSON null, which is stored
  // as text and comes back as a value.
  if (auto value = r.get<std::optional<std::string>>(6)) {
    // Stored by append() from a parsed value, so it always reads back.
    auto parsed = calyra_core::json::parse_value(*value);
    if (parsed) op.value = std::move(*parsed);
  }
  op.timestamp = r.get<std::string>(7);
  return op;
}

}  // namespace

// The Store is handed out only after the schema and the added columns are in place, so the other
// methods can rely on them.
StoreResult<std::unique_ptr<Store>> Store::open(const std::filesystem::path& file) {
  LET(conn, Connection::open(file.string()));
  // This comes first because the schema statements may already meet a lock held by another
  // connection; SQLite then retries for up to 5 seconds before it reports busy.
  TRY(conn.execute_batch("PRAGMA busy_timeout = 5000;"));
  TRY(conn.execute_batch(kSchema));
  // New files go through this loop too, since the CREATE statements lack these columns. Adding a
  // column to kSchema alone would not reach an existing file, where IF NOT EXISTS skips the whole
  // statement.
  for (const AddedColumn& added : kAddedColumns) {
    // ADD COLUMN has no IF NOT EXISTS form and fails on a column that is already there, so the
    // table is asked first.
    LET(present, conn.query_row<bool>("SELECT EXISTS (SELECT 1 FROM pragma_table_info(?1) WHERE name = ?2)",
                                      {added.table, added.column}));
    if (present) continue;
    // SQL parameters can stand for values but not for table or column names, so this statement is
    // put together as text.
    TRY(conn.execute_batch(std::string("ALTER TABLE ") + std::string(added.table) + " ADD COLUMN " +
                           std::string(added.column) + " " + std::string(added.declaration) + ";"));
  }
  // The constructor is private, so std::make_unique could not call it.
  return std::unique_ptr<Store>(new Store(std::move(conn)));
}

StoreResult<std::optional<std::string>> Store::create_user(const std::string& email,
                                                           const std::string& password_hash, bool verified,
                                                           const std::optional<std::string>& acquisition_source) {
  std::lock_guard lock(mutex_);
  // Asking first lets a taken address come back as an empty optional; the UNIQUE constraint would
  // report it as a database error. The lock covers both the check and the insert, so no other
  // thread of this Store can add the address in between.
  LET(taken, conn_.query_row<bool>("SELECT EXISTS (SELECT 1 FROM users WHERE email = ?1)", {email}));
  if (taken) return std::optional<std::string>();
  std::string id = calyra_core::new_uuid();
  TRY(conn_.execute(
      "INSERT INTO users (id, email, password_hash, email_verified, acquisition_source) VALUES (?1, ?2, ?3, ?4, ?5)",
      {id, email, password_hash, verified, acquisition_source}));
  return std::optional<std::string>(std::move(id));
}

StoreResult<std::optional<User>> Store::user_by_email(const std::string& email) {
  std::lock_guard lock(mutex_);
  auto user = conn_.query_one("SELECT id, email, password_hash, email_verified FROM users WHERE email = ?1",
                              {email}, user_of);
  if (user) return std::optional<User>(std::move(*user));
  if (user.error().is_no_rows()) return std::optional<User>();
  return std::unexpected(user.error());
}

StoreResult<std::optional<User>> Store::user_by_id(const std::string& id) {
  std::lock_guard lock(mutex_);
  auto user =
      conn_.query_one("SELECT id, email, password_hash, email_verified FROM users WHERE id = ?1", {id}, user_of);
  if (user) return std::optional<User>(std::move(*user));
  if (user.error().is_no_rows()) return std::optional<User>();
  return std::unexpected(user.error());
}

// An unknown id matches no row, which SQLite does not count as an error, so success does not prove
// that the user exists.
StoreResult<void> Store::set_verified(const std::string& user_id, bool verified) {
  std::lock_guard lock(mutex_);
  TRY(conn_.execute("UPDATE users SET email_verified = ?1 WHERE id = ?2", {verified, user_id}));
  return {};
}

// Changes the hash only. Refresh tokens stay valid until revoke_refresh_tokens_of() is called.
StoreResult<void> Store::set_password(const std::string& user_id, const std::string& password_hash) {
  std::lock_guard lock(mutex_);
  TRY(conn_.execute("UPDATE users SET password_hash = ?1 WHERE id = ?2", {password_hash, user_id}));
  return {};
}

StoreResult<void> Store::delete_user(const std::string& user_id) {
  std::lock_guard lock(mutex_);
  // The transaction ties the two deletes together: either both take effect or neither does.
  LET(tx, Transaction::begin(conn_));
  // The reports need their own DELETE because their user_id is no foreign key. The other tables
  // with a user_id follow from the users row through ON DELETE CASCADE.
  TRY(conn_.execute("DELETE FROM error_reports WHERE user_id = ?1", {user_id}));
  TRY(conn_.execute("DELETE FROM users WHERE id = ?1", {user_id}));
  return tx.commit();
}

// Fails when the digest is already stored or the user does not exist, by the primary key and the
// foreign key.
StoreResult<void> Store::add_refresh_token(const std::string& digest, const std::string& user_id) {
  std::lock_guard lock(mutex_);
  TRY(conn_.execute("INSERT INTO refresh_tokens (digest, user_id) VALUES (?1, ?2)", {digest, user_id}));
  return {};
}

// An unknown digest and a revoked one both give an empty optional, so the caller cannot tell them
// apart.
StoreResult<std::optional<std::string>> Store::refresh_token_owner(const std::string& digest) {
  std::lock_guard lock(mutex_);
  return conn_.query_optional<std::string>("SELECT user_id FROM refresh_tokens WHERE digest = ?1 AND revoked = 0",
                                           {digest});
}

// The row is kept and only marked. From then on refresh_token_owner() and the session counts leave
// it out.
StoreResult<void> Store::revoke_refresh_token(const std::string& digest) {
  std::lock_guard lock(mutex_);
  TRY(conn_.execute("UPDATE refresh_tokens SET revoked = 1 WHERE digest = ?1", {digest}));
  return {};
}

StoreResult<void> Store::revoke_refresh_tokens_of(const std::string& user_id) {
  std::lock_guard lock(mutex_);
  TRY(conn_.execute("UPDATE refresh_tokens SET revoked = 1 WHERE user_id = ?1", {user_id}));
  return {};
}

// expires_at is in Unix seconds, the unit find_ticket() compares it with. A new ticket starts
// unused through the column's default.
StoreResult<void> Store::add_ticket(const std::string& digest, const std::string& user_id, const std::string& kind,
                                    const std::string& subject, std::int64_t expires_at) {
  std::lock_guard lock(mutex_);
  TRY(conn_.execute("INSERT INTO tickets (digest, user_id, kind, subject, expires_at) VALUES (?1, ?2, ?3, ?4, ?5)",
                    {digest, user_id, kind, subject, expires_at}));
  return {};
}

// Unknown, used, expired and wrong-kind tickets all give an empty optional. The expiry second
// itself still counts: with expires_at 1000 the ticket is found at 1000 but not at 1001. Matching
// the kind keeps a ticket issued for one purpose from being accepted for another.
StoreResult<std::optional<Store::Ticket>> Store::find_ticket(const std::string& digest, const std::string& kind,
                                                             bool consume) {
  std::lock_guard lock(mutex_);
  auto found = conn_.query_one(
      "SELECT user_id, subject FROM tickets WHERE digest = ?1 AND kind = ?2 AND used = 0 "
      "AND expires_at >= CAST(strftime('%s', 'now') AS INTEGER)",
      {digest, kind}, [](const Row& r) { return Ticket{r.get<std::string>(0), r.get<std::string>(1)}; });
  if (!found) {
    if (found.error().is_no_rows()) return std::optional<Ticket>();
    return std::unexpected(found.error());
  }
  // The lock is still held from the lookup, so two threads of this Store cannot both use up the
  // same ticket.
  if (consume) TRY(conn_.execute("UPDATE tickets SET used = 1 WHERE digest = ?1", {digest}));
  return std::optional<Ticket>(std::move(*found));
}

// Inserts the device when it is new and otherwise updates it. first_seen_at is missing from the
// update part, so it keeps the time of the insert, while last_seen_at moves with every call.
StoreResult<void> Store::touch_device(const std::string& user_id, const DeviceSeen& d) {
  std::lock_guard lock(mutex_);
  // A push names only the device; what a pull told about it stays.
  TRY(conn_.execute(
      "INSERT INTO devices (user_id, device_id, device_name, platform, client_version, first_seen_at, last_seen_at) "
      "VALUES (?1, ?2, ?3, ?4, ?5, strftime('%Y-%m-%d %H:%M:%f', 'now'), strftime('%Y-%m-%d %H:%M:%f', 'now')) "
      "ON CONFLICT (user_id, device_id) DO UPDATE SET "
      "device_name = COALESCE(excluded.device_name, device_name), platform = COALESCE(excluded.platform, platform), "
      "client_version = COALESCE(excluded.client_version, client_version), last_seen_at = excluded.last_seen_at",
      {user_id, d.device_id, d.device_name, d.platform, d.client_version}));
  return {};
}

// device_id breaks ties between equal times, which keeps the order stable. The time here keeps its
// milliseconds, unlike in fleet().
StoreResult<std::vector<Device>> Store::devices(const std::string& user_id) {
  std::lock_guard lock(mutex_);
  return conn_.query_map(
      "SELECT device_id, device_name, platform, client_version, last_seen_at FROM devices WHERE user_id = ?1 "
      "ORDER BY last_seen_at DESC, device_id",
      {user_id}, [](const Row& r) {
        return Device{r.get<std::string>(0), r.get<std::optional<std::string>>(1),
                      r.get<std::optional<std::string>>(2), r.get<std::optional<std::string>>(3),
                      r.get<std::string>(4)};
      });
}

// The caller must hold mutex_. A user without operations gets 0, so the first one stored becomes
// number 1.
StoreResult<std::int64_t> Store::latest_seq_locked(const std::string& user_id) {
  return conn_.query_row<std::int64_t>("SELECT COALESCE(MAX(seq), 0) FROM operations WHERE user_id = ?1", {user_id});
}

// The caller must hold mutex_. Say entity A has operations of 100 and 50 bytes and a delete of 20,
// B has one of 80, and a live page holds 1000 bytes: kUsage gives 250 - 170 + 1000 = 1080. Its
// DISTINCT matters when an entity was deleted twice, as its bytes would otherwise be subtracted
// twice.
StoreResult<std::uint64_t> Store::usage_locked(const std::string& user_id) {
  LET(bytes, conn_.query_row<std::int64_t>(kUsage, {user_id}));
  // A negative sum is raised to 0 before the cast, which would otherwise turn it into a huge
  // unsigned number.
  return static_cast<std::uint64_t>(bytes < 0 ? 0 : bytes);
}

// Inserts the whole batch first and then measures, because deletes in the batch free bytes and the
// new usage cannot be had by adding up sizes. An empty batch changes nothing and reports the
// current number and usage.
StoreResult<AppendOutcome> Store::append(const std::string& user_id, const std::vector<SyncOperation>& ops,
                                         std::optional<std::uint64_t> quota) {
  std::lock_guard lock(mutex_);
  // Taken before any insert, as the quota check below needs the usage the account had without this
  // batch.
  LET(before, usage_locked(user_id));
  LET(tx, Transaction::begin(conn_));
  LET(seq, latest_seq_locked(user_id));
  for (const SyncOperation& op : ops) {
    ++seq;
    SyncOperation stored = op;
    // The number the operation came with is ignored and also left out of the measured JSON, so the
    // size does not depend on it.
    stored.seq.reset();
    // This text serves only to measure the size; the row stores the fields one by one.
    const std::string text = calyra_sync::to_json(stored);
    std::optional<std::string> value;
    // The value is stored as JSON text, the form operation_of() parses. An operation without a
    // value leaves the column NULL.
    if (op.value) value = calyra_core::json::to_compact(*op.value);
    TRY(conn_.execute(kInsertOp, {user_id, seq, op.device_id, calyra_sync::to_text(op.entity_type), op.entity_uuid,
                                  calyra_sync::to_text(op.operation), op.field, value, op.timestamp,
                                  static_cast<std::int64_t>(text.size())}));
  }
  // Runs on the same connection inside the open transaction, so it already sees the new rows.
  LET(after, usage_locked(user_id));
  // An account over its quota may still shrink. With a quota of 1000, a batch that takes the usage
  // from 1200 to 1100 is stored though it ends above the quota, while one from 900 to 1050 is
  // refused. Exactly 1000 is still allowed.
  if (quota && after > *quota && after > before) {
    tx.rollback();
    // On refusal latest_seq is a plain 0, not the account's latest number; the usage is what the
    // batch would have led to.
    return AppendOutcome{false, 0, after};
  }
  TRY(tx.commit());
  return AppendOutcome{true, seq, after};
}

// To read on, pass the seq of the last operation received. Numbers without gaps or with them work
// alike, as the query compares and does not count. SQLite takes a negative limit as no limit.
StoreResult<std::vector<SyncOperation>> Store::operations_after(const std::string& user_id, std::int64_t seq,
                                                                int limit) {
  std::lock_guard lock(mutex_);
  return conn_.query_map(kOpsAfter, {user_id, seq, limit}, operation_of);
}

// For callers outside the class. A method that already holds mutex_ must use latest_seq_locked(),
// since one thread cannot lock a std::mutex twice.
StoreResult<std::int64_t> Store::latest_seq(const std::string& user_id) {
  std::lock_guard lock(mutex_);
  return latest_seq_locked(user_id);
}

StoreResult<std::uint64_t> Store::usage(const std::string& user_id) {
  std::lock_guard lock(mutex_);
  return usage_locked(user_id);
}

StoreResult<void> Store::put_page_content(const std::string& user_id, const std::string& page_uuid,
                                          const std::string& bytes) {
  std::lock_guard lock(mutex_);
  // Bound as a blob so that length() in the usage sums counts bytes. For text it would count
  // characters and stop at the first zero byte.
  calyra_core::sql::Blob blob(bytes.begin(), bytes.end());
  // A second upload replaces the first, so a page has at most one content per user, and only the
  // newest counts in usage().
  TRY(conn_.execute("INSERT OR REPLACE INTO page_contents (user_id, page_uuid, content) VALUES (?1, ?2, ?3)",
                    {user_id, page_uuid, std::move(blob)}));
  return {};
}

// An empty optional means that no content is stored. Content of a deleted page is still returned,
// with page_deleted set, and the caller decides what to do with it.
StoreResult<std::optional<PageContent>> Store::page_content(const std::string& user_id, const std::string& page_uuid) {
  std::lock_guard lock(mutex_);
  LET(blob, conn_.query_optional<calyra_core::sql::Blob>(
                "SELECT content FROM page_contents WHERE user_id = ?1 AND page_uuid = ?2", {user_id, page_uuid}));
  if (!blob) return std::optional<PageContent>();
  LET(deleted, conn_.query_row<bool>(kPageDeleted, {user_id, page_uuid}));
  return std::optional<PageContent>(PageContent{std::string(blob->begin(), blob->end()), deleted});
}

// Contents of deleted pages are included and not marked, so the sizes here can add up to more than
// page_bytes().
StoreResult<std::vector<std::pair<std::string, std::string>>> Store::page_contents(const std::string& user_id) {
  std::lock_guard lock(mutex_);
  return conn_.query_map("SELECT page_uuid, content FROM page_contents WHERE user_id = ?1 ORDER BY page_uuid",
                         {user_id}, [](const Row& r) {
                           auto blob = r.get<calyra_core::sql::Blob>(1);
                           return std::pair(r.get<std::string>(0), std::string(blob.begin(), blob.end()));
                         });
}

// entity_type has to be the text append() stored, which comes from calyra_sync::to_text(). Delete
// operations are part of the result, and there is no limit on its length.
StoreResult<std::vector<SyncOperation>> Store::entity_operations(const std::string& user_id,
                                                                 std::string_view entity_type,
                                                                 const std::string& entity_uuid) {
  std::lock_guard lock(mutex_);
  return conn_.query_map(kEntityOps, {user_id, std::string(entity_type), entity_uuid}, operation_of);
}

StoreResult<std::string> Store::mail_state(const std::string& user_id) {
  std::lock_guard lock(mutex_);
  LET(state, conn_.query_optional<std::string>("SELECT state FROM mail_states WHERE user_id = ?1", {user_id}));
  return state.value_or("{}");
}

// Replaces the whole document, so a caller that changes one part has to write back the rest as
// well.
StoreResult<void> Store::put_mail_state(const std::string& user_id, const std::string& state) {
  std::lock_guard lock(mutex_);
  TRY(conn_.execute("INSERT OR REPLACE INTO mail_states (user_id, state) VALUES (?1, ?2)", {user_id, state}));
  return {};
}

// The table sets received_at by default. user_id is not checked against users, so a report can be
// stored for an id without an account; error_groups() then shows it without an email.
StoreResult<void> Store::add_error_report(const std::string& user_id, const ErrorReport& r, const std::string& raw) {
  std::lock_guard lock(mutex_);
  TRY(conn_.execute(
      "INSERT INTO error_reports (user_id, report, source, message, stack, route, app_version, fingerprint) "
      "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)",
      {user_id, raw, r.source, r.message, r.stack, r.route, r.app_version, r.fingerprint}));
  return {};
}

// kErrorGroups groups by source and fingerprint, then joins back to the newest report of each
// group for its texts. Reports 4, 9 and 12 with the same source and fingerprint become one entry
// with id 12 and count 3. A report without a fingerprint gets a key made from its own id, such as
// "report 7", and so stands alone. Where message is NULL, the raw report takes its place.
StoreResult<std::vector<ErrorGroup>> Store::error_groups(int limit) {
  std::lock_guard lock(mutex_);
  return conn_.query_map(kErrorGroups, {limit}, [](const Row& r) {
    return ErrorGroup{r.get<std::int64_t>(0), r.get<std::string>(1), r.get<std::string>(2),
                      r.get<std::optional<std::string>>(3), r.get<std::optional<std::string>>(4),
                      r.get<std::int64_t>(5), r.get<std::optional<std::string>>(6), r.get<std::string>(7),
                      r.get<std::optional<std::string>>(8)};
  });
}

// Joins source and fingerprint into one key, the same pair error_groups() groups by: fingerprint
// "abc" from "web" and from "server" counts as two.
StoreResult<std::int64_t> Store::distinct_errors_24h() {
  std::lock_guard lock(mutex_);
  return conn_.query_row<std::int64_t>(
      "SELECT COUNT(DISTINCT COALESCE(source, 'unknown') || '|' || COALESCE(fingerprint, 'report ' || id)) "
      "FROM error_reports WHERE received_at >= strftime('%Y-%m-%d %H:%M:%f', 'now', '-1 day')",
      {});
}

// Counts reports, not distinct errors, so one error sent five times adds 5. A source with no
// report in that time is missing from the list.
StoreResult<std::vector<std::pair<std::string, std::int64_t>>> Store::error_counts_by_source_24h() {
  std::lock_guard lock(mutex_);
  return conn_.query_map(
      "SELECT COALESCE(source, 'unknown'), COUNT(*) FROM error_reports "
      "WHERE received_at >= strftime('%Y-%m-%d %H:%M:%f', 'now', '-1 day') GROUP BY 1 ORDER BY 1",
      {}, [](const Row& r) { return std::pair(r.get<std::string>(0), r.get<std::int64_t>(1)); });
}

// op_count covers every stored operation, also those of deleted entities, which usage() leaves
// out.
StoreResult<std::vector<UserSummary>> Store::user_summaries() {
  std::lock_guard lock(mutex_);
  return conn_.query_map(kUserSummaries, {}, [](const Row& r) {
    return UserSummary{r.get<std::string>(0), r.get<std::string>(1), r.get<bool>(2), r.get<std::string>(3),
                       r.get<std::optional<std::string>>(4), r.get<std::int64_t>(5), r.get<std::int64_t>(6),
                       r.get<std::int64_t>(7), r.get<std::optional<std::string>>(8)};
  });
}

// Starts from the devices table, so a user without a device does not appear.
StoreResult<std::vector<FleetDevice>> Store::fleet() {
  std::lock_guard lock(mutex_);
  return conn_.query_map(kFleet, {}, [](const Row& r) {
    return FleetDevice{r.get<std::string>(0), r.get<std::string>(1), r.get<std::string>(2),
                       r.get<std::optional<std::string>>(3), r.get<std::optional<std::string>>(4),
                       r.get<std::optional<std::string>>(5), r.get<std::string>(6), r.get<std::string>(7)};
  });
}

// All the queries run under one hold of the lock, so no other call on this Store can change the
// data between two figures.
StoreResult<ServerTotals> Store::totals() {
  std::lock_guard lock(mutex_);
  ServerTotals t;
  LET(users, conn_.query_row<std::int64_t>("SELECT COUNT(*) FROM users", {}));
  LET(devices, conn_.query_row<std::int64_t>("SELECT COUNT(*) FROM devices", {}));
  LET(sessions, conn_.query_row<std::int64_t>("SELECT COUNT(*) FROM refresh_tokens WHERE revoked = 0", {}));
  // The time span is bound as ?1, so one text serves both 7 and 30 days. DISTINCT makes a user
  // with several devices count once.
  constexpr std::string_view kActive =
      "SELECT COUNT(DISTINCT user_id) FROM devices WHERE last_seen_at >= strftime('%Y-%m-%d %H:%M:%f', 'now', ?1)";
  LET(week, conn_.query_row<std::int64_t>(kActive, {"-7 days"}));
  LET(month, conn_.query_row<std::int64_t>(kActive, {"-30 days"}));
  // date() gives a bare day, which as text sorts before any time on that day, so the first day
  // counts in full. On 30 March the bound is 1 March, which makes 30 days including today. Days
  // without sign-ups are missing, not listed as 0.
  LET(signups, conn_.query_map(
      "SELECT substr(created_at, 1, 10) AS day, COUNT(*) FROM users "
      "WHERE created_at >= date('now', '-29 days') GROUP BY day ORDER BY day",
      {}, [](const Row& r) { return std::pair(r.get<std::string>(0), r.get<std::int64_t>(1)); }));
  t.users = users;
  t.devices = devices;
  t.active_sessions = sessions;
  t.active_users_7d = week;
  t.active_users_30d = month;
  t.signups_by_day = std::move(signups);
  return t;
}

StoreResult<std::uint64_t> Store::page_bytes(const std::string& user_id) {
  std::lock_guard lock(mutex_);
  LET(bytes, conn_.query_row<std::int64_t>(kPageBytes, {user_id}));
  // Needs no lower bound as usage_locked() does, because a sum of lengths is never negative.
  return static_cast<std::uint64_t>(bytes);
}

// RETURNING gives back the id SQLite chose, which finish_mail_job() needs later. The id and
// created_at in job are ignored.
StoreResult<std::int64_t> Store::add_mail_job(const std::string& user_id, const MailJob& job) {
  std::lock_guard lock(mutex_);
  return conn_.query_row<std::int64_t>(
      "INSERT INTO mail_jobs (user_id, kind, email, account_uuid, status, attempts, last_error) "
      "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7) RETURNING id",
      {user_id, job.kind, job.email, job.account_uuid, job.status, job.attempts, job.last_error});
}

// Each call counts as one attempt, whether it succeeded or failed. last_error is overwritten every
// time, so passing no error clears the text of an earlier failure.
StoreResult<void> Store::finish_mail_job(std::int64_t id, bool sent, const std::optional<std::string>& error) {
  std::lock_guard lock(mutex_);
  TRY(conn_.execute("UPDATE mail_jobs SET status = ?2, attempts = attempts + 1, last_error = ?3 WHERE id = ?1",
                    {id, sent ? "done" : "failed", error}));
  return {};
}

// A status that no job has is missing from the list, so a reader should take its absence as 0.
StoreResult<std::vector<std::pair<std::string, std::int64_t>>> Store::mail_job_counts() {
  std::lock_guard lock(mutex_);
  return conn_.query_map("SELECT status, COUNT(*) FROM mail_jobs GROUP BY status ORDER BY status", {},
                         [](const Row& r) { return std::pair(r.get<std::string>(0), r.get<std::int64_t>(1)); });
}

// The newest jobs are those with the highest id, which does not depend on two jobs having
// different creation times.
StoreResult<std::vector<MailJob>> Store::recent_mail_jobs(int limit) {
  std::lock_guard lock(mutex_);
  return conn_.query_map(
      "SELECT id, kind, email, account_uuid, status, attempts, last_error, substr(created_at, 1, 19) "
      "FROM mail_jobs ORDER BY id DESC LIMIT ?1",
      {limit}, [](const Row& r) {
        return MailJob{r.get<std::int64_t>(0), r.get<std::string>(1), r.get<std::string>(2),
                       r.get<std::optional<std::string>>(3), r.get<std::string>(4), r.get<std::int64_t>(5),
                       r.get<std::optional<std::string>>(6), r.get<std::string>(7)};
      });
}

// Turning the flag off stores a row with 0, which flag_for_all() reads the same as no row at all.
StoreResult<void> Store::set_flag_for_all(const std::string& flag, bool on) {
  std::lock_guard lock(mutex_);
  TRY(conn_.execute("INSERT OR REPLACE INTO feature_flags (flag, enabled_for_all) VALUES (?1, ?2)", {flag, on}));
  return {};
}

// Does not look at the per-user list; a caller that wants to know whether one account has the flag
// must also ask flag_users().
StoreResult<bool> Store::flag_for_all(const std::string& flag) {
  std::lock_guard lock(mutex_);
  LET(on, conn_.query_optional<bool>("SELECT enabled_for_all FROM feature_flags WHERE flag = ?1", {flag}));
  return on.value_or(false);
}

// Here the row itself means on, and turning off deletes it. OR IGNORE makes turning on twice
// harmless, but an unknown user still fails, since SQLite does not ignore foreign key errors. The
// setting for all accounts is left alone.
StoreResult<void> Store::set_flag_for_user(const std::string& flag, const std::string& user_id, bool on) {
  std::lock_guard lock(mutex_);
  if (on) {
    TRY(conn_.execute("INSERT OR IGNORE INTO feature_flag_users (flag, user_id) VALUES (?1, ?2)", {flag, user_id}));
  } else {
    TRY(conn_.execute("DELETE FROM feature_flag_users WHERE flag = ?1 AND user_id = ?2", {flag, user_id}));
  }
  return {};
}

// Deleted accounts do not show up, as their rows go with the user through the cascade.
StoreResult<std::vector<std::string>> Store::flag_users(const std::string& flag) {
  std::lock_guard lock(mutex_);
  return conn_.query_map("SELECT user_id FROM feature_flag_users WHERE flag = ?1 ORDER BY user_id", {flag},
                         [](const Row& r) { return r.get<std::string>(0); });
}

// Counts all stored reports, with no time window, unlike the 24-hour and 30-day queries above.
StoreResult<std::int64_t> Store::error_report_count() {
  std::lock_guard lock(mutex_);
  return conn_.query_row<std::int64_t>("SELECT count(*) FROM error_reports", {});
}

// Uses the same format as the schema's time defaults, UTC with milliseconds, so the result can be
// compared with stored times as text.
StoreResult<std::string> Store::now_timestamp() {
  std::lock_guard lock(mutex_);
  return conn_.query_row<std::string>("SELECT strftime('%Y-%m-%d %H:%M:%f', 'now')", {});
}

}  // namespace devserver
