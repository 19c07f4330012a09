#include "app_lib/commands/history.h"

#include <filesystem>
#include <map>
#include <system_error>
#include <utility>

#include "answers.h"
#include "app_lib/commands/store.h"
#include "calyra_core/models/storage.h"
#include "calyra_core/paths.h"

namespace app_lib::commands {

namespace fs = std::filesystem;
namespace history = calyra_core::models::history;
namespace global_search = calyra_core::models::global_search;
using calyra_core::sql::Connection;

HistoryEntryDto HistoryEntryDto::from(history::HistoryEntry row) {
  return {row.id,
          std::move(row.entity_type),
          std::move(row.entity_uuid),
          std::move(row.operation),
          std::move(row.field),
          std::move(row.value),
          std::move(row.op_timestamp),
          std::move(row.recorded_at),
          std::move(row.origin),
          std::move(row.device_id),
          std::move(row.scope_uuid),
          std::move(row.entity_label),
          std::move(row.scope_label)};
}

SearchHitDto SearchHitDto::from(global_search::SearchHit row) {
  return {std::move(row.kind),    row.id,        std::move(row.uuid),        std::move(row.title),
          std::move(row.snippet), row.rank,      std::move(row.context),     row.parent_id,
          std::move(row.parent_uuid), std::move(row.extra)};
}

namespace {

constexpr std::string_view kReadingCategory = "reading";
constexpr std::string_view kOfflineCopyExtension = ".mhtml";

// The bytes of the offline copies directly in the signed-in user's pages
// folder; 0 when nobody is signed in or nothing can be listed.
std::int64_t offline_copy_bytes(const AppState& state) {
  auto tokens = state.api.tokens();
  if (!tokens) return 0;
  auto data_dir = calyra_core::paths::project_data_dir(store_name());
  if (!data_dir) return 0;
  auto dir = calyra_core::paths::user_pages_dir(*data_dir, tokens->user_id);
  if (!dir) return 0;
  std::int64_t sum = 0;
  std::error_code ec;
  for (fs::directory_iterator it(*dir, ec), end; !ec && it != end; it.increment(ec)) {
    // Byte for byte: "x.MHTML" is not a copy the cache keeps.
    if (it->path().extension().native() != kOfflineCopyExtension) continue;
    std::error_code size_ec;
    auto size = it->file_size(size_ec);
    if (!size_ec) sum += static_cast<std::int64_t>(size);
  }
  return sum;
}

}  // namespace

CommandResult<std::vector<HistoryEntryDto>> history_feed(AppState& state, std::optional<std::int64_t> before_id,
                                                         std::int64_t limit, std::vector<std::string> entity_types) {
  return with_db(state, [&](const Connection& conn) {
    return detail::as_records<HistoryEntryDto>(history::feed(conn, before_id, limit, entity_types));
  });
}

CommandResult<std::vector<HistoryEntryDto>> entity_history(AppState& state, std::string uuid,
                                                           std::optional<std::int64_t> before_id, std::int64_t limit) {
  return with_db(state, [&](const Connection& conn) {
    return detail::as_records<HistoryEntryDto>(history::for_entity(conn, uuid, before_id, limit));
  });
}

CommandResult<std::vector<SearchHitDto>> search_all(AppState& state, std::string query) {
  return with_db(state,
                 [&](const Connection& conn) { return detail::as_records<SearchHitDto>(global_search::search(conn, query)); });
}

CommandResult<nlohmann::json> storage_breakdown(AppState& state) {
  // The slot is released before the folder is read, so a background task
  // is not kept waiting on the scan.
  auto categories = with_db(state, [](const Connection& conn) {
    return calyra_core::models::storage::usage_by_category(conn);
  });
  if (!categories) return std::unexpected(std::move(categories.error()));
  if (auto pages = offline_copy_bytes(state); pages > 0) (*categories)[std::string(kReadingCategory)] += pages;
  return nlohmann::json(*categories);
}

}  // namespace app_lib::commands
