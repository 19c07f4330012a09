/*
 * Answers this device's id by running get_or_create_device_id on the connection that with_db
 * supplies.
 */
#include "app_lib/commands/device.h"

#include "calyra_core/sync/sync_state.h"

namespace app_lib::commands {

CommandResult<std::string> local_device_id(AppState& state) {
  return with_db(state, [](const calyra_core::sql::Connection& conn) {
    return calyra_core::sync::get_or_create_device_id(conn);
  });
}

}  // namespace app_lib::commands
