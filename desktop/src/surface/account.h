// The account commands: status, flags, usage, devices, export, import, deletion, error reports.
#pragma once

#include "app_lib/commands/account.h"
#include "app_lib/commands/auth.h"
#include "surface/command_row.h"

namespace app_lib::surface {

// Binds the eight account command names to their bodies as asynchronous rows, so each runs as a
// task on the managed state's runtime and is rejected when the call carries no state. Only
// delete_account and report_error read a key; the other calls' payloads are never looked at.
inline constexpr CommandRow kAccountRows[] = {
    async_row<&commands::account_status>("account_status"),
    async_row<&commands::feature_flags>("feature_flags"),
    async_row<&commands::fetch_storage_usage>("fetch_storage_usage"),
    async_row<&commands::list_devices>("list_devices"),
    async_row<&commands::delete_account>("delete_account", str("password")),
    async_row<&commands::export_account_data>("export_account_data"),
    async_row<&commands::import_account_data>("import_account_data"),
    async_row<&commands::report_error>("report_error", any("report")),
};

}  // namespace app_lib::surface
