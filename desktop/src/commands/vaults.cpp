#include "app_lib/commands/vaults.h"

#include <utility>

#include "answers.h"
#include "calyra_app_shared/vaults/containers.h"
#include "calyra_app_shared/vaults/lifecycle.h"
#include "calyra_core/json/reader.h"
#include "calyra_core/try.h"

namespace app_lib::commands {

namespace vaults = calyra_app_shared::vaults;
namespace vault = calyra_core::models::vault;
namespace json = calyra_core::json;
using calyra_core::sql::Connection;

std::vector<std::string> parse_vault_apps(std::string_view text) {
  std::vector<std::string> apps;
  auto read =
      json::parse(text, [&](json::Reader& in) { return json::assign_list(apps, in, &json::Reader::read_string); });
  if (!read) return {};
  return apps;
}

VaultDto VaultDto::from(vault::Vault row) {
  bool locked = !vaults::is_unlocked(row.uuid);
  auto apps = parse_vault_apps(row.apps);
  return {std::move(row.uuid), std::move(row.name), row.auto_relock_secs, std::move(apps), row.position, locked};
}

namespace {

// The answer of a password command's unlock step: "wrong-secret" for a
// wrong password or recovery code.
template <class T>
std::expected<T, std::string> worded_unlock(vaults::VaultResult<T> result) {
  if (!result) return std::unexpected(vault_error_to_string(std::move(result.error())));
  return std::move(*result);
}

// Unwraps with the presented secret, then wraps the same key under the new
// password; a wrong secret stops before anything is written.
template <class Unwrap>
std::expected<std::monostate, std::string> rewrap_after(const Connection& conn, std::string_view uuid,
                                                        std::string_view new_password, Unwrap&& unwrap) {
  LET(key, worded_unlock(unwrap()));
  auto rewrapped = vaults::rewrap_password(conn, uuid, key, new_password);
  if (!rewrapped) return std::unexpected(rewrapped.error().display());
  return std::monostate{};
}

}  // namespace

CommandResult<VaultCreated> create_vault(AppState& state, std::string name, std::string password,
                                         std::vector<std::string> apps) {
  const WipedOnExit wiped({&password});
  return with_db(state, [&](const Connection& conn) -> vaults::VaultResult<VaultCreated> {
    LET(created, vaults::create_vault_default(conn, name, password, apps));
    return VaultCreated{std::move(created.uuid), std::move(created.recovery_code)};
  });
}

CommandResult<std::vector<VaultDto>> list_vaults(AppState& state) {
  return with_db(state, [](const Connection& conn) { return detail::as_records<VaultDto>(vault::list(conn)); });
}

CommandResult<std::vector<std::string>> list_vault_members(AppState& state, std::string uuid) {
  return with_db(state, [&](const Connection& conn) -> calyra_core::CoreResult<std::vector<std::string>> {
    LET(row, vault::get_by_uuid(conn, uuid));
    return vault::blob_uuids(conn, row.id);
  });
}

CommandResult<std::monostate> unlock_vault(AppState& state, std::string uuid, std::string password) {
  const WipedOnExit wiped({&password});
  return with_db_strict(state, [&](const Connection& conn) -> std::expected<std::monostate, std::string> {
    TRY(worded_unlock(vaults::unlock_vault(conn, uuid, password)));
    return std::monostate{};
  });
}

CommandResult<std::monostate> unlock_vault_with_recovery(AppState& state, std::string uuid, std::string recovery_code) {
  const WipedOnExit wiped({&recovery_code});
  return with_db_strict(state, [&](const Connection& conn) -> std::expected<std::monostate, std::string> {
    TRY(worded_unlock(vaults::unlock_vault_with_recovery(conn, uuid, recovery_code)));
    return std::monostate{};
  });
}

CommandResult<std::monostate> relock_vault(AppState& state, std::string uuid) {
  return with_db(state, [&](const Connection& conn) { return detail::as_null(vaults::relock_vault(conn, uuid)); });
}

CommandResult<std::monostate> change_vault_password(AppState& state, std::string uuid, std::string current_password,
                                                    std::string new_password) {
  const WipedOnExit wiped({&current_password, &new_password});
  return with_db_strict(state, [&](const Connection& conn) {
    return rewrap_after(conn, uuid, new_password,
                        [&] { return vaults::unwrap_with_password(conn, uuid, current_password); });
  });
}

CommandResult<std::monostate> change_vault_password_with_recovery(AppState& state, std::string uuid,
                                                                  std::string recovery_code, std::string new_password) {
  const WipedOnExit wiped({&recovery_code, &new_password});
  return with_db_strict(state, [&](const Connection& conn) {
    return rewrap_after(conn, uuid, new_password,
                        [&] { return vaults::unwrap_with_recovery_code(conn, uuid, recovery_code); });
  });
}

CommandResult<std::monostate> update_vault_settings(AppState& state, std::string uuid, std::optional<std::string> name,
                                                    std::optional<std::int64_t> auto_relock_secs,
                                                    std::optional<std::vector<std::string>> apps) {
  return with_db(state, [&](const Connection& conn) {
    return detail::as_null(vaults::update_vault_settings(conn, uuid, detail::view_of(name), auto_relock_secs, apps));
  });
}

CommandResult<std::monostate> delete_vault(AppState& state, std::string uuid) {
  return with_db(state, [&](const Connection& conn) { return detail::as_null(vaults::delete_vault(conn, uuid)); });
}

CommandResult<std::monostate> secure_container(AppState& state, std::string vault_uuid, std::string container_type,
                                               std::string container_uuid) {
  return with_db(state, [&](const Connection& conn) {
    return detail::as_null(vaults::secure_container(conn, vault_uuid, container_type, container_uuid));
  });
}

CommandResult<std::monostate> unsecure_container(AppState& state, std::string vault_uuid, std::string container_type,
                                                 std::string container_uuid) {
  return with_db(state, [&](const Connection& conn) {
    return detail::as_null(vaults::unsecure_container(conn, vault_uuid, container_type, container_uuid));
  });
}

}  // namespace app_lib::commands
