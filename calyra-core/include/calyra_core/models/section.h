// Sections: optional named groups of tasks inside one task list.
//
// Sections are flat; the live sections of a list, archived ones included,
// are one sibling group ordered by position, 1000 apart. Archiving a section
// takes its tasks out of the list's counts and lists it after the unarchived
// ones; deleting it detaches its tasks instead of deleting them.
//
// Nothing here writes to the operation log: the caller records the change.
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

namespace calyra_core::models::section {

// One row of `sections`.
struct Section {
  std::int64_t id = 0;
  std::string uuid;
  std::int64_t list_id = 0;
  std::string name;
  std::int64_t position = 0;
  std::string created_at;
  std::string updated_at;
  std::optional<std::string> deleted_at;
  std::optional<std::string> archived_at;

  bool operator==(const Section&) const = default;
};

// Creates a section (name trimmed) as the last of the list's live sections
// and returns its id. A list id naming no row fails with "FOREIGN KEY
// constraint failed".
CoreResult<std::int64_t> add_section(const sql::Connection& conn, std::int64_t list_id,
                                     std::string_view name);

// The section with that id or uuid in any state; "Query returned no rows"
// when there is none.
CoreResult<Section> get_section(const sql::Connection& conn, std::int64_t id);
CoreResult<Section> get_section_by_uuid(const sql::Connection& conn, std::string_view uuid);

// The live sections of a list: unarchived ones first, then archived ones,
// each by position and then id.
CoreResult<std::vector<Section>> list_sections(const sql::Connection& conn, std::int64_t list_id);

// Sets the (trimmed) name and stamps updated_at.
CoreResult<void> rename_section(const sql::Connection& conn, std::int64_t id, std::string_view name,
                                std::string_view ts);

// Stamps or clears archived_at, and stamps updated_at, whatever the state.
CoreResult<void> set_section_archived(const sql::Connection& conn, std::int64_t id, bool archived,
                                      std::string_view ts);

// Detaches the section's tasks, deleted ones too (they keep their list,
// position and update time), and soft-deletes the section with its name
// blanked, in one transaction, as the devices that apply the delete do.
CoreResult<void> delete_section(const sql::Connection& conn, std::int64_t id, std::string_view ts);

// Places `moved_id` directly before or after `target_id` among the live
// sections of their list and renumbers them 1000, 2000, ... Fails with
// "reorder_section: sections are in different lists" or "target section not
// found" (the target is deleted).
CoreResult<void> reorder_section(const sql::Connection& conn, std::int64_t moved_id,
                                 std::int64_t target_id, bool before);

}  // namespace calyra_core::models::section
