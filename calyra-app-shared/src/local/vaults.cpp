/*
 * Answers the vault commands on a local database, from creating and unlocking to changing
 * passwords and securing containers. Each command runs its work in a lambda under in_frame and
 * leaves key handling and writes to the vaults functions. Commands that receive a password or
 * recovery code first set up a WipedOnExit over those parameters, so that it spans the whole run
 * of the lambda. Failed unlocks become text in worded_unlock, and both password changes share
 * rewrap_after, differing only in how they unwrap the key.
 */
#include "calyra_app_shared/local/vaults.h"

#include <utility>

#include "calyra_app_shared/local/answers.h"
#include "calyra_app_shared/vaults/containers.h"
#include "calyra_app_shared/vaults/lifecycle.h"
#include "calyra_core/json/reader.h"
#include "calyra_core/try.h"

namespace calyra_app_shared::local {

namespace vaults = calyra_app_shared::vaults;
namespace vault = calyra_core::models::vault;
namespace json = calyra_core::json;
using calyra_core::sql::Connection;

// The list is returned only if the whole parse succeeds. Text cut short, such as ["a", gives an
// empty list and not the entries read so far. No error is reported, so a malformed value does not
// make the vault itself unreadable.
std::vector<std::string> parse_vault_apps(std::string_view text) {
  std::vector<std::string> apps;
  auto read =
      json::parse(text, [&](json::Reader& in) { return json::assign_list(apps, in, &json::Reader::read_string); });
  if (!read) return {};
  return apps;
}

VaultDto VaultDto::from(vault::Vault row) {
  // The lock state and the apps are worked out before the return moves the row's strings away;
  // asking later would pass a moved-from uuid. The state is looked up by uuid and is not a field
  // of the row, so it holds for the moment of conversion.
  bool locked = !vaults::is_unlocked(row.uuid);
  auto apps = parse_vault_apps(row.apps);
  return {std::move(row.uuid), std::move(row.name), row.auto_relock_secs, std::move(apps), row.position, locked};
}

namespace {

// The answer of a password command's unlock step: "wrong-secret" for a
// wrong password or recovery code.
template <class T>
calyra::expected<T, std::string> worded_unlock(vaults::VaultResult<T> result) {
  if (!result) return calyra::unexpected(vault_error_to_string(std::move(result.error())));
  return std::move(*result);
}

// Unwraps with the presented secret, then wraps the same key under the new
// password; a wrong secret stops before anything is written.
template <class Unwrap>
calyra::expected<std::monostate, std::string> rewrap_after(const Connection& conn, std::string_view uuid,
                                                           std::string_view new_password, Unwrap&& unwrap) {
  // The key stays a local of this function: it is handed to rewrap_password and is not part of the
  // answer.
  LET(key, worded_unlock(unwrap()));
  auto rewrapped = vaults::rewrap_password(conn, uuid, key, new_password);
  // This step reports the error's own display text and bypasses worded_unlock, so a failed rewrap
  // is not worded as a failed unlock.
  if (!rewrapped) return calyra::unexpected(rewrapped.error().display());
  return std::monostate{};
}

}  // namespace

Answer<VaultCreated> create_vault(const calyra_core::sql::Connection& db, std::string name, std::string password,
                                  std::vector<std::string> apps) {
  // Refers to the parameter by address and is declared after it, so it is destroyed while the
  // string still exists and after in_frame has finished. It has to be a named local: a temporary
  // would be gone before the lambda runs.
  const WipedOnExit wiped({&password});
  return in_frame(db, [&](const Connection& conn) -> vaults::VaultResult<VaultCreated> {
    LET(created, vaults::create_vault_default(conn, name, password, apps));
    // Of the commands here, only this answer gives out the recovery code, so the caller has to
    // pass it on to the user now.
    return VaultCreated{std::move(created.uuid), std::move(created.recovery_code)};
  });
}

Answer<std::vector<VaultDto>> list_vaults(const calyra_core::sql::Connection& db) {
  return in_frame(db, [](const Connection& conn) { return detail::as_records<VaultDto>(vault::list(conn)); });
}

Answer<std::vector<std::string>> list_vault_members(const calyra_core::sql::Connection& db, std::string uuid) {
  return in_frame(db, [&](const Connection& conn) -> calyra_core::CoreResult<std::vector<std::string>> {
    // Members are looked up by the numeric row id, so the uuid is resolved first. A failed lookup
    // ends here as an error and not as an empty member list.
    LET(row, vault::get_by_uuid(conn, uuid));
    return vault::blob_uuids(conn, row.id);
  });
}

Answer<std::monostate> unlock_vault(const calyra_core::sql::Connection& db, std::string uuid, std::string password) {
  const WipedOnExit wiped({&password});
  return in_frame(db, [&](const Connection& conn) -> calyra::expected<std::monostate, std::string> {
    // The value of a successful unlock is dropped; the answer says only that it worked.
    TRY(worded_unlock(vaults::unlock_vault(conn, uuid, password)));
    return std::monostate{};
  });
}

Answer<std::monostate> unlock_vault_with_recovery(const calyra_core::sql::Connection& db, std::string uuid,
                                                  std::string recovery_code) {
  const WipedOnExit wiped({&recovery_code});
  return in_frame(db, [&](const Connection& conn) -> calyra::expected<std::monostate, std::string> {
    TRY(worded_unlock(vaults::unlock_vault_with_recovery(conn, uuid, recovery_code)));
    return std::monostate{};
  });
}

Answer<std::monostate> relock_vault(const calyra_core::sql::Connection& db, std::string uuid) {
  return in_frame(db, [&](const Connection& conn) { return detail::as_null(vaults::relock_vault(conn, uuid)); });
}

Answer<std::monostate> change_vault_password(const calyra_core::sql::Connection& db, std::string uuid,
                                             std::string current_password, std::string new_password) {
  const WipedOnExit wiped({&current_password, &new_password});
  return in_frame(db, [&](const Connection& conn) {
    return rewrap_after(conn, uuid, new_password,
                        [&] { return vaults::unwrap_with_password(conn, uuid, current_password); });
  });
}

Answer<std::monostate> change_vault_password_with_recovery(const calyra_core::sql::Connection& db, std::string uuid,
                                                           std::string recovery_code, std::string new_password) {
  const WipedOnExit wiped({&recovery_code, &new_password});
  return in_frame(db, [&](const Connection& conn) {
    // The recovery code stands in for the current password, which is not asked for; the rewrap
    // that follows is the same.
    return rewrap_after(conn, uuid, new_password,
                        [&] { return vaults::unwrap_with_recovery_code(conn, uuid, recovery_code); });
  });
}

Answer<std::monostate> update_vault_settings(const calyra_core::sql::Connection& db, std::string uuid,
                                             std::optional<std::string> name,
                                             std::optional<std::int64_t> auto_relock_secs,
                                             std::optional<std::vector<std::string>> apps) {
  return in_frame(db, [&](const Connection& conn) {
    // Absent settings are forwarded as absent, with no defaults filled in here.
    return detail::as_null(vaults::update_vault_settings(conn, uuid, detail::view_of(name), auto_relock_secs, apps));
  });
}

Answer<std::monostate> delete_vault(const calyra_core::sql::Connection& db, std::string uuid) {
  return in_frame(db, [&](const Connection& conn) { return detail::as_null(vaults::delete_vault(conn, uuid)); });
}

Answer<std::monostate> secure_container(const calyra_core::sql::Connection& db, std::string vault_uuid,
                                        std::string container_type, std::string container_uuid) {
  return in_frame(db, [&](const Connection& conn) {
    return detail::as_null(vaults::secure_container(conn, vault_uuid, container_type, container_uuid));
  });
}

Answer<std::monostate> unsecure_container(const calyra_core::sql::Connection& db, std::string vault_uuid,
                                          std::string container_type, std::string container_uuid) {
  return in_frame(db, [&](const Connection& conn) {
    return detail::as_null(vaults::unsecure_container(conn, vault_uuid, container_type, container_uuid));
  });
}

}  // namespace calyra_app_shared::local
