// Reading lists: named folders of saved web pages (saved_page.h).
//
// Names are free-form (two lists may share one); lists have no parent and are
// ordered by position. There is no seed list: the first is created like any
// other so that its creation reaches other devices.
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
#include <vector>

#include "calyra_core/error.h"
#include "calyra_core/sqlite.h"

namespace calyra_core::models::reading_list {

// One row of `reading_lists`.
struct ReadingList {
  std::int64_t id = 0;
  std::string uuid;
  std::string name;
  std::int64_t position = 0;
  std::string created_at;
  std::string updated_at;
  std::optional<std::string> deleted_at;
};

// Adds a list named `name` (trimmed; blank is stored as "") after the last
// live list. Returns its id.
CoreResult<std::int64_t> add(const sql::Connection& conn, std::string_view name);

// Every live list by position, then id.
CoreResult<std::vector<ReadingList>> list(const sql::Connection& conn);

// The list with `id` / `uuid`, live or deleted; "Query returned no rows" when none.
CoreResult<ReadingList> get(const sql::Connection& conn, std::int64_t id);
CoreResult<ReadingList> get_by_uuid(const sql::Connection& conn, std::string_view uuid);

// Renames the row with `id` (whatever its state; no row changes nothing).
CoreResult<void> rename(const sql::Connection& conn, std::int64_t id, std::string_view name, std::string_view ts);

// Soft-deletes the list and its live pages in one transaction. The pages get
// `deleted_at` and `updated_at`; the list only `deleted_at` (recording the
// operation stamps its update time). The list's name and the pages' url,
// title, excerpt and favicon are blanked, as the devices that apply the
// delete do. A missing or already
// deleted list succeeds, and its live pages are still marked.
// (`delete` itself is a C++ keyword.)
CoreResult<void> delete_(const sql::Connection& conn, std::int64_t id, std::string_view ts);

}  // namespace calyra_core::models::reading_list
