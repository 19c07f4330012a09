// The vault commands. The passwords and recovery codes go to the bodies and nowhere else.
#pragma once

#include "surface/command_row.h"

namespace app_lib::surface {

inline constexpr CommandRow kVaultRows[] = {
    sync_row<kNotInThisBuild>("list_vaults"),
    sync_row<kNotInThisBuild>("create_vault", str("name"), str("password"), strs("apps")),
    sync_row<kNotInThisBuild>("list_vault_members", str("uuid")),
    sync_row<kNotInThisBuild>("unlock_vault", str("uuid"), str("password")),
    sync_row<kNotInThisBuild>("unlock_vault_with_recovery", str("uuid"), str("recoveryCode")),
    sync_row<kNotInThisBuild>("relock_vault", str("uuid")),
    sync_row<kNotInThisBuild>("change_vault_password", str("uuid"), str("currentPassword"), str("newPassword")),
    sync_row<kNotInThisBuild>("change_vault_password_with_recovery", str("uuid"), str("recoveryCode"), str("newPassword")),
    sync_row<kNotInThisBuild>("update_vault_settings", str("uuid"), opt_str("name"), opt_i64("autoRelockSecs"), opt_strs("apps")),
    sync_row<kNotInThisBuild>("delete_vault", str("uuid")),
    sync_row<kNotInThisBuild>("secure_container", str("vaultUuid"), str("containerType"), str("containerUuid")),
    sync_row<kNotInThisBuild>("unsecure_container", str("vaultUuid"), str("containerType"), str("containerUuid")),
};

}  // namespace app_lib::surface
