// The reading list's commands: reading lists and the web pages saved in
// them, addressed by their local integer ids, passed on unchanged.
//
// delete_saved_page, delete_reading_list and set_page_completed tidy the
// offline cache once their change has succeeded and the slot's lock is
// released (prune_offline_pages). Their answer never depends on the prune,
// and a failed change prunes nothing.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <tuple>
#include <variant>
#include <vector>

#include "app_lib/commands/app_state.h"
#include "app_lib/commands/frame.h"
#include "app_lib/commands/record_json.h"
#include "calyra_app_shared/local/reading.h"
#include "calyra_core/models/reading_list.h"
#include "calyra_core/models/saved_page.h"

namespace app_lib::commands {

using calyra_app_shared::local::ReadingListDto;
using calyra_app_shared::local::SavedPageDto;
using calyra_app_shared::local::UnreadPageCounts;

// Answers the new list's id.
CommandResult<std::int64_t> add_reading_list(AppState& state, std::string name);
CommandResult<std::monostate> rename_reading_list(AppState& state, std::int64_t list_id, std::string name);
// Deletes the list with its pages, then prunes.
CommandResult<std::monostate> delete_reading_list(AppState& state, std::int64_t list_id);
// The live lists by position, then id.
CommandResult<std::vector<ReadingListDto>> list_reading_lists(AppState& state);

// Answers the new page's id; a blank url is "invalid argument: url cannot be
// empty".
CommandResult<std::int64_t> add_saved_page(AppState& state, std::int64_t reading_list_id, std::string url,
                                           std::string title);
CommandResult<std::monostate> move_saved_page(AppState& state, std::int64_t page_id, std::int64_t target_list_id);
// Deletes the page, then prunes.
CommandResult<std::monostate> delete_saved_page(AppState& state, std::int64_t page_id);
CommandResult<std::monostate> set_page_archived(AppState& state, std::int64_t page_id, bool archived);
// Completes the page on exactly `completed_on` (or reopens it, ignoring the
// date), then prunes.
CommandResult<std::monostate> set_page_completed(AppState& state, std::int64_t page_id, bool completed,
                                                 std::string completed_on);

// The list's live pages without the archived ones, newest first.
CommandResult<std::vector<SavedPageDto>> list_saved_pages(AppState& state, std::int64_t reading_list_id);
// The same, followed by the archived ones.
CommandResult<std::vector<SavedPageDto>> list_saved_pages_with_archived(AppState& state, std::int64_t reading_list_id);
// Unarchived pages of every list created in [from, to), oldest first.
CommandResult<std::vector<SavedPageDto>> list_saved_pages_created_in_range(AppState& state, std::string from,
                                                                           std::string to);
// Unarchived pages of every list completed in [from, to], by completion date.
CommandResult<std::vector<SavedPageDto>> list_saved_pages_completed_in_range(AppState& state, std::string from,
                                                                             std::string to);
CommandResult<UnreadPageCounts> unread_page_counts(AppState& state);

// Removes the offline copies no live page needs, for the signed-in user
// (offline_cache.h prune_offline_cache), taking the slot's lock itself: the
// caller must not hold it. Signed out, or without a data directory, nothing
// is touched; failures are dropped.
void prune_offline_pages(AppState& state);

}  // namespace app_lib::commands
