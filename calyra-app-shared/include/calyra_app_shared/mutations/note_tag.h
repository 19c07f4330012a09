// The note tag mutations: the tags of the application's one tag registry and
// their links to note pages, each serving the command of the same name, each
// in the frame of mutations/frame.h. Values take what the model stored, read
// back after the write, and name pages and tags by uuid.
//
//   mutation              entity type      field   value (members in this order)
//   add_note_tag          "note_tag"       create  {color, name, position}
//   update_note_tag       "note_tag"       "name"  {color, name}, also when only the colour changed
//   delete_note_tag       "note_tag"       delete  none (one operation; the model tombstones the
//                                                  tag's page links and entity tags with it)
//   add_note_page_tag     "note_page_tag"  create  {page_uuid, tag_uuid}
//   remove_note_page_tag  "note_page_tag"  delete  none
//
// A page link is created and deleted, never changed. Two live links of one
// page and tag can arrive through sync; every device keeps the one with the
// byte-wise smallest uuid, so a removal tombstones them all and records the
// delete of that one.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "calyra_app_shared/mutations/frame.h"

namespace calyra_app_shared::mutations {

// A new tag after the last live one, the name trimmed; returns its id.
MutationResult<std::int64_t> add_note_tag(const calyra_core::sql::Connection& conn, std::string_view name,
                                          std::optional<std::string_view> color,
                                          const ResealHook& hook = vault_hook());

// Sets the trimmed name and the colour (nullopt clears it).
MutationResult<void> update_note_tag(const calyra_core::sql::Connection& conn, std::int64_t id,
                                     std::string_view name, std::optional<std::string_view> color,
                                     const ResealHook& hook = vault_hook());

MutationResult<void> delete_note_tag(const calyra_core::sql::Connection& conn, std::int64_t id,
                                     const ResealHook& hook = vault_hook());

// Links the page to the tag; a live link of the pair already there makes it
// do nothing and record nothing.
MutationResult<void> add_note_page_tag(const calyra_core::sql::Connection& conn, std::int64_t page_id,
                                       std::int64_t tag_id, const ResealHook& hook = vault_hook());

// Tombstones every live link of the pair and records one delete under the
// smallest of their uuids; no live link, nothing recorded.
MutationResult<void> remove_note_page_tag(const calyra_core::sql::Connection& conn, std::int64_t page_id,
                                          std::int64_t tag_id, const ResealHook& hook = vault_hook());

}  // namespace calyra_app_shared::mutations
