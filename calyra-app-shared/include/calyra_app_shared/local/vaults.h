// The local commands of vaults: their bodies on the open database and their
// interface records, shared by the desktop command layer and the browser engine.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <variant>
#include <vector>

#include "calyra_app_shared/local/frame.h"
#include "calyra_app_shared/local/record_json.h"
#include "calyra_core/models/vault.h"
#include "calyra_core/sqlite.h"

namespace calyra_app_shared::local {

struct VaultDto {
  std::string uuid;
  std::string name;
  std::int64_t auto_relock_secs = 0;
  std::vector<std::string> apps;  // empty when the stored text is not a JSON array of texts
  std::int64_t position = 0;
  bool locked = true;  // this process holds no key for it

  static VaultDto from(calyra_core::models::vault::Vault row);

  static constexpr auto kJsonFields = std::tuple{json_field("uuid", &VaultDto::uuid),
                                                 json_field("name", &VaultDto::name),
                                                 json_field("autoRelockSecs", &VaultDto::auto_relock_secs),
                                                 json_field("apps", &VaultDto::apps),
                                                 json_field("position", &VaultDto::position),
                                                 json_field("locked", &VaultDto::locked)};
};

// The reply of create_vault: the only place a recovery code is handed out.
struct VaultCreated {
  std::string uuid;
  std::string recovery_code;

  static constexpr auto kJsonFields =
      std::tuple{json_field("uuid", &VaultCreated::uuid), json_field("recoveryCode", &VaultCreated::recovery_code)};
};

// The stored apps text as a list; anything but a JSON array of texts (with
// nothing but white space after it) is the empty list.
std::vector<std::string> parse_vault_apps(std::string_view text);

Answer<VaultCreated> create_vault(const calyra_core::sql::Connection& db, std::string name, std::string password,
                                  std::vector<std::string> apps);
// The live vaults by position, then uuid.
Answer<std::vector<VaultDto>> list_vaults(const calyra_core::sql::Connection& db);
// The uuids of the vault's live sealed members, ascending (a deleted vault
// is found too).
Answer<std::vector<std::string>> list_vault_members(const calyra_core::sql::Connection& db, std::string uuid);
Answer<std::monostate> unlock_vault(const calyra_core::sql::Connection& db, std::string uuid, std::string password);
Answer<std::monostate> unlock_vault_with_recovery(const calyra_core::sql::Connection& db, std::string uuid,
                                                  std::string recovery_code);
Answer<std::monostate> relock_vault(const calyra_core::sql::Connection& db, std::string uuid);
Answer<std::monostate> change_vault_password(const calyra_core::sql::Connection& db, std::string uuid,
                                             std::string current_password, std::string new_password);
Answer<std::monostate> change_vault_password_with_recovery(const calyra_core::sql::Connection& db, std::string uuid,
                                                           std::string recovery_code, std::string new_password);
// Absent settings stay as they are.
Answer<std::monostate> update_vault_settings(const calyra_core::sql::Connection& db, std::string uuid,
                                             std::optional<std::string> name,
                                             std::optional<std::int64_t> auto_relock_secs,
                                             std::optional<std::vector<std::string>> apps);
Answer<std::monostate> delete_vault(const calyra_core::sql::Connection& db, std::string uuid);
Answer<std::monostate> secure_container(const calyra_core::sql::Connection& db, std::string vault_uuid,
                                        std::string container_type, std::string container_uuid);
Answer<std::monostate> unsecure_container(const calyra_core::sql::Connection& db, std::string vault_uuid,
                                          std::string container_type, std::string container_uuid);

}  // namespace calyra_app_shared::local
