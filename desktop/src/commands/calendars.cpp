/*
 * Each command here hands one calyra_app_shared::local function and the caller's arguments to
 * run_local and returns its answer, value or error, unchanged. Nothing is checked or converted at
 * this layer. Strings arrive by value and are moved on, so a command must not read them after that
 * call.
 */
#include "app_lib/commands/calendars.h"

#include <utility>

namespace app_lib::commands {

namespace local = calyra_app_shared::local;

CommandResult<std::int64_t> add_calendar(AppState& state, std::string name) {
  return run_local(state, local::add_calendar, std::move(name));
}

CommandResult<std::vector<CalendarDto>> list_calendars(AppState& state) {
  return run_local(state, local::list_calendars);
}

CommandResult<std::int64_t> add_event(AppState& state, std::int64_t calendar_id, std::string title,
                                      std::string start_at) {
  return run_local(state, local::add_event, calendar_id, std::move(title), std::move(start_at));
}

CommandResult<std::monostate> delete_event(AppState& state, std::int64_t event_id) {
  return run_local(state, local::delete_event, event_id);
}

CommandResult<std::vector<EventDto>> list_events(AppState& state, std::int64_t calendar_id) {
  return run_local(state, local::list_events, calendar_id);
}

// Both bounds are plain strings, so a swapped pair would still compile.
CommandResult<std::vector<EventDto>> list_events_in_range(AppState& state, std::string from, std::string to) {
  return run_local(state, local::list_events_in_range, std::move(from), std::move(to));
}

}  // namespace app_lib::commands
