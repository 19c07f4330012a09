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
// No item is held in a vault by this build, so the hook answers false at once
// without reading the database.
#pragma once

#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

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
using ResealResult = std::expected<bool, ResealError>;

ResealResult vault_reseal_hook(const calyra_core::sql::Connection& conn, std::string_view entity_type,
                               std::string_view entity_uuid, std::string_view operation,
                               std::optional<std::string_view> field, std::optional<std::string_view> value);

}  // namespace calyra_app_shared::vaults
