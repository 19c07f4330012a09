#include "app_lib/commands/history.h"

#include <filesystem>
#include <system_error>
#include <utility>

#include "app_lib/commands/store.h"
#include "calyra_core/paths.h"

namespace app_lib::commands {

namespace local = calyra_app_shared::local;
namespace fs = std::filesystem;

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
  return run_local(state, local::history_feed, std::move(before_id), limit, std::move(entity_types));
}

CommandResult<std::vector<HistoryEntryDto>> entity_history(AppState& state, std::string uuid,
                                                           std::optional<std::int64_t> before_id, std::int64_t limit) {
  return run_local(state, local::entity_history, std::move(uuid), std::move(before_id), limit);
}

CommandResult<std::vector<SearchHitDto>> search_all(AppState& state, std::string query) {
  return run_local(state, local::search_all, std::move(query));
}

CommandResult<nlohmann::json> storage_breakdown(AppState& state) {
  // The slot is released before the folder is read, so a background task
  // is not kept waiting on the scan.
  auto categories = run_local(state, local::storage_categories);
  if (!categories) return std::unexpected(std::move(categories.error()));
  if (auto pages = offline_copy_bytes(state); pages > 0) (*categories)[std::string(kReadingCategory)] += pages;
  return nlohmann::json(*categories);
}

}  // namespace app_lib::commands
