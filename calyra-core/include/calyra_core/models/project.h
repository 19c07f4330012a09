// Projects: the containers of work-breakdown outlines.
//
// A project holds a tree of items (project_item.h) joined by dependency links
// (project_link.h). Projects have no parent; all live projects are siblings,
// ordered by position. Nothing here writes the operation log: the caller
// records each change.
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

namespace calyra_core::models::project {

enum class ProjectStatus { Active, OnHold, Done, Cancelled };

// The stored text: "active", "on_hold", "done" or "cancelled".
std::string_view status_text(ProjectStatus status);
// Reads "on_hold", "done" and "cancelled"; every other text is Active.
ProjectStatus status_from_text(std::string_view text);

// One row of `projects`.
struct Project {
  std::int64_t id = 0;
  std::string uuid;
  std::string name;
  std::string description;
  std::string status;  // the text form of a ProjectStatus
  std::int64_t position = 0;
  std::string created_at;
  std::string updated_at;
  std::optional<std::string> deleted_at;
};

// Adds a project named `name` (trimmed; blank is stored as "") after the last
// live project, with status "active" and an empty description. Returns its id.
CoreResult<std::int64_t> add_project(const sql::Connection& conn, std::string_view name);

// The project with `id`, live or deleted; "Query returned no rows" when none.
CoreResult<Project> get_project(const sql::Connection& conn, std::int64_t id);

// Every live project by position, then id.
CoreResult<std::vector<Project>> list_projects(const sql::Connection& conn);

// Renames the row with `id` (whatever its state; no row changes nothing).
CoreResult<void> rename_project(const sql::Connection& conn, std::int64_t id, std::string_view name,
                                std::string_view ts);

// Sets the status of the row with `id` (whatever its state).
CoreResult<void> set_project_status(const sql::Connection& conn, std::int64_t id, ProjectStatus status,
                                    std::string_view ts);

// Soft-deletes the project with its live items and the live links that start
// at any of its items, in one transaction, blanking the project's name and
// description and the items' names and dates (as the devices that apply the
// delete do; an item's notes stay). A missing or
// already deleted project succeeds.
CoreResult<void> delete_project(const sql::Connection& conn, std::int64_t id, std::string_view ts);

}  // namespace calyra_core::models::project
