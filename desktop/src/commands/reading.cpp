#include "app_lib/commands/reading.h"

#include <utility>

#include "app_lib/commands/store.h"
#include "calyra_app_shared/mutations/reading_list.h"
#include "calyra_app_shared/sync_engine/offline_cache.h"
#include "calyra_core/paths.h"
#include "answers.h"

namespace app_lib::commands {

namespace mutations = calyra_app_shared::mutations;
namespace reading_list = calyra_core::models::reading_list;
namespace saved_page = calyra_core::models::saved_page;
using calyra_core::sql::Connection;

ReadingListDto ReadingListDto::from(reading_list::ReadingList row) {
  return {row.id, std::move(row.uuid), std::move(row.name)};
}

SavedPageDto SavedPageDto::from(saved_page::SavedPage row) {
  return {row.id,
          std::move(row.uuid),
          row.reading_list_id,
          std::move(row.url),
          std::move(row.title),
          std::move(row.excerpt),
          row.completed,
          std::move(row.completed_at),
          std::move(row.archived_at),
          std::move(row.content_status),
          std::move(row.favicon)};
}

namespace {

// Runs the change, and once the slot is released and only when the change
// succeeded, the prune.
template <class Body>
CommandResult<std::monostate> change_then_prune(AppState& state, Body&& body) {
  auto answer = with_db(state, [&](const Connection& conn) { return detail::as_null(body(conn)); });
  if (answer) prune_offline_pages(state);
  return answer;
}

}  // namespace

void prune_offline_pages(AppState& state) {
  auto tokens = state.api.tokens();
  if (!tokens) return;
  auto data_dir = calyra_core::paths::project_data_dir(store_name());
  if (!data_dir) return;
  // What the prune met does not change the command's answer; the sweep
  // tries again within a minute.
  (void)calyra_app_shared::sync_engine::prune_offline_cache(*state.db, *data_dir, tokens->user_id);
}

CommandResult<std::int64_t> add_reading_list(AppState& state, std::string name) {
  return with_db(state, [&](const Connection& conn) { return mutations::add_reading_list(conn, name); });
}

CommandResult<std::monostate> rename_reading_list(AppState& state, std::int64_t list_id, std::string name) {
  return with_db(state, [&](const Connection& conn) {
    return detail::as_null(mutations::rename_reading_list(conn, list_id, name));
  });
}

CommandResult<std::monostate> delete_reading_list(AppState& state, std::int64_t list_id) {
  return change_then_prune(state, [&](const Connection& conn) { return mutations::delete_reading_list(conn, list_id); });
}

CommandResult<std::vector<ReadingListDto>> list_reading_lists(AppState& state) {
  return with_db(state, [](const Connection& conn) { return detail::as_records<ReadingListDto>(reading_list::list(conn)); });
}

CommandResult<std::int64_t> add_saved_page(AppState& state, std::int64_t reading_list_id, std::string url,
                                           std::string title) {
  return with_db(state,
                 [&](const Connection& conn) { return mutations::add_saved_page(conn, reading_list_id, url, title); });
}

CommandResult<std::monostate> move_saved_page(AppState& state, std::int64_t page_id, std::int64_t target_list_id) {
  return with_db(state, [&](const Connection& conn) {
    return detail::as_null(mutations::move_saved_page(conn, page_id, target_list_id));
  });
}

CommandResult<std::monostate> delete_saved_page(AppState& state, std::int64_t page_id) {
  return change_then_prune(state, [&](const Connection& conn) { return mutations::delete_saved_page(conn, page_id); });
}

CommandResult<std::monostate> set_page_archived(AppState& state, std::int64_t page_id, bool archived) {
  return with_db(state, [&](const Connection& conn) {
    return detail::as_null(mutations::set_page_archived(conn, page_id, archived));
  });
}

CommandResult<std::monostate> set_page_completed(AppState& state, std::int64_t page_id, bool completed,
                                                 std::string completed_on) {
  // Always present, so the model's fallback to today is never used.
  const std::optional<std::string> date = std::move(completed_on);
  return change_then_prune(
      state, [&](const Connection& conn) { return mutations::set_page_completed(conn, page_id, completed, date); });
}

CommandResult<std::vector<SavedPageDto>> list_saved_pages(AppState& state, std::int64_t reading_list_id) {
  return with_db(state, [&](const Connection& conn) {
    return detail::as_records<SavedPageDto>(saved_page::list_for_list(conn, reading_list_id));
  });
}

CommandResult<std::vector<SavedPageDto>> list_saved_pages_with_archived(AppState& state,
                                                                        std::int64_t reading_list_id) {
  return with_db(state, [&](const Connection& conn) {
    return detail::as_records<SavedPageDto>(saved_page::list_for_list_with(conn, reading_list_id, true));
  });
}

CommandResult<std::vector<SavedPageDto>> list_saved_pages_created_in_range(AppState& state, std::string from,
                                                                           std::string to) {
  return with_db(state, [&](const Connection& conn) {
    return detail::as_records<SavedPageDto>(saved_page::list_created_in_range(conn, from, to));
  });
}

CommandResult<std::vector<SavedPageDto>> list_saved_pages_completed_in_range(AppState& state, std::string from,
                                                                             std::string to) {
  return with_db(state, [&](const Connection& conn) {
    return detail::as_records<SavedPageDto>(saved_page::list_completed_in_range(conn, from, to));
  });
}

CommandResult<UnreadPageCounts> unread_page_counts(AppState& state) {
  return with_db(state, [](const Connection& conn) -> calyra_core::CoreResult<UnreadPageCounts> {
    auto counts = saved_page::unread_counts(conn);
    if (!counts) return std::unexpected(std::move(counts.error()));
    return UnreadPageCounts(counts->begin(), counts->end());
  });
}

}  // namespace app_lib::commands
