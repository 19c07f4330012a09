// The list mutations: the edits of task lists, each serving the command of
// the same name, each in the frame of mutations/frame.h (one transaction:
// model write, read-back, vault hook, operation log). Every operation has
// the entity type "list".
//
//   mutation          operations (values: members in this order)
//   add_task_list     create {kind, name, parent_uuid}; no position: a device
//                     that applies it places the list after its siblings
//   rename_task_list  "name": the stored (trimmed) name
//   delete_task_list  delete, one for the list alone (its sublists and their
//                     tasks, which the model deletes too, get none)
//   reorder_list,     "parent_uuid" (the new parent's uuid, null for the top
//   move_list_into    level) only when the parent changed; then "position"
//                     of every live list under the new parent, the moved one
//                     included; then, when the parent changed, of every live
//                     list left under the old parent
//
// A reorder or move onto itself changes nothing and records every list
// under its parent with its position as it is. Model errors ("invalid
// argument: reorder_list: would create a cycle", "invalid argument: target
// sibling not found", "sqlite: Query returned no rows" for an id of no list,
// ...) reach the caller unchanged, with nothing recorded.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "calyra_app_shared/mutations/frame.h"

namespace calyra_app_shared::mutations {

// A new list of kind "list" or "group", last under its parent (or at the top
// level); returns its id.
MutationResult<std::int64_t> add_task_list(const calyra_core::sql::Connection& conn, std::string_view name,
                                           std::optional<std::int64_t> parent_id, std::string_view kind,
                                           const ResealHook& hook = vault_hook());

MutationResult<void> rename_task_list(const calyra_core::sql::Connection& conn, std::int64_t id,
                                      std::string_view name, const ResealHook& hook = vault_hook());

MutationResult<void> delete_task_list(const calyra_core::sql::Connection& conn, std::int64_t id,
                                      const ResealHook& hook = vault_hook());

// Places the list before or after the target, under the target's parent.
MutationResult<void> reorder_list(const calyra_core::sql::Connection& conn, std::int64_t id,
                                  std::int64_t target_id, bool before, const ResealHook& hook = vault_hook());

// Makes the list the last child of `parent_id`.
MutationResult<void> move_list_into(const calyra_core::sql::Connection& conn, std::int64_t id,
                                    std::int64_t parent_id, const ResealHook& hook = vault_hook());

// Records the list's new parent: "parent_uuid" with the parent's uuid, or
// null without one. The vault hook reads it as a change of container.
MutationResult<void> record_list_parent(const calyra_core::sql::Connection& conn, std::string_view list_uuid,
                                        std::optional<std::int64_t> parent_id,
                                        const ResealHook& hook = vault_hook());

// Records "position" of every live list under `parent_id` (the top level
// without one), in the order the sibling query returns them.
MutationResult<void> record_sibling_list_positions(const calyra_core::sql::Connection& conn,
                                                   std::optional<std::int64_t> parent_id,
                                                   const ResealHook& hook = vault_hook());

}  // namespace calyra_app_shared::mutations
