// Moving a container (a list, calendar, project, note page or reading list
// with everything under it) or a single entity into and out of a vault.
//
// Moving in seals every member into a blob of the vault and records one
// vault_blob operation per member and one delete of the container; the
// plaintext rows stay here while the vault is unlocked. Moving out gives
// every member a new uuid, records its create under that uuid and a
// vault_blob delete under the old one, and moves the member's entity tags to
// the new uuid (a delete and a create of each tag). Both run in one
// transaction (a savepoint inside the caller's): on any error nothing of the
// move is left.
//
// Members, parents always before their children:
//   list          the list, its live sub-lists, their sections, their tasks
//   calendar      the calendar and its live events
//   project       the project, its live items, the links from its items
//   note_page     the page, its live sub-pages, their blocks, attachments
//                 and page tags
//   reading_list  the reading list and its saved pages
//   task          the task and its live subtasks
//   section       the section and its live tasks
//   project_item  the item, its live sub-items and the links from them
//   any other     the entity alone
//
// Refusals (Refusal, nothing written):
//   "vault '<name>' is locked"
//   "this folder contains a database; databases can't be vaulted yet"
//   "this item is not in this vault"   (unsecure_container only)
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "calyra_app_shared/vaults/vault_error.h"
#include "calyra_core/models/vault.h"
#include "calyra_core/sqlite.h"

namespace calyra_app_shared::vaults {

// One member: (entity type, uuid).
using Member = std::pair<std::string, std::string>;

// The refusal texts, each kept in this one place.
std::string vault_locked_text(std::string_view vault_name);
inline constexpr std::string_view kDatabaseRefusal =
    "this folder contains a database; databases can't be vaulted yet";
inline constexpr std::string_view kNotInVaultRefusal = "this item is not in this vault";

// The commands secure_container / unsecure_container: the vault by uuid
// (a missing one is the lookup's error), then secure_into / unsecure_from.
// unsecure_container also refuses a container that is not in that vault.
VaultResult<void> secure_container(const calyra_core::sql::Connection& conn, std::string_view vault_uuid,
                                   std::string_view container_type, std::string_view container_uuid);
VaultResult<void> unsecure_container(const calyra_core::sql::Connection& conn, std::string_view vault_uuid,
                                     std::string_view container_type, std::string_view container_uuid);

// The moves themselves, also used by the vault hook. A member whose live
// blob sits in another vault is moved into this one.
VaultResult<void> secure_into(const calyra_core::sql::Connection& conn, const calyra_core::models::vault::Vault& vault,
                              std::string_view entity_type, std::string_view uuid);
VaultResult<void> unsecure_from(const calyra_core::sql::Connection& conn,
                                const calyra_core::models::vault::Vault& vault, std::string_view entity_type,
                                std::string_view uuid);

// The members of a container, in the order above. Only reads.
calyra_core::CoreResult<std::vector<Member>> collect_members(const calyra_core::sql::Connection& conn,
                                                             std::string_view entity_type, std::string_view uuid);

// Whether the live page `page_uuid` or any live page below it (through
// tombstoned pages too) is a database.
calyra_core::CoreResult<bool> subtree_has_database(const calyra_core::sql::Connection& conn,
                                                   std::string_view page_uuid);

// The new uuid the last successful move out gave `uuid`, else `uuid`. The
// pairs live in memory only, and each move out replaces all of them.
std::string resolve_remapped_uuid(std::string_view uuid);

}  // namespace calyra_app_shared::vaults
