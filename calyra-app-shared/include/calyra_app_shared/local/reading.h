// The local commands of reading: their bodies on the open database and their
// interface records, shared by the desktop command layer and the browser engine.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <tuple>
#include <variant>
#include <vector>

#include "calyra_app_shared/local/frame.h"
#include "calyra_app_shared/local/record_json.h"
#include "calyra_core/models/reading_list.h"
#include "calyra_core/models/saved_page.h"
#include "calyra_core/sqlite.h"

namespace calyra_app_shared::local {

// The rows of the models, of which these columns are sent (positions,
// sizes and times stay home).
struct ReadingListDto : calyra_core::models::reading_list::ReadingList {
  static constexpr auto kJsonFields =
      std::tuple{json_field("id", &ReadingListDto::id), json_field("uuid", &ReadingListDto::uuid),
                 json_field("name", &ReadingListDto::name)};
};

struct SavedPageDto : calyra_core::models::saved_page::SavedPage {
  static constexpr auto kJsonFields = std::tuple{json_field("id", &SavedPageDto::id),
                                                 json_field("uuid", &SavedPageDto::uuid),
                                                 json_field("readingListId", &SavedPageDto::reading_list_id),
                                                 json_field("url", &SavedPageDto::url),
                                                 json_field("title", &SavedPageDto::title),
                                                 json_field("excerpt", &SavedPageDto::excerpt),
                                                 json_field("completed", &SavedPageDto::completed),
                                                 json_field("completedAt", &SavedPageDto::completed_at),
                                                 json_field("archivedAt", &SavedPageDto::archived_at),
                                                 json_field("contentStatus", &SavedPageDto::content_status),
                                                 json_field("favicon", &SavedPageDto::favicon)};
};

// Reading list id -> its number of unread pages (live, not archived, not
// completed); lists without any are absent.
using UnreadPageCounts = std::map<std::int64_t, std::int64_t>;

// Answers the new list's id.
Answer<std::int64_t> add_reading_list(const calyra_core::sql::Connection& db, std::string name);
Answer<std::monostate> rename_reading_list(const calyra_core::sql::Connection& db, std::int64_t list_id,
                                           std::string name);
// Deletes the list with its pages, then prunes.
Answer<std::monostate> delete_reading_list(const calyra_core::sql::Connection& db, std::int64_t list_id);
// The live lists by position, then id.
Answer<std::vector<ReadingListDto>> list_reading_lists(const calyra_core::sql::Connection& db);
// Answers the new page's id; a blank url is "invalid argument: url cannot be
// empty".
Answer<std::int64_t> add_saved_page(const calyra_core::sql::Connection& db, std::int64_t reading_list_id,
                                    std::string url, std::string title);
Answer<std::monostate> move_saved_page(const calyra_core::sql::Connection& db, std::int64_t page_id,
                                       std::int64_t target_list_id);
// Deletes the page, then prunes.
// The engine's own (no desktop command sets it): the page's site icon as a
// data: URL, or none.
Answer<std::monostate> set_page_favicon(const calyra_core::sql::Connection& db, std::int64_t page_id,
                                        std::optional<std::string> favicon);
Answer<std::monostate> delete_saved_page(const calyra_core::sql::Connection& db, std::int64_t page_id);
Answer<std::monostate> set_page_archived(const calyra_core::sql::Connection& db, std::int64_t page_id, bool archived);
// Completes the page on exactly `completed_on` (or reopens it, ignoring the
// date), then prunes.
Answer<std::monostate> set_page_completed(const calyra_core::sql::Connection& db, std::int64_t page_id, bool completed,
                                          std::string completed_on);
// The list's live pages without the archived ones, newest first.
Answer<std::vector<SavedPageDto>> list_saved_pages(const calyra_core::sql::Connection& db,
                                                   std::int64_t reading_list_id);
// The same, followed by the archived ones.
Answer<std::vector<SavedPageDto>> list_saved_pages_with_archived(const calyra_core::sql::Connection& db,
                                                                 std::int64_t reading_list_id);
// Unarchived pages of every list created in [from, to), oldest first.
Answer<std::vector<SavedPageDto>> list_saved_pages_created_in_range(const calyra_core::sql::Connection& db,
                                                                    std::string from, std::string to);
// Unarchived pages of every list completed in [from, to], by completion date.
Answer<std::vector<SavedPageDto>> list_saved_pages_completed_in_range(const calyra_core::sql::Connection& db,
                                                                      std::string from, std::string to);
Answer<UnreadPageCounts> unread_page_counts(const calyra_core::sql::Connection& db);

}  // namespace calyra_app_shared::local
