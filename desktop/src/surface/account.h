// The account commands: status, flags, usage, devices, export, import, deletion, error reports.
#pragma once

#include "surface/command_row.h"

namespace app_lib::surface {

inline constexpr CommandRow kAccountRows[] = {
    async_row<kNotInThisBuild>("account_status"),
    async_row<kNotInThisBuild>("feature_flags"),
    async_row<kNotInThisBuild>("fetch_storage_usage"),
    async_row<kNotInThisBuild>("list_devices"),
    async_row<kNotInThisBuild>("delete_account", str("password")),
    async_row<kNotInThisBuild>("export_account_data"),
    async_row<kNotInThisBuild>("import_account_data"),
    async_row<kNotInThisBuild>("report_error", any("report")),
};

}  // namespace app_lib::surface
