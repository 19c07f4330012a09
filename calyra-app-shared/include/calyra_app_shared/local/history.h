// The local commands of history: their bodies on the open database and their
// interface records, shared by the desktop command layer and the browser engine.
#pragma once

#include <cstdint>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "calyra_app_shared/local/frame.h"
#include "calyra_app_shared/local/record_json.h"
#include "calyra_core/models/global_search.h"
#include "calyra_core/models/history.h"
#include "calyra_core/sqlite.h"

namespace calyra_app_shared::local {

struct HistoryEntryDto : calyra_core::models::history::HistoryEntry {
  static constexpr auto kJsonFields = std::tuple{json_field("id", &HistoryEntryDto::id),
                                                 json_field("entityType", &HistoryEntryDto::entity_type),
                                                 json_field("entityUuid", &HistoryEntryDto::entity_uuid),
                                                 json_field("operation", &HistoryEntryDto::operation),
                                                 json_field("field", &HistoryEntryDto::field),
                                                 json_field("value", &HistoryEntryDto::value),
                                                 json_field("opTimestamp", &HistoryEntryDto::op_timestamp),
                                                 json_field("recordedAt", &HistoryEntryDto::recorded_at),
                                                 json_field("origin", &HistoryEntryDto::origin),
                                                 json_field("deviceId", &HistoryEntryDto::device_id),
                                                 json_field("scopeUuid", &HistoryEntryDto::scope_uuid),
                                                 json_field("entityLabel", &HistoryEntryDto::entity_label),
                                                 json_field("scopeLabel", &HistoryEntryDto::scope_label)};
};

// rank is written as null when it is not finite.
struct SearchHitDto : calyra_core::models::global_search::SearchHit {
  static constexpr auto kJsonFields = std::tuple{json_field("kind", &SearchHitDto::kind),
                                                 json_field("id", &SearchHitDto::id),
                                                 json_field("uuid", &SearchHitDto::uuid),
                                                 json_field("title", &SearchHitDto::title),
                                                 json_field("snippet", &SearchHitDto::snippet),
                                                 json_field("rank", &SearchHitDto::rank),
                                                 json_field("context", &SearchHitDto::context),
                                                 json_field("parentId", &SearchHitDto::parent_id),
                                                 json_field("parentUuid", &SearchHitDto::parent_uuid),
                                                 json_field("extra", &SearchHitDto::extra)};
};

// History rows with an id below `before_id` (no bound when absent), newest
// first, at most `limit`, of the given kinds (every kind when none is left).
Answer<std::vector<HistoryEntryDto>> history_feed(const calyra_core::sql::Connection& db,
                                                  std::optional<std::int64_t> before_id, std::int64_t limit,
                                                  std::vector<std::string> entity_types);
// The same paging over the rows whose entity or scope is `uuid`.
Answer<std::vector<HistoryEntryDto>> entity_history(const calyra_core::sql::Connection& db, std::string uuid,
                                                    std::optional<std::int64_t> before_id, std::int64_t limit);
// At most 60 hits, best first; an empty query finds nothing.
Answer<std::vector<SearchHitDto>> search_all(const calyra_core::sql::Connection& db, std::string query);
// Category name -> bytes of the database's rows.
Answer<std::map<std::string, std::int64_t>> storage_categories(const calyra_core::sql::Connection& db);
// The same as a JSON object of integers.
Answer<nlohmann::json> storage_breakdown(const calyra_core::sql::Connection& db);

}  // namespace calyra_app_shared::local
