// The note block mutations: the three edits of a page's blocks, each serving
// the command of the same name, each in the frame of mutations/frame.h. Every
// operation has the entity type "note_block" and the block's uuid, which is
// the editor's own block id. Type, content, plain text and position are the
// interface's and are stored and sent as given; the content (the editor's
// block JSON) is never parsed and travels as a JSON string.
//
//   mutation           field      value (members in this order)
//   add_note_block     create     {block_type, content, page_uuid, plain_text, position}
//   add_note_blocks    create     the same, one per block
//   update_note_block  "content"  {block_type, content, plain_text, position}, all four
//                                 whichever changed
//   delete_note_block  delete     none
//
// A uuid that any block already has, live or deleted, fails with exactly
// "sqlite: UNIQUE constraint failed: note_blocks.uuid" and records nothing:
// the interface re-keys the block on that text and adds it again.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "calyra_app_shared/mutations/frame.h"
#include "calyra_core/models/note_block.h"

namespace calyra_app_shared::mutations {

// A new block of the page; returns its id.
MutationResult<std::int64_t> add_note_block(const calyra_core::sql::Connection& conn, std::string_view uuid,
                                            std::int64_t page_id, std::string_view block_type,
                                            std::string_view content, std::string_view plain_text,
                                            std::int64_t position, const ResealHook& hook = vault_hook());

// Many new blocks of the page, in one transaction: each stored and recorded
// exactly as add_note_block stores and records it, in the order given, all
// of them or, on the first failure, none. The page and its uuid are read
// once, the rows written in a few statements, and each operation's value
// built from the values as given (the model stores them unchanged) rather
// than read back.
MutationResult<void> add_note_blocks(const calyra_core::sql::Connection& conn, std::int64_t page_id,
                                     std::span<const calyra_core::models::note_block::NewBlock> blocks,
                                     const ResealHook& hook = vault_hook());

// Replaces the four editable values together.
MutationResult<void> update_note_block(const calyra_core::sql::Connection& conn, std::int64_t id,
                                       std::string_view content, std::string_view plain_text,
                                       std::string_view block_type, std::int64_t position,
                                       const ResealHook& hook = vault_hook());

// A block deleted already changes nothing and is still recorded.
MutationResult<void> delete_note_block(const calyra_core::sql::Connection& conn, std::int64_t id,
                                       const ResealHook& hook = vault_hook());

}  // namespace calyra_app_shared::mutations
