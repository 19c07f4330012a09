// The vault commands. The passwords and recovery codes go to the bodies and nowhere else.
#pragma once

#include "app_lib/commands/vaults.h"
#include "surface/command_row.h"

namespace app_lib::surface {

// Maps the vault command names to their functions and payload keys. The secrets travel under
// password, currentPassword, newPassword and recoveryCode, the exact names is_secret_key knows, so
// renaming a key here means changing that list as well. In update_vault_settings each setting is
// optional, and a missing one reads the same as null. The apps list is required when a vault is
// created, though it may be an empty array.
inline constexpr CommandRow kVaultRows[] = {
    sync_row<&commands::list_vaults>("list_vaults"),
    sync_row<&commands::create_vault>("create_vault", str("name"), str("password"), strs("apps")),
    sync_row<&commands::list_vault_members>("list_vault_members", str("uuid")),
    sync_row<&commands::unlock_vault>("unlock_vault", str("uuid"), str("password")),
    sync_row<&commands::unlock_vault_with_recovery>("unlock_vault_with_recovery", str("uuid"), str("recoveryCode")),
    sync_row<&commands::relock_vault>("relock_vault", str("uuid")),
    sync_row<&commands::change_vault_password>("change_vault_password", str("uuid"), str("currentPassword"), str("newPassword")),
    sync_row<&commands::change_vault_password_with_recovery>("change_vault_password_with_recovery", str("uuid"), str("recoveryCode"), str("newPassword")),
    sync_row<&commands::update_vault_settings>("update_vault_settings", str("uuid"), opt_str("name"), opt_i64("autoRelockSecs"), opt_strs("apps")),
    sync_row<&commands::delete_vault>("delete_vault", str("uuid")),
    sync_row<&commands::secure_container>("secure_container", str("vaultUuid"), str("containerType"), str("containerUuid")),
    sync_row<&commands::unsecure_container>("unsecure_container", str("vaultUuid"), str("containerType"), str("containerUuid")),
};

}  // namespace app_lib::surface
