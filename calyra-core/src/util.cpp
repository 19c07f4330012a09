/*
 * Small queries and timestamp rules shared by code that applies or records operations. The
 * last-writer-wins checks fetch a stored timestamp and let older_than decide, while now_ts
 * supplies timestamps that sort after the newest log row. Timestamps are compared as plain text,
 * so they order by time only while they share one fixed-width format.
 */
#include "calyra_core/util.h"

#include <algorithm>
#include <cstring>

namespace calyra_core::util {
namespace {

// The first column of `row`, or null when the row has none.
const SqlValue* first(const SqlRow& row) { return row.empty() ? nullptr : &row[0]; }

}  // namespace

EngineResult<bool> exists(SqlConn& conn, std::string_view sql, std::string_view key) {
  auto row = conn.query_opt(sql, {SqlValue(key)});
  if (!row) return engine_fail(row.error());
  return row->has_value();
}

// No row, no column and a non-integer value all give an empty optional; only a failed query is an
// error.
EngineResult<std::optional<std::int64_t>> query_id(SqlConn& conn, std::string_view sql, std::string_view key) {
  auto row = conn.query_opt(sql, {SqlValue(key)});
  if (!row) return engine_fail(row.error());
  const SqlValue* col = *row ? first(**row) : nullptr;
  const std::int64_t* id = col ? col->integer() : nullptr;
  return id ? std::optional<std::int64_t>(*id) : std::nullopt;
}

// Strictly older: equal timestamps give false, so a tie keeps the stored row. A proper prefix
// counts as older, as "10:00" does against "10:00:01".
bool older_than(std::string_view stored, std::string_view op_timestamp) {
  // memcmp compares as unsigned bytes, whatever the signedness of char.
  const std::size_t n = std::min(stored.size(), op_timestamp.size());
  // The zero check keeps memcmp away from the null pointer an empty view may hold.
  const int c = n ? std::memcmp(stored.data(), op_timestamp.data(), n) : 0;
  return c < 0 || (c == 0 && stored.size() < op_timestamp.size());
}

// A missing row or a stored value that is not text refuses the operation.
EngineResult<bool> lww_passes(SqlConn& conn, std::string_view sql, std::string_view uuid,
                              std::string_view op_timestamp) {
  auto row = conn.query_opt(sql, {SqlValue(uuid)});
  if (!row) return engine_fail(row.error());
  const SqlValue* col = *row ? first(**row) : nullptr;
  const std::string* stored = col ? col->text() : nullptr;
  return stored && older_than(*stored, op_timestamp);
}

// Unlike lww_passes, lets the operation through when the row exists but holds no text timestamp.
EngineResult<bool> lww_passes_nullable(SqlConn& conn, std::string_view sql, std::string_view uuid,
                                       std::string_view op_timestamp) {
  auto row = conn.query_opt(sql, {SqlValue(uuid)});
  if (!row) return engine_fail(row.error());
  if (!*row) return false;  // no row: an update never creates one
  const SqlValue* col = first(**row);
  const std::string* stored = col ? col->text() : nullptr;
  return !stored || older_than(*stored, op_timestamp);
}

EngineResult<std::string> now_ts(SqlConn& conn) {
  // The later of the clock and the last logged time plus one millisecond: with 10:00:00.500 logged
  // and the clock back at 10:00:00.000, the result ends in 10:00:00.501. COALESCE matters for an
  // empty log, since SQLite's two-argument MAX returns NULL if either side is NULL.
  static constexpr std::string_view kSql =
      "SELECT MAX(strftime('%Y-%m-%d %H:%M:%f','now'), COALESCE((SELECT strftime('%Y-%m-%d %H:%M:%f', "
      "timestamp, '+0.001 seconds') FROM sync_log ORDER BY id DESC LIMIT 1), ''))";
  auto row = conn.query_opt(kSql, {});
  if (!row) return engine_fail(row.error());
  if (!*row || (*row)->empty()) return std::string();
  const std::string* ts = (**row)[0].text();
  return ts ? *ts : std::string();
}

}  // namespace calyra_core::util
