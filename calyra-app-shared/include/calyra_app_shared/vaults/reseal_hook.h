// The vault hook that every local mutation calls after its model write, once
// per operation it is about to record, with that operation's five values
// (entity type, entity uuid, "create"/"update"/"delete", the field of an
// update, the value's JSON text of a create or update).
//
// When the change concerns an item in a vault, or moves an item into or out
// of one, the hook re-seals, moves or removes it, records the vault
// operations that sync needs itself and answers true (handled): the mutation
// then records nothing for that operation. Otherwise it answers false and
// the mutation records the operation as usual.
//
// The hook writes only to the database it is given, inside the caller's
// transaction, so a mutation that rolls back undoes what the hook did.
//
// What it does per change (the item's vault is that of its live blob):
//   mail, vault and vault_blob types       false, without any lookup
//   update of a vaulted item               sealed again (vault_blob update);
//                                          a task's completion, archive or
//                                          move seals its subtasks too
//   create under a vaulted container       sealed into that vault; a note
//                                          database page there is refused
//   delete of a vaulted item               every blob of the vault left
//                                          without a live row is tombstoned
//                                          and its plaintext purged; a
//                                          section's released tasks are
//                                          sealed again first, and the other
//                                          vaults of the lists, tasks and
//                                          pages a list or page took along
//                                          are pruned too
//   delete of a list, page or note tag     not handled; the vaults of the
//   in no vault                            lists, tasks, pages and page tags
//                                          it took along are pruned as above
//   move to a container in another vault   moved out (new uuids), in, or
//   or none                                straight across (containers.h)
// Moves are "move" with "parent_uuid" (a task's with "list_uuid"), the
// fields "list_uuid", "parent_uuid", "calendar_uuid", "reading_list_uuid",
// and a task's "list_id". A project item moved to the top level stays in its
// project's vault. A vault it must touch has to be unlocked, else "vault
// '<name>' is locked".
#pragma once

#include "calyra_core/expected.h"
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "calyra_app_shared/vaults/vault_error.h"
#include "calyra_core/sqlite.h"

namespace calyra_app_shared::vaults {

// A failure of the hook; display() is the text the user sees.
class ResealError {
 public:
  explicit ResealError(std::string text) : text_(std::move(text)) {}
  const std::string& display() const { return text_; }
  bool operator==(const ResealError&) const = default;

 private:
  std::string text_;
};

// Handled (true) or not handled (false), or the hook's failure.
using ResealResult = calyra::expected<bool, ResealError>;

ResealResult vault_reseal_hook(const calyra_core::sql::Connection& conn, std::string_view entity_type,
                               std::string_view entity_uuid, std::string_view operation,
                               std::optional<std::string_view> field, std::optional<std::string_view> value);

// Tombstones every live blob of the vault whose member has no live row any
// more, records its vault_blob delete and purges the member's plaintext row.
// No transaction of its own; the first error ends it.
VaultResult<void> prune_orphan_blobs(const calyra_core::sql::Connection& conn, std::int64_t vault_id);

}  // namespace calyra_app_shared::vaults
