/*
 * Commands for reading lists and saved pages, forwarded through run_local to the local functions
 * of the same names. Deleting a list, deleting a page and setting the completed state also go
 * through then_prune, which clears the offline cache after a successful change. The prune needs
 * the signed-in user and the data folder, and neither their absence nor its own result reaches the
 * caller.
 */
#include "app_lib/commands/reading.h"

#include <utility>

#include "app_lib/commands/store.h"
#include "calyra_app_shared/sync_engine/offline_cache.h"
#include "calyra_core/paths.h"

namespace app_lib::commands {

namespace local = calyra_app_shared::local;

namespace {

// Once the slot is released and only when the change succeeded, the prune.
CommandResult<std::monostate> then_prune(AppState& state, CommandResult<std::monostate> answer) {
  // The answer was complete before this call, as run_local is evaluated as an argument, and it is
  // returned unchanged whatever the prune does.
  if (answer) prune_offline_pages(state);
  return answer;
}

}  // namespace

void prune_offline_pages(AppState& state) {
  auto tokens = state.api.tokens();
  // Without tokens there is no user id to prune for, so nothing is done.
  if (!tokens) return;
  auto data_dir = calyra_core::paths::project_data_dir(store_name());
  if (!data_dir) return;
  // What the prune met does not change the command's answer; the sweep
  // tries again within a minute.
  (void)calyra_app_shared::sync_engine::prune_offline_cache(*state.db, *data_dir, tokens->user_id);
}

CommandResult<std::int64_t> add_reading_list(AppState& state, std::string name) {
  return run_local(state, local::add_reading_list, std::move(name));
}

CommandResult<std::monostate> rename_reading_list(AppState& state, std::int64_t list_id, std::string name) {
  return run_local(state, local::rename_reading_list, list_id, std::move(name));
}

// Deleting a list is followed by the prune just as deleting a single page is.
CommandResult<std::monostate> delete_reading_list(AppState& state, std::int64_t list_id) {
  return then_prune(state, run_local(state, local::delete_reading_list, list_id));
}

CommandResult<std::vector<ReadingListDto>> list_reading_lists(AppState& state) {
  return run_local(state, local::list_reading_lists);
}

CommandResult<std::int64_t> add_saved_page(AppState& state, std::int64_t reading_list_id, std::string url,
                                           std::string title) {
  return run_local(state, local::add_saved_page, reading_list_id, std::move(url), std::move(title));
}

// Page first, target list second: both are plain integers, so a swap compiles and would name the
// wrong records.
CommandResult<std::monostate> move_saved_page(AppState& state, std::int64_t page_id, std::int64_t target_list_id) {
  return run_local(state, local::move_saved_page, page_id, target_list_id);
}

CommandResult<std::monostate> delete_saved_page(AppState& state, std::int64_t page_id) {
  return then_prune(state, run_local(state, local::delete_saved_page, page_id));
}

// No prune follows, unlike after set_page_completed.
CommandResult<std::monostate> set_page_archived(AppState& state, std::int64_t page_id, bool archived) {
  return run_local(state, local::set_page_archived, page_id, archived);
}

// The prune runs after any successful call, also one that sets completed back to false. The date
// string is passed on in both cases.
CommandResult<std::monostate> set_page_completed(AppState& state, std::int64_t page_id, bool completed,
                                                 std::string completed_on) {
  return then_prune(state, run_local(state, local::set_page_completed, page_id, completed, std::move(completed_on)));
}

CommandResult<std::vector<SavedPageDto>> list_saved_pages(AppState& state, std::int64_t reading_list_id) {
  return run_local(state, local::list_saved_pages, reading_list_id);
}

CommandResult<std::vector<SavedPageDto>> list_saved_pages_with_archived(AppState& state, std::int64_t reading_list_id) {
  return run_local(state, local::list_saved_pages_with_archived, reading_list_id);
}

// The bounds are strings handed on unread; whether the last one is included is up to the local
// function.
CommandResult<std::vector<SavedPageDto>> list_saved_pages_created_in_range(AppState& state, std::string from,
                                                                           std::string to) {
  return run_local(state, local::list_saved_pages_created_in_range, std::move(from), std::move(to));
}

CommandResult<std::vector<SavedPageDto>> list_saved_pages_completed_in_range(AppState& state, std::string from,
                                                                             std::string to) {
  return run_local(state, local::list_saved_pages_completed_in_range, std::move(from), std::move(to));
}

CommandResult<UnreadPageCounts> unread_page_counts(AppState& state) {
  return run_local(state, local::unread_page_counts);
}

}  // namespace app_lib::commands
