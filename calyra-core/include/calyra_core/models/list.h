// Task lists: the containers tasks live in.
//
// Lists form a forest through parent_id. A list's kind, fixed at creation, is
// "list" (holds tasks) or "group" (a sidebar header holding child lists).
// Names are free text and need not be unique. Siblings are the lists sharing
// one parent (all top-level lists are one group) and are ordered by
// position, 1000 apart.
//
// Local changes keep the parent links free of cycles; links that arrive from
// other devices are not tested, so every walk over them here takes each list
// at most once and ends even on cyclic data. The readers of the tree (the
// lists, the counts, the tasks of a list tree) break a loop the same way on
// every device: the loop's list with the byte-wise smallest uuid reads as
// top level (its parent_id absent), whatever its stored link.
//
// Nothing here writes to the operation log or stamps a list's updated_at
// but delete_list: the caller records the change. delete_list takes `ts`,
// the timestamp of the delete operation the caller records
// (sync::next_op_timestamp): the lists, sections and tasks it deletes take
// it as their delete time, and as their update time unless they hold a
// later one.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "calyra_core/error.h"
#include "calyra_core/sqlite.h"

namespace calyra_core::models::list {

// One row of `lists`.
struct TaskList {
  std::int64_t id = 0;
  std::string uuid;
  std::string name;
  std::optional<std::int64_t> parent_id;
  std::int64_t position = 0;
  std::optional<std::string> deleted_at;
  std::string kind;

  bool operator==(const TaskList&) const = default;
};

// Creates a list of kind "list" or "group" (exactly, case-sensitive) as the
// last live child of `parent_id` (or the last top-level list) and returns its
// id. The name is stored trimmed. Any other kind fails with
// "add_task_list_with_kind: unknown kind '<kind>'" and writes nothing; a
// parent id naming no row fails with "FOREIGN KEY constraint failed".
CoreResult<std::int64_t> add_task_list_with_kind(const sql::Connection& conn, std::string_view name,
                                                 std::optional<std::int64_t> parent_id,
                                                 std::string_view kind);

// Sets the (trimmed) name of the list, deleted or not.
CoreResult<void> rename_list(const sql::Connection& conn, std::int64_t id, std::string_view name);

// The list with that id or uuid, deleted or not; "Query returned no rows"
// when there is none.
CoreResult<TaskList> get_list(const sql::Connection& conn, std::int64_t id);
CoreResult<TaskList> get_list_by_uuid(const sql::Connection& conn, std::string_view uuid);

// Every live list of the forest, all depths, by position.
CoreResult<std::vector<TaskList>> list_lists(const sql::Connection& conn);

// Makes list `id` the last live child of `new_parent_id` and renumbers the
// siblings it left. Fails with "move_list_into: would create a cycle" when
// the new parent lies below the list; moving a list into itself does nothing.
CoreResult<void> move_list_into(const sql::Connection& conn, std::int64_t id,
                                std::int64_t new_parent_id);

// Places `moved_id` directly before or after `target_id` among the target's
// live siblings, adopting the target's parent, and renumbers both sibling
// groups 1000, 2000, ... Fails with "reorder_list: would create a cycle" or
// "target sibling not found" (the target is deleted).
CoreResult<void> reorder_list(const sql::Connection& conn, std::int64_t moved_id,
                              std::int64_t target_id, bool before);

// Soft-deletes the list, every list below it and all their live sections and
// tasks in one transaction, blanking their names, titles and notes: the
// rows end as the devices that apply the delete leave them.
CoreResult<void> delete_list(const sql::Connection& conn, std::int64_t id, std::string_view ts);

// Task counts by list id over live, unarchived tasks outside archived
// sections. Each live list appears (zero when empty) with its own tasks plus
// those of its direct child lists; deeper lists do not roll up further.
using OpenAndTotal = std::pair<std::int64_t, std::int64_t>;
CoreResult<std::unordered_map<std::int64_t, OpenAndTotal>> task_counts(const sql::Connection& conn);
CoreResult<std::unordered_map<std::int64_t, std::int64_t>> open_task_counts(
    const sql::Connection& conn);
// Open tasks due on or before `date`, compared as text with due_date.
CoreResult<std::unordered_map<std::int64_t, std::int64_t>> due_task_counts(
    const sql::Connection& conn, std::string_view date);

}  // namespace calyra_core::models::list
