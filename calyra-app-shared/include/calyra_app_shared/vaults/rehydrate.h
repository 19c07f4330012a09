// Bringing the plaintext rows of vault members back from their blobs.
//
// rehydrate_vault rebuilds a whole vault at unlock: it opens every live blob
// first (any blob that fails to open ends it with WrongSecret before
// anything is written), then in one transaction purges the members' old
// plaintext and replays the opened members as creates.
//
// rehydrate_after_pull follows what other devices changed, given a page's
// vault and vault_blob operations in page order (after the appliers wrote
// them): a blob created or updated scrubs its member's history here, and in
// a vault unlocked here refreshes that one member's row in place (its row
// keeps its local id, so rows under it are untouched; a member without a
// row is created); a deleted blob purges its member's row; a deleted vault
// is locked and its members' rows purged, with those of locked vaults that
// its members held back (purge_locked_members).
//
// rebuild_after_plaintext_deletes follows a page's deletes in the clear. The
// securing of a container sends the members' blobs and then the container's
// delete; when the delete comes in a later page than some of the blobs, its
// cascade tombstones rows of members whose blobs are live, on every device
// where the vault is open (the securing one pulls its own operations too).
// The rows would stay gone until the next unlock, and the next delete of
// any member would prune their blobs as orphans, losing them everywhere. So
// a vault unlocked here that holds a live blob of one of the deleted uuids,
// and has a live blob without a live row, is rebuilt from its live blobs as
// an unlock rebuilds it (rehydrate_vault).
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

#include "calyra_app_shared/vaults/vault_error.h"
#include "calyra_core/sqlite.h"
#include "calyra_sync/sync_operation.h"
#include "calyra_vault_crypto/secret_key.h"

namespace calyra_app_shared::vaults {

// The number of members with a live row after the replay.
VaultResult<std::size_t> rehydrate_vault(const calyra_core::sql::Connection& conn, std::string_view vault_uuid,
                                         const calyra_vault_crypto::SecretKey& key);

VaultResult<void> rehydrate_after_pull(const calyra_core::sql::Connection& conn,
                                       std::span<const calyra_sync::SyncOperation> ops);

// `deleted`: the uuids of the page's deletes of entity types other than
// vault and vault_blob.
VaultResult<void> rebuild_after_plaintext_deletes(const calyra_core::sql::Connection& conn,
                                                  std::span<const std::string> deleted);

}  // namespace calyra_app_shared::vaults
