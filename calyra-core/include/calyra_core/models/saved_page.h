// Saved pages: web pages kept for later reading, each in one reading list.
//
// A page is live while `deleted_at` is NULL, archived while `archived_at` is
// set, and unread when live, not archived and not completed. Archive and
// completion are independent and reversible. The page content itself (an
// MHTML archive) is not in the database; `excerpt`, `content_status`,
// `content_size_bytes` and `favicon` arrive from the server and are never
// written here. Times compare as text: `created_at` is "YYYY-MM-DD HH:MM:SS",
// so a bare-date bound sorts before every time of that day.
//
// Every change takes `ts`, the timestamp of the operation the caller records
// for it (sync::next_op_timestamp): the rows it writes take it as their
// update time, and those it deletes as their delete time; a row a cascade
// reaches keeps a later update time it already holds.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "calyra_core/error.h"
#include "calyra_core/sqlite.h"

namespace calyra_core::models::saved_page {

// One row of `saved_pages`.
struct SavedPage {
  std::int64_t id = 0;
  std::string uuid;  // also names the page's offline file
  std::int64_t reading_list_id = 0;
  std::string url;
  std::string title;
  std::string excerpt;
  bool completed = false;
  std::optional<std::string> completed_at;
  std::optional<std::string> archived_at;
  std::string content_status;  // "pending", "available" or "failed"
  std::optional<std::int64_t> content_size_bytes;
  std::optional<std::string> favicon;  // a data: URL; NULL until resolved
  std::string created_at;
  std::string updated_at;
  std::optional<std::string> deleted_at;
};

// Adds a page to the reading list and returns its id. The url and title are
// trimmed; a blank url fails with "url cannot be empty" and writes nothing.
// The url is not parsed and may be saved twice. A list id naming no row fails
// with SQLite's foreign-key error; a deleted list is accepted.
CoreResult<std::int64_t> add(const sql::Connection& conn, std::int64_t reading_list_id, std::string_view url,
                             std::string_view title);

// The page with `id` / `uuid`, live or deleted; "Query returned no rows" when none.
CoreResult<SavedPage> get(const sql::Connection& conn, std::int64_t id);
CoreResult<SavedPage> get_by_uuid(const sql::Connection& conn, std::string_view uuid);

// Every live page of every list, archived and completed ones included, newest
// first (created_at, then id, descending).
CoreResult<std::vector<SavedPage>> list_all(const sql::Connection& conn);

// The live, not archived pages of the list, newest first.
CoreResult<std::vector<SavedPage>> list_for_list(const sql::Connection& conn, std::int64_t reading_list_id);

// As list_for_list; with `include_archived` every live page of the list, the
// archived ones after all the others.
CoreResult<std::vector<SavedPage>> list_for_list_with(const sql::Connection& conn, std::int64_t reading_list_id,
                                                      bool include_archived);

// The live, not archived pages of every list created in [from, to) (start
// included, end excluded), oldest first.
CoreResult<std::vector<SavedPage>> list_created_in_range(const sql::Connection& conn, std::string_view from,
                                                         std::string_view to);

// The live, not archived pages of every list whose completed_at lies in
// [from, to] (both ends included), by completed_at then id. The completed
// flag itself is not consulted.
CoreResult<std::vector<SavedPage>> list_completed_in_range(const sql::Connection& conn, std::string_view from,
                                                           std::string_view to);

// Reading list id -> number of its unread pages; lists without any have no entry.
CoreResult<std::unordered_map<std::int64_t, std::int64_t>> unread_counts(const sql::Connection& conn);

// Moves the page to another list (a missing list fails with SQLite's
// foreign-key error; a deleted one is accepted).
CoreResult<void> move_to_list(const sql::Connection& conn, std::int64_t id, std::int64_t reading_list_id,
                              std::string_view ts);

// Archives the page now (again moves the mark to now) or unarchives it.
CoreResult<void> set_archived(const sql::Connection& conn, std::int64_t id, bool archived, std::string_view ts);

// Sets the site's icon (a data: URL), or clears it (NULL, not resolved yet).
CoreResult<void> set_favicon(const sql::Connection& conn, std::int64_t id, const std::optional<std::string>& favicon,
                             std::string_view ts);

// Completes the page at `completed_at`, or today's UTC date "YYYY-MM-DD" when
// none is given; reopening clears completed_at and ignores the argument.
CoreResult<void> set_completed(const sql::Connection& conn, std::int64_t id, bool completed,
                               const std::optional<std::string>& completed_at, std::string_view ts);

// Soft-deletes the page if it is live, blanking its url, title, excerpt and
// favicon as the devices that apply the delete do.
// (`delete` itself is a C++ keyword.)
CoreResult<void> delete_(const sql::Connection& conn, std::int64_t id, std::string_view ts);

}  // namespace calyra_core::models::saved_page
