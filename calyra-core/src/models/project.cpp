/*
 * Keeps projects as rows in SQLite, from creation through renaming and status changes to deletion,
 * which marks rows instead of removing them. Reads share one column list and one row mapper, and
 * status passes between enum and stored text through a pair of conversions. Deleting a project
 * also marks its items and the links between them, so that nothing live is left under a deleted
 * project.
 */
#include "calyra_core/models/project.h"

#include "calyra_core/text.h"
#include "calyra_core/uuid.h"
#include "models/model_support.h"

namespace calyra_core::models::project {
namespace {

// from_row looks columns up by name, so their order is free, but each name it reads must appear
// here.
constexpr std::string_view kColumns =
    "id, uuid, name, description, status, position, created_at, updated_at, deleted_at";

Project from_row(const sql::Row& r) {
  return Project{
      .id = r.get<std::int64_t>("id"),
      .uuid = r.get<std::string>("uuid"),
      .name = r.get<std::string>("name"),
      .description = r.get<std::string>("description"),
      .status = r.get<std::string>("status"),
      .position = r.get<std::int64_t>("position"),
      .created_at = r.get<std::string>("created_at"),
      .updated_at = r.get<std::string>("updated_at"),
      .deleted_at = r.get<std::optional<std::string>>("deleted_at"),
  };
}

std::string select_from(std::string_view rest) {
  return std::string("SELECT ").append(kColumns).append(" FROM projects ").append(rest);
}

}  // namespace

std::string_view status_text(ProjectStatus status) {
  switch (status) {
    case ProjectStatus::OnHold: return "on_hold";
    case ProjectStatus::Done: return "done";
    case ProjectStatus::Cancelled: return "cancelled";
    // Active leaves the switch and shares the final return, which also gives a value outside the
    // enumerators a defined text.
    case ProjectStatus::Active: break;
  }
  return "active";
}

// The match is exact and anything unknown reads as Active. Text such as "Done" therefore becomes
// Active, and writing that status back would store "active".
ProjectStatus status_from_text(std::string_view text) {
  if (text == "on_hold") return ProjectStatus::OnHold;
  if (text == "done") return ProjectStatus::Done;
  if (text == "cancelled") return ProjectStatus::Cancelled;
  return ProjectStatus::Active;
}

CoreResult<std::int64_t> add_project(const sql::Connection& conn, std::string_view name) {
  // New projects go to the end of the live ones: the first gets 1000, and after a largest position
  // of 5000 the next gets 6000.
  auto position = conn.query_row<std::int64_t>(
      "SELECT COALESCE(MAX(position), 0) + 1000 FROM projects WHERE deleted_at IS NULL");
  if (!position) return fail(position.error());
  return detail::insert(conn, "INSERT INTO projects (uuid, name, position) VALUES (?1, ?2, ?3)",
                        {new_uuid(), trim_ws(name), *position});
}

CoreResult<Project> get_project(const sql::Connection& conn, std::int64_t id) {
  return conn.query_one(select_from("WHERE id = ?1"), {id}, from_row);
}

CoreResult<std::vector<Project>> list_projects(const sql::Connection& conn) {
  // Equal positions fall back to id order, so the list order stays fixed.
  return conn.query_map(select_from("WHERE deleted_at IS NULL ORDER BY position ASC, id ASC"), {},
                        from_row);
}

CoreResult<void> rename_project(const sql::Connection& conn, std::int64_t id, std::string_view name,
                                std::string_view ts) {
  return detail::write(conn, "UPDATE projects SET name = ?1, updated_at = ?3 WHERE id = ?2",
                       {trim_ws(name), id, ts});
}

CoreResult<void> set_project_status(const sql::Connection& conn, std::int64_t id, ProjectStatus status,
                                    std::string_view ts) {
  return detail::write(conn,
                       "UPDATE projects SET status = ?1, updated_at = ?3 WHERE id = ?2",
                       {status_text(status), id, ts});
}

CoreResult<void> delete_project(const sql::Connection& conn, std::int64_t id, std::string_view ts) {
  // The three statements share one parameter list, so ?1 must be the project id and ?2 the time in
  // each of them. The link statement does not ask whether an item is live, so it also reaches
  // links whose predecessor was deleted earlier. The deleted_at tests keep rows that are already
  // tombstones from getting a newer deletion time.
  return detail::write_all(
      conn,
      {// Links always join two items of one project, so reaching them through
       // their predecessor reaches all of them.
       "UPDATE project_links SET deleted_at = ?2, updated_at = MAX(COALESCE(updated_at, ''), ?2) "
       "WHERE deleted_at IS NULL AND pred_id IN ( SELECT id FROM project_items WHERE project_id = ?1)",
       // The tombstones keep no names or dates, as every other device's
       // applier leaves them.
       "UPDATE project_items SET deleted_at = ?2, updated_at = MAX(COALESCE(updated_at, ''), ?2), name = '', "
       "start_date = NULL, end_date = NULL WHERE project_id = ?1 AND deleted_at IS NULL",
       "UPDATE projects SET deleted_at = ?2, updated_at = ?2, name = '', description = '' "
       "WHERE id = ?1 AND deleted_at IS NULL"},
      {id, ts});
}

}  // namespace calyra_core::models::project
