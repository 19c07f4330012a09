// Reading the history: the global feed and one entity's (or container's)
// activity, newest first, paged backwards by row id.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "calyra_core/error.h"
#include "calyra_core/sqlite.h"

namespace calyra_core::models::history {

// One history row with two display labels read from the current rows.
struct HistoryEntry {
  std::int64_t id = 0;  // the paging cursor
  std::string entity_type;
  std::string entity_uuid;
  std::string operation;  // "create", "update" or "delete"
  std::optional<std::string> field;
  std::optional<std::string> value;  // the operation's JSON payload, verbatim
  std::string op_timestamp;
  std::string recorded_at;
  std::string origin;  // "local", "remote" or "seed"
  std::optional<std::string> device_id;
  std::optional<std::string> scope_uuid;
  std::optional<std::string> entity_label;  // NULL when the subject has no (non-empty) name
  std::optional<std::string> scope_label;
};

// The largest page one call returns; smaller than 1 asks for 1.
inline constexpr std::int64_t kMaxLimit = 500;

// The feed: rows with id < `before` (all when absent), newest first, at most
// `limit` (clamped to 1..500), restricted to `entity_types` when any of them
// is non-empty after reduction to [a-z0-9_].
CoreResult<std::vector<HistoryEntry>> feed(const sql::Connection& conn, std::optional<std::int64_t> before,
                                           std::int64_t limit, const std::vector<std::string>& entity_types);

// Every row whose entity or scope is `uuid`: for a container its own rows
// and the rows of everything scoped to it. Same paging as feed().
CoreResult<std::vector<HistoryEntry>> for_entity(const sql::Connection& conn, const std::string& uuid,
                                                 std::optional<std::int64_t> before, std::int64_t limit);

// The entity type reduced to lower-case ASCII letters, digits and "_".
std::string reduce_type_filter(std::string_view type);

// The statement feed() runs for `type_count` filter types, exposed for the
// benchmark's raw baseline.
std::string feed_statement(std::size_t type_count);

}  // namespace calyra_core::models::history
