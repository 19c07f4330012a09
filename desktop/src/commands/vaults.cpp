/*
 * Exposes the vault operations as commands, each forwarding its arguments to the function of the
 * same name in `local` through a runner that also gets the application state. The runner's result
 * is returned unchanged, so no validation or error handling happens here. Two runners are in use:
 * run_local_strict for the four commands that unlock a vault or change its password, and run_local
 * for the rest, create_vault included. Strings and vectors are taken by value and moved on, so a
 * parameter is spent once it has been passed.
 */
#include "app_lib/commands/vaults.h"

#include <utility>

namespace app_lib::commands {

namespace local = calyra_app_shared::local;

CommandResult<VaultCreated> create_vault(AppState& state, std::string name, std::string password,
                                         std::vector<std::string> apps) {
  return run_local(state, local::create_vault, std::move(name), std::move(password), std::move(apps));
}

CommandResult<std::vector<VaultDto>> list_vaults(AppState& state) { return run_local(state, local::list_vaults); }

CommandResult<std::vector<std::string>> list_vault_members(AppState& state, std::string uuid) {
  return run_local(state, local::list_vault_members, std::move(uuid));
}

CommandResult<std::monostate> unlock_vault(AppState& state, std::string uuid, std::string password) {
  return run_local_strict(state, local::unlock_vault, std::move(uuid), std::move(password));
}

CommandResult<std::monostate> unlock_vault_with_recovery(AppState& state, std::string uuid, std::string recovery_code) {
  return run_local_strict(state, local::unlock_vault_with_recovery, std::move(uuid), std::move(recovery_code));
}

CommandResult<std::monostate> relock_vault(AppState& state, std::string uuid) {
  return run_local(state, local::relock_vault, std::move(uuid));
}

CommandResult<std::monostate> change_vault_password(AppState& state, std::string uuid, std::string current_password,
                                                    std::string new_password) {
  // Both passwords are plain strings, so swapping them would still compile; the order must stay
  // vault, current password, new password.
  return run_local_strict(state, local::change_vault_password, std::move(uuid), std::move(current_password),
                          std::move(new_password));
}

CommandResult<std::monostate> change_vault_password_with_recovery(AppState& state, std::string uuid,
                                                                  std::string recovery_code, std::string new_password) {
  return run_local_strict(state, local::change_vault_password_with_recovery, std::move(uuid), std::move(recovery_code),
                          std::move(new_password));
}

CommandResult<std::monostate> update_vault_settings(AppState& state, std::string uuid, std::optional<std::string> name,
                                                    std::optional<std::int64_t> auto_relock_secs,
                                                    std::optional<std::vector<std::string>> apps) {
  // Each optional is passed on as it came: an absent `apps` stays distinct from an empty list, and
  // an auto_relock_secs of 0 stays distinct from no value.
  return run_local(state, local::update_vault_settings, std::move(uuid), std::move(name), std::move(auto_relock_secs),
                   std::move(apps));
}

CommandResult<std::monostate> delete_vault(AppState& state, std::string uuid) {
  return run_local(state, local::delete_vault, std::move(uuid));
}

CommandResult<std::monostate> secure_container(AppState& state, std::string vault_uuid, std::string container_type,
                                               std::string container_uuid) {
  // The vault's uuid comes first and the container's last, with the type between them; all three
  // are strings, so the compiler would not catch a mix-up.
  return run_local(state, local::secure_container, std::move(vault_uuid), std::move(container_type),
                   std::move(container_uuid));
}

CommandResult<std::monostate> unsecure_container(AppState& state, std::string vault_uuid, std::string container_type,
                                                 std::string container_uuid) {
  return run_local(state, local::unsecure_container, std::move(vault_uuid), std::move(container_type),
                   std::move(container_uuid));
}

}  // namespace app_lib::commands
