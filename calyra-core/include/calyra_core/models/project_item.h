// Project items: the nodes of a project's work-breakdown outline.
//
// Items form a tree inside one project through `parent_id` (NULL for a
// top-level item). Dates are inclusive civil dates "YYYY-MM-DD", stored as
// given. The interface computes the positions of moved and reordered items and
// this module stores them unchanged. Parent ids also arrive from other devices
// unchecked, so every walk over the tree remembers the rows it has seen and
// stays finite even on a stored parent cycle.
//
// Operations that change one row by id test nothing about the row: a deleted
// item is changed too, and an id without a row changes nothing and succeeds.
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

namespace calyra_core::models::project_item {

// One row of `project_items`.
struct ProjectItem {
  std::int64_t id = 0;
  std::string uuid;
  std::int64_t project_id = 0;
  std::optional<std::int64_t> parent_id;
  std::string name;
  std::optional<std::string> start_date;
  std::optional<std::string> end_date;
  bool is_milestone = false;
  std::int64_t percent_complete = 0;
  bool not_applicable = false;
  std::string notes;
  std::int64_t position = 0;
  std::string created_at;
  std::string updated_at;
  std::optional<std::string> deleted_at;
};

// Adds an item and returns its id. `uuid` is kept when given (a duplicate
// fails with SQLite's unique-constraint error), else a fresh one is made;
// without `position` the item goes after its last live sibling (same project,
// same parent). The name is trimmed and the percent clamped to 0..100; the
// project, the parent and the dates are not checked.
CoreResult<std::int64_t> add_item(const sql::Connection& conn, const std::optional<std::string>& uuid,
                                  std::int64_t project_id, std::optional<std::int64_t> parent_id,
                                  std::string_view name, const std::optional<std::string>& start_date,
                                  const std::optional<std::string>& end_date, bool is_milestone,
                                  std::int64_t percent_complete, std::optional<std::int64_t> position);

// The item with `id` / `uuid`, live or deleted; "Query returned no rows" when none.
CoreResult<ProjectItem> get_item(const sql::Connection& conn, std::int64_t id);
CoreResult<ProjectItem> get_item_by_uuid(const sql::Connection& conn, std::string_view uuid);

// Every live item of the project at every depth, flat, by position then uuid.
// Where synced moves left the parent links in a loop, the loop's item with
// the byte-wise smallest uuid reads as top level (parent_id absent), alike on
// every device.
CoreResult<std::vector<ProjectItem>> list_items(const sql::Connection& conn, std::int64_t project_id);

// Moves the item under `parent_id` at `position`. With a parent, refuses
// (before writing anything) a parent of another project ("cannot move an item
// into another project") and the item itself or any of its descendants
// ("cannot move an item into its own subtree"); a missing item or parent, or a
// missing row on the walk up, fails with "Query returned no rows". Without a
// parent nothing is checked and the item becomes top-level.
CoreResult<void> move_item(const sql::Connection& conn, std::int64_t id, std::optional<std::int64_t> parent_id,
                           std::int64_t position, std::string_view ts);

// Soft-deletes the item, its live descendants and every live link touching
// any of them, in one transaction, blanking the items' names and dates (as
// the devices that apply the delete do; notes stay). A missing or already
// deleted item succeeds (its live children are still marked).
CoreResult<void> delete_item(const sql::Connection& conn, std::int64_t id, std::string_view ts);

// Sets the trimmed name.
CoreResult<void> rename_item(const sql::Connection& conn, std::int64_t id, std::string_view name, std::string_view ts);
// Sets both dates (absent is NULL) and the milestone flag at once.
CoreResult<void> set_item_dates(const sql::Connection& conn, std::int64_t id,
                                const std::optional<std::string>& start_date,
                                const std::optional<std::string>& end_date, bool is_milestone, std::string_view ts);
// Stores the notes exactly as given.
CoreResult<void> set_item_notes(const sql::Connection& conn, std::int64_t id, std::string_view notes,
                                std::string_view ts);
// Stores the percent clamped to 0..100.
CoreResult<void> set_percent_complete(const sql::Connection& conn, std::int64_t id,
                                      std::int64_t percent_complete, std::string_view ts);
// Sets the flag and, when given, the clamped percent; without one the stored
// percent stays.
CoreResult<void> set_not_applicable(const sql::Connection& conn, std::int64_t id, bool not_applicable,
                                    std::optional<std::int64_t> percent_complete, std::string_view ts);
// Stores the position unchanged; no sibling is renumbered.
CoreResult<void> set_item_position(const sql::Connection& conn, std::int64_t id, std::int64_t position,
                                   std::string_view ts);

}  // namespace calyra_core::models::project_item
