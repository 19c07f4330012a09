/*
 * Stores dependency links between two project items, a predecessor and a successor with a lag in
 * days. add_link lets check_new_link vet the pair before it inserts a row. Deleting marks the row
 * through deleted_at instead of removing it, so the listing and the duplicate test skip marked
 * rows, while the lookups by id or uuid still return them.
 */
#include "calyra_core/models/project_link.h"

#include "calyra_core/models/project_item.h"
#include "calyra_core/uuid.h"
#include "models/model_support.h"

namespace calyra_core::models::project_link {
namespace {

// Columns are fetched by name, so a SELECT passed with this reader must yield all of these names;
// deleted_at alone may be null.
ProjectLink from_row(const sql::Row& r) {
  return ProjectLink{
      .id = r.get<std::int64_t>("id"),
      .uuid = r.get<std::string>("uuid"),
      .pred_id = r.get<std::int64_t>("pred_id"),
      .succ_id = r.get<std::int64_t>("succ_id"),
      .lag_days = r.get<std::int64_t>("lag_days"),
      .created_at = r.get<std::string>("created_at"),
      .updated_at = r.get<std::string>("updated_at"),
      .deleted_at = r.get<std::optional<std::string>>("deleted_at"),
  };
}

std::string select_from(std::string_view rest) {
  return std::string(
             "SELECT id, uuid, pred_id, succ_id, lag_days, created_at, updated_at, deleted_at "
             "FROM project_links ")
      .append(rest);
}

// The rules a new link must meet; the first one broken is returned.
CoreResult<void> check_new_link(const sql::Connection& conn, std::int64_t pred_id, std::int64_t succ_id) {
  if (pred_id == succ_id) return fail(CoreError::invalid_arg("an item cannot depend on itself"));
  auto pred = project_item::get_item(conn, pred_id);
  if (!pred) return fail(pred.error());
  auto succ = project_item::get_item(conn, succ_id);
  if (!succ) return fail(succ.error());
  // list_links finds a link through its predecessor alone, so a link across two projects would
  // show up under only one of them.
  if (pred->project_id != succ->project_id)
    return fail(CoreError::invalid_arg("links must connect items of the same project"));
  // Marked rows are not counted, so a pair whose link was deleted can be linked again.
  auto existing = conn.query_row<std::int64_t>(
      "SELECT COUNT(*) FROM project_links WHERE pred_id = ?1 AND succ_id = ?2 AND deleted_at IS NULL",
      {pred_id, succ_id});
  if (!existing) return fail(existing.error());
  if (*existing > 0) return fail(CoreError::invalid_arg("link already exists"));
  return {};
}

}  // namespace

CoreResult<std::int64_t> add_link(const sql::Connection& conn, std::int64_t pred_id, std::int64_t succ_id,
                                  std::int64_t lag_days) {
  if (auto ok = check_new_link(conn, pred_id, succ_id); !ok) return fail(ok.error());
  return detail::insert(conn, "INSERT INTO project_links (uuid, pred_id, succ_id, lag_days) VALUES (?1, ?2, ?3, ?4)",
                        {new_uuid(), pred_id, succ_id, lag_days});
}

CoreResult<ProjectLink> get_link(const sql::Connection& conn, std::int64_t id) {
  return conn.query_one(select_from("WHERE id = ?1"), {id}, from_row);
}

CoreResult<ProjectLink> get_link_by_uuid(const sql::Connection& conn, std::string_view uuid) {
  return conn.query_one(select_from("WHERE uuid = ?1"), {uuid}, from_row);
}

CoreResult<std::vector<ProjectLink>> list_links(const sql::Connection& conn, std::int64_t project_id) {
  // SQLite names l.id and the rest by their bare column names, which are the ones from_row asks
  // for.
  return conn.query_map(
      "SELECT l.id, l.uuid, l.pred_id, l.succ_id, l.lag_days, l.created_at, l.updated_at, l.deleted_at "
      "FROM project_links l JOIN project_items p ON p.id = l.pred_id "
      "WHERE p.project_id = ?1 AND l.deleted_at IS NULL ORDER BY l.uuid ASC",
      {project_id}, from_row);
}

CoreResult<void> set_lag_days(const sql::Connection& conn, std::int64_t id, std::int64_t lag_days,
                              std::string_view ts) {
  return detail::write(conn, "UPDATE project_links SET lag_days = ?1, updated_at = ?3 WHERE id = ?2",
                       {lag_days, id, ts});
}

CoreResult<void> delete_link(const sql::Connection& conn, std::int64_t id, std::string_view ts) {
  // MAX keeps the later of the two times: with updated_at at 10:00 and ts at 09:00, updated_at
  // stays 10:00 while deleted_at becomes 09:00. A second delete matches no row, so the first
  // deletion time stands.
  return detail::write(conn,
                       "UPDATE project_links SET deleted_at = ?2, updated_at = MAX(updated_at, ?2) "
                       "WHERE id = ?1 AND deleted_at IS NULL",
                       {id, ts});
}

}  // namespace calyra_core::models::project_link
