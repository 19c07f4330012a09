// Calendars: the colour-tagged parents of events.
//
// Names are free-form (two calendars may share one); calendars have no parent
// and are ordered by position. There is no seed calendar: the first is created
// on demand like any other so that its creation reaches other devices. Renames,
// recolours and deletes arrive only from other devices.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "calyra_core/error.h"
#include "calyra_core/sqlite.h"

namespace calyra_core::models::calendar {

// The colour of a calendar created without one.
inline constexpr std::string_view kDefaultColor = "#1a73e8";

// One row of `calendars` (its times are not read).
struct Calendar {
  std::int64_t id = 0;
  std::string uuid;
  std::string name;
  std::string color;
  std::int64_t position = 0;
  std::optional<std::string> deleted_at;
};

// Adds a calendar after the last live one and returns its id. The name is
// trimmed; the colour is stored as given (untested), else kDefaultColor.
// `updated_at` stays NULL until an operation stamps it.
CoreResult<std::int64_t> add_calendar(const sql::Connection& conn, std::string_view name,
                                      const std::optional<std::string>& color);

// Every live calendar by position, then id.
CoreResult<std::vector<Calendar>> list_calendars(const sql::Connection& conn);

// The calendar with `id` / `uuid`, live or deleted; "Query returned no rows" when none.
CoreResult<Calendar> get_calendar(const sql::Connection& conn, std::int64_t id);
CoreResult<Calendar> get_calendar_by_uuid(const sql::Connection& conn, std::string_view uuid);

}  // namespace calyra_core::models::calendar
