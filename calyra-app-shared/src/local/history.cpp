/*
 * Answers history, search and storage requests from the local database. The queries run inside
 * in_frame, and history and search rows become lists of DTOs through as_records. Storage use is
 * offered as a typed map and as JSON, the second built from the first.
 */
#include "calyra_app_shared/local/history.h"

#include <map>
#include <utility>

#include "calyra_app_shared/local/answers.h"
#include "calyra_core/models/storage.h"

namespace calyra_app_shared::local {

namespace history = calyra_core::models::history;
namespace global_search = calyra_core::models::global_search;
using calyra_core::sql::Connection;

Answer<std::vector<HistoryEntryDto>> history_feed(const calyra_core::sql::Connection& db,
                                                  std::optional<std::int64_t> before_id, std::int64_t limit,
                                                  std::vector<std::string> entity_types) {
  return in_frame(db, [&](const Connection& conn) {
    // before_id stays optional down to the model, so a request without a starting point needs no
    // special id value.
    return detail::as_records<HistoryEntryDto>(history::feed(conn, before_id, limit, entity_types));
  });
}

Answer<std::vector<HistoryEntryDto>> entity_history(const calyra_core::sql::Connection& db, std::string uuid,
                                                    std::optional<std::int64_t> before_id, std::int64_t limit) {
  return in_frame(db, [&](const Connection& conn) {
    return detail::as_records<HistoryEntryDto>(history::for_entity(conn, uuid, before_id, limit));
  });
}

Answer<std::vector<SearchHitDto>> search_all(const calyra_core::sql::Connection& db, std::string query) {
  return in_frame(
      db, [&](const Connection& conn) { return detail::as_records<SearchHitDto>(global_search::search(conn, query)); });
}

Answer<std::map<std::string, std::int64_t>> storage_categories(const calyra_core::sql::Connection& db) {
  return in_frame(db, [](const Connection& conn) { return calyra_core::models::storage::usage_by_category(conn); });
}

Answer<nlohmann::json> storage_breakdown(const calyra_core::sql::Connection& db) {
  auto categories = storage_categories(db);
  // The error has to leave here, because the map behind *categories exists only on success.
  if (!categories) return calyra::unexpected(std::move(categories.error()));
  // A map with string keys becomes a JSON object, so a map of "notes" to 10 gives {"notes":10}.
  // The parentheses matter: with braces the library's initializer-list constructor could wrap the
  // object in an array.
  return nlohmann::json(*categories);
}

}  // namespace calyra_app_shared::local
