/*
 * Adds and reads rows of the calendars table. The read functions build their SQL through
 * select_from, and from_row turns each result row into a Calendar. Listing leaves out rows whose
 * deleted_at is set, but the lookups by id and by uuid return those too, so their callers have to
 * look at deleted_at.
 */
#include "calyra_core/models/calendar.h"

#include "calyra_core/text.h"
#include "calyra_core/uuid.h"
#include "models/model_support.h"

namespace calyra_core::models::calendar {
namespace {

Calendar from_row(const sql::Row& r) {
  return Calendar{
      .id = r.get<std::int64_t>("id"),
      .uuid = r.get<std::string>("uuid"),
      .name = r.get<std::string>("name"),
      .color = r.get<std::string>("color"),
      .position = r.get<std::int64_t>("position"),
      .deleted_at = r.get<std::optional<std::string>>("deleted_at"),
  };
}

std::string select_from(std::string_view rest) {
  return std::string("SELECT id, uuid, name, color, position, deleted_at FROM calendars ").append(rest);
}

}  // namespace

CoreResult<std::int64_t> add_calendar(const sql::Connection& conn, std::string_view name,
                                      const std::optional<std::string>& color) {
  // Places the new calendar 1000 past the highest live position: with live positions 1000 and 2000
  // it gets 3000. With no live rows MAX gives NULL, COALESCE turns that into 0, and the result is
  // 1000.
  auto position = conn.query_row<std::int64_t>(
      "SELECT COALESCE(MAX(position), 0) + 1000 FROM calendars WHERE deleted_at IS NULL");
  if (!position) return fail(position.error());
  return detail::insert(conn, "INSERT INTO calendars (uuid, name, color, position) VALUES (?1, ?2, ?3, ?4)",
                        {new_uuid(), trim_ws(name), color ? std::string_view(*color) : kDefaultColor, *position});
}

CoreResult<std::vector<Calendar>> list_calendars(const sql::Connection& conn) {
  return conn.query_map(select_from("WHERE deleted_at IS NULL ORDER BY position ASC, id ASC"), {}, from_row);
}

CoreResult<Calendar> get_calendar(const sql::Connection& conn, std::int64_t id) {
  return conn.query_one(select_from("WHERE id = ?1"), {id}, from_row);
}

CoreResult<Calendar> get_calendar_by_uuid(const sql::Connection& conn, std::string_view uuid) {
  return conn.query_one(select_from("WHERE uuid = ?1"), {uuid}, from_row);
}

}  // namespace calyra_core::models::calendar
