// The note page mutations: the seven edits of the notes tree, each serving
// the command of the same name, each in the frame of mutations/frame.h (one
// transaction: model write, read-back, vault hook, operation log). Every
// operation has the entity type "note_page" and the page's uuid; values take
// what the model stored, read back after the write.
//
//   mutation                field          value (members in this order)
//   add_note_page           create         {favorite, icon, kind, parent_uuid, position, title}
//   set_note_page_title     "title"        the stored (trimmed) title
//   set_note_page_icon      "icon"         the stored icon, or null
//   set_note_page_favorite  "favorite"     true or false
//   set_note_page_position  "position"     the stored position
//   set_note_page_parent    "parent_uuid"  the new parent's uuid, or null at the top level
//   delete_note_page        delete         none (one operation for the whole subtree)
//
// Blocks, attachments, tags and note database parts that a page delete
// tombstones along with the page get no operation of their own. Model errors
// ("invalid argument: cannot move a note page into its own subtree",
// "sqlite: Query returned no rows" for an id of no page, ...) reach the
// caller unchanged, with nothing recorded.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "calyra_app_shared/mutations/frame.h"

namespace calyra_app_shared::mutations {

// A new last child of `parent_id` (nullopt: the top level); returns its id.
// `uuid` is the caller's: unused, it is kept; held by a live page, that
// page's id is returned and nothing is written or recorded (a repeated
// request creates one page); held only by a deleted page, or absent, the
// page gets a fresh uuid, which its create carries. The kind is kept when
// exactly "folder" or "database", else it is "page"; the title is trimmed.
MutationResult<std::int64_t> add_note_page(const calyra_core::sql::Connection& conn,
                                           std::optional<std::int64_t> parent_id, std::string_view title,
                                           std::string_view kind, std::optional<std::string_view> uuid,
                                           const ResealHook& hook = vault_hook());

MutationResult<void> set_note_page_title(const calyra_core::sql::Connection& conn, std::int64_t id,
                                         std::string_view title, const ResealHook& hook = vault_hook());
// nullopt clears the icon.
MutationResult<void> set_note_page_icon(const calyra_core::sql::Connection& conn, std::int64_t id,
                                        std::optional<std::string_view> icon,
                                        const ResealHook& hook = vault_hook());
MutationResult<void> set_note_page_favorite(const calyra_core::sql::Connection& conn, std::int64_t id,
                                            bool favorite, const ResealHook& hook = vault_hook());
// The position as the interface sends it; siblings are not renumbered.
MutationResult<void> set_note_page_position(const calyra_core::sql::Connection& conn, std::int64_t id,
                                            std::int64_t position, const ResealHook& hook = vault_hook());

// Moves the page under `parent_id` (nullopt: the top level), keeping its
// position. The vault hook sees the "parent_uuid" update as a possible move
// into or out of a vault.
MutationResult<void> set_note_page_parent(const calyra_core::sql::Connection& conn, std::int64_t id,
                                          std::optional<std::int64_t> parent_id,
                                          const ResealHook& hook = vault_hook());

// Deletes the page with its subtree; a page deleted already changes nothing
// and is still recorded.
MutationResult<void> delete_note_page(const calyra_core::sql::Connection& conn, std::int64_t id,
                                      const ResealHook& hook = vault_hook());

}  // namespace calyra_app_shared::mutations
