// The vault commands: create, list, unlock (password or recovery code),
// relock, change the password, change the settings, delete, move containers
// in and out, list the members. Vaults are addressed by uuid; every
// argument goes to the vault services unchanged (the recovery code is
// normalised there).
//
// The four password commands (unlock_vault, unlock_vault_with_recovery,
// change_vault_password, change_vault_password_with_recovery) take the
// slot strictly: a slot broken by an earlier crash answers "db lock
// poisoned", tested before the empty slot. Their unlock step's wrong
// password or recovery code answers "wrong-secret" and changes nothing;
// every other error, the re-wrap step's included, its display text. A
// password change unwraps with the presented secret first and only then
// wraps the same key under the new password: the recovery code stays
// valid and the locked state stays as it was.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <variant>
#include <vector>

#include "app_lib/commands/app_state.h"
#include "app_lib/commands/frame.h"
#include "app_lib/commands/record_json.h"
#include "calyra_app_shared/local/vaults.h"
#include "calyra_core/models/vault.h"

namespace app_lib::commands {

using calyra_app_shared::local::parse_vault_apps;
using calyra_app_shared::local::VaultDto;
using calyra_app_shared::local::VaultCreated;

CommandResult<VaultCreated> create_vault(AppState& state, std::string name, std::string password,
                                         std::vector<std::string> apps);
// The live vaults by position, then uuid.
CommandResult<std::vector<VaultDto>> list_vaults(AppState& state);
// The uuids of the vault's live sealed members, ascending (a deleted vault
// is found too).
CommandResult<std::vector<std::string>> list_vault_members(AppState& state, std::string uuid);

CommandResult<std::monostate> unlock_vault(AppState& state, std::string uuid, std::string password);
CommandResult<std::monostate> unlock_vault_with_recovery(AppState& state, std::string uuid, std::string recovery_code);
CommandResult<std::monostate> relock_vault(AppState& state, std::string uuid);
CommandResult<std::monostate> change_vault_password(AppState& state, std::string uuid, std::string current_password,
                                                    std::string new_password);
CommandResult<std::monostate> change_vault_password_with_recovery(AppState& state, std::string uuid,
                                                                  std::string recovery_code, std::string new_password);
// Absent settings stay as they are.
CommandResult<std::monostate> update_vault_settings(AppState& state, std::string uuid, std::optional<std::string> name,
                                                    std::optional<std::int64_t> auto_relock_secs,
                                                    std::optional<std::vector<std::string>> apps);
CommandResult<std::monostate> delete_vault(AppState& state, std::string uuid);
CommandResult<std::monostate> secure_container(AppState& state, std::string vault_uuid, std::string container_type,
                                               std::string container_uuid);
CommandResult<std::monostate> unsecure_container(AppState& state, std::string vault_uuid, std::string container_type,
                                                 std::string container_uuid);

}  // namespace app_lib::commands
