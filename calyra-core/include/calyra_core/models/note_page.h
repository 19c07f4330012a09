// Note pages: the nodes of the notes tree.
//
// A page is of kind 'page' (holds blocks), 'folder' (only lists children) or
// 'database' (holds note database tables and views). Pages nest through
// `parent_id`; a page without a parent sits at the top level, and all
// top-level pages are siblings. Positions of new pages are 1000 past the last
// live sibling; later positions are whatever the interface sends.
//
// Nothing here writes to the operation log: the caller records each change.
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

namespace calyra_core::models::note_page {

// One row of `note_pages`.
struct NotePage {
  std::int64_t id = 0;
  std::string uuid;
  std::optional<std::int64_t> parent_id;  // nullopt at the top level
  std::string title;                      // stored trimmed
  std::optional<std::string> icon;        // opaque to the store
  bool favorite = false;
  std::int64_t position = 0;
  std::string kind;  // "page", "folder" or "database"
  std::string created_at;
  std::string updated_at;
  std::optional<std::string> deleted_at;

  // Reads the columns by name.
  static NotePage from_row(const sql::Row& row);
  bool operator==(const NotePage&) const = default;
};

// What `add` did: inserted a new row, or found a live page that already holds
// the requested uuid and wrote nothing.
struct AddPageOutcome {
  enum class Case { Created, Existing };
  Case which;
  std::int64_t id;

  bool created() const { return which == Case::Created; }
  bool operator==(const AddPageOutcome&) const = default;
};

// Adds a page under `parent_id` (nullopt: top level) at the end of its live
// siblings. With `uuid` held by a live page, returns Existing with that page's
// id and changes nothing; with `uuid` held by a deleted page, or no `uuid`,
// the page gets a fresh one. `kind` "folder" and "database" are kept exactly;
// any other text gives "page". The title is trimmed.
CoreResult<AddPageOutcome> add(const sql::Connection& conn, std::optional<std::int64_t> parent_id,
                               std::string_view title, std::string_view kind,
                               std::optional<std::string_view> uuid);

// The page with that id or uuid, live or deleted; "Query returned no rows"
// when none.
CoreResult<NotePage> get(const sql::Connection& conn, std::int64_t id);
CoreResult<NotePage> get_by_uuid(const sql::Connection& conn, std::string_view uuid);

// Every live page of every level, by position then uuid. Where synced moves
// left the parent links in a loop, the loop's page with the byte-wise
// smallest uuid reads as a root (parent_id absent), alike on every device.
CoreResult<std::vector<NotePage>> list(const sql::Connection& conn);

// The setters match the row by id alone, live or deleted, stamp updated_at,
// and succeed when no row matches.
CoreResult<void> set_title(const sql::Connection& conn, std::int64_t id, std::string_view title, std::string_view ts);
CoreResult<void> set_icon(const sql::Connection& conn, std::int64_t id,
                          std::optional<std::string_view> icon, std::string_view ts);
CoreResult<void> set_favorite(const sql::Connection& conn, std::int64_t id, bool favorite, std::string_view ts);
CoreResult<void> set_position(const sql::Connection& conn, std::int64_t id, std::int64_t position, std::string_view ts);

// Moves the page under `new_parent` (nullopt: top level), keeping its
// position. Fails with "cannot move a note page into its own subtree" when
// the new parent is the page or one of its descendants. The ancestor walk
// stops at a page it has already seen, so a parent cycle that arrived
// through sync cannot make it run forever.
CoreResult<void> move_to(const sql::Connection& conn, std::int64_t id,
                         std::optional<std::int64_t> new_parent, std::string_view ts);

// Soft-deletes the page and every page below it reached through live
// children, with their blocks (content blanked), attachments (data
// emptied), page tags and note database parts (names, configs and row data
// blanked), in one transaction; the pages lose their titles and icons. So
// the rows end as the devices that apply the delete leave them. Rows
// deleted earlier keep their marks.
CoreResult<void> delete_subtree(const sql::Connection& conn, std::int64_t id, std::string_view ts);

}  // namespace calyra_core::models::note_page
