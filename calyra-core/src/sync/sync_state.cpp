/*
 * Keeps sync progress and the device's identity as text rows in the sync_state key-value table.
 * The typed accessors go through get_sync_state and set_sync_state, which tell a database error
 * from a missing key: the first is a failure, the second an empty optional. Each accessor then
 * chooses its own fallback for a missing key.
 */
#include "calyra_core/sync/sync_state.h"

#include <charconv>

#include "calyra_core/uuid.h"

namespace calyra_core::sync {
namespace {

constexpr std::string_view kLastServerSeq = "last_server_seq";
constexpr std::string_view kDeviceId = "device_id";

// An optional single sign followed by one or more digits and nothing else,
// within the signed 64-bit range.
std::optional<std::int64_t> parse_seq(std::string_view text) {
  std::size_t digits = 0;
  if (!text.empty() && (text[0] == '+' || text[0] == '-')) digits = 1;
  // Refuses empty text and a lone sign, and so makes text[0] below valid to read.
  if (digits == text.size()) return std::nullopt;
  for (std::size_t i = digits; i < text.size(); ++i) {
    if (text[i] < '0' || text[i] > '9') return std::nullopt;
  }
  // from_chars reads a "-" but not a "+".
  if (text[0] == '+') text.remove_prefix(1);
  std::int64_t out = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
  // The digits are already checked, so what is left to fail here is a number outside the 64-bit
  // range.
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return out;
}

}  // namespace

CoreResult<std::optional<std::string>> get_sync_state(const sql::Connection& conn, std::string_view key) {
  return conn.query_optional<std::string>("SELECT value FROM sync_state WHERE key = ?1", {key});
}

CoreResult<void> set_sync_state(const sql::Connection& conn, std::string_view key, std::string_view value) {
  auto done = conn.execute("INSERT OR REPLACE INTO sync_state (key, value) VALUES (?1, ?2)", {key, value});
  if (!done) return fail(done.error());
  return {};
}

CoreResult<void> delete_sync_state(const sql::Connection& conn, std::string_view key) {
  auto done = conn.execute("DELETE FROM sync_state WHERE key = ?1", {key});
  if (!done) return fail(done.error());
  return {};
}

// A missing or unreadable value counts as 0, while a database error is passed on: "+12" gives 12,
// "12a" gives 0.
CoreResult<std::int64_t> get_last_server_seq(const sql::Connection& conn) {
  auto stored = get_sync_state(conn, kLastServerSeq);
  if (!stored) return fail(stored.error());
  if (!*stored) return 0;
  return parse_seq(**stored).value_or(0);
}

CoreResult<void> set_last_server_seq(const sql::Connection& conn, std::int64_t seq) {
  return set_sync_state(conn, kLastServerSeq, std::to_string(seq));
}

// The new id is returned only after it is stored, so a failed write never hands out an id that the
// next call would not find.
CoreResult<std::string> get_or_create_device_id(const sql::Connection& conn) {
  auto stored = get_sync_state(conn, kDeviceId);
  if (!stored) return fail(stored.error());
  if (*stored) return std::move(**stored);
  std::string id = new_uuid();
  if (auto done = set_sync_state(conn, kDeviceId, id); !done) return fail(done.error());
  return id;
}

}  // namespace calyra_core::sync
