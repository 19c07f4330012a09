// The section mutations: the edits of the sections inside a task list, each
// serving the command of the same name, each in the frame of
// mutations/frame.h. Every operation has the entity type "section".
//
//   mutation              operations (values: members in this order)
//   add_section           create {list_uuid, name, position}
//   rename_section        "name": the stored (trimmed) name
//   set_section_archived  "archived_at": the stored date-time, or null
//   delete_section        delete (the tasks the model detaches get none)
//   reorder_section       "position" of every live section of the list, the
//                         moved one included, also when it is moved onto
//                         itself
//
// Model errors ("invalid argument: reorder_section: sections are in
// different lists", "invalid argument: target section not found", "sqlite:
// Query returned no rows", ...) reach the caller unchanged, with nothing
// recorded.
#pragma once

#include <cstdint>
#include <string_view>

#include "calyra_app_shared/mutations/frame.h"

namespace calyra_app_shared::mutations {

// A new last section of the list; returns its id.
MutationResult<std::int64_t> add_section(const calyra_core::sql::Connection& conn, std::int64_t list_id,
                                         std::string_view name, const ResealHook& hook = vault_hook());

MutationResult<void> rename_section(const calyra_core::sql::Connection& conn, std::int64_t id,
                                    std::string_view name, const ResealHook& hook = vault_hook());

MutationResult<void> set_section_archived(const calyra_core::sql::Connection& conn, std::int64_t id,
                                          bool archived, const ResealHook& hook = vault_hook());

MutationResult<void> delete_section(const calyra_core::sql::Connection& conn, std::int64_t id,
                                    const ResealHook& hook = vault_hook());

// Places the section before or after the target among its list's sections.
MutationResult<void> reorder_section(const calyra_core::sql::Connection& conn, std::int64_t id,
                                     std::int64_t target_id, bool before, const ResealHook& hook = vault_hook());

}  // namespace calyra_app_shared::mutations
