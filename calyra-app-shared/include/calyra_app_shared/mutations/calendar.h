// The calendar mutations: a new calendar, a new event and an event's
// delete, each serving the command of the same name, each in the frame of
// mutations/frame.h. Renames, recolours, event edits and calendar deletes
// arrive only from other devices.
//
//   mutation      entity, operation  value (members in this order)
//   add_calendar  calendar create    {color, name, position}; "#1a73e8" without a colour
//   add_event     event create       {all_day, calendar_uuid, end_at, start_at, title}; no notes
//   delete_event  event delete       none; recorded again for a deleted event
//
// Start and end are stored and sent as given. An event id of no row fails
// with "sqlite: Query returned no rows", a calendar id of no row on the
// foreign key; nothing is recorded.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "calyra_app_shared/mutations/frame.h"

namespace calyra_app_shared::mutations {

// A new last calendar; returns its id.
MutationResult<std::int64_t> add_calendar(const calyra_core::sql::Connection& conn, std::string_view name,
                                          const std::optional<std::string>& color,
                                          const ResealHook& hook = vault_hook());

// A new event of the calendar; returns its id.
MutationResult<std::int64_t> add_event(const calyra_core::sql::Connection& conn, std::int64_t calendar_id,
                                       std::string_view title, std::string_view start_at, std::string_view end_at,
                                       bool all_day, const ResealHook& hook = vault_hook());

MutationResult<void> delete_event(const calyra_core::sql::Connection& conn, std::int64_t id,
                                  const ResealHook& hook = vault_hook());

}  // namespace calyra_app_shared::mutations
