// The note block commands: the content of note pages, the checklist items
// of all pages and the note search.
//
// A block's uuid is the editor's own block id, and its position is the
// editor's: `add_note_block` stores both exactly as sent. Content (the
// editor's block JSON), type and plain text are stored, listed and answered
// as texts, never parsed. A uuid any block already has, live or deleted,
// answers "sqlite: UNIQUE constraint failed: note_blocks.uuid" unchanged and
// adds nothing: the web interface re-keys the block on that text.
//
// Mind the orders: add takes the type before content and plain text, update
// after them.
//
// Pages and blocks are named by uuid, resolved through the by-uuid reads
// (deleted rows included); a uuid of no row answers "sqlite: Query returned
// no rows" before anything is written.
//
//   list_note_blocks       the page's live blocks by position, then uuid;
//                          `pageUuid` is the argument as sent
//   list_note_todo_blocks  live checklist blocks of live pages (type
//                          "checkListItem", or one nested in the content),
//                          by page uuid, position, block uuid
//   search_notes           the query as sent; at most 40 hits, best first; a
//                          title hit has no `blockUuid`; a rank that is not
//                          finite is written as null
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <variant>
#include <vector>

#include "app_lib/commands/app_state.h"
#include "app_lib/commands/frame.h"
#include "app_lib/commands/record_json.h"
#include "calyra_app_shared/local/note_blocks.h"

namespace app_lib::commands {

using calyra_app_shared::local::NoteBlockDto;
using calyra_app_shared::local::NoteTodoBlockDto;
using calyra_app_shared::local::NoteSearchHitDto;

CommandResult<std::monostate> add_note_block(AppState& state, std::string uuid, std::string page_uuid,
                                             std::string block_type, std::string content, std::string plain_text,
                                             std::int64_t position);
// `blocks`: a JSON array of {uuid, blockType, content, plainText, position};
// all of them or, on the first failure, none.
CommandResult<std::monostate> add_note_blocks(AppState& state, std::string page_uuid, std::string blocks);
// Replaces all four values; a deleted block is changed and stays deleted.
CommandResult<std::monostate> update_note_block(AppState& state, std::string uuid, std::string content,
                                                std::string plain_text, std::string block_type,
                                                std::int64_t position);
CommandResult<std::monostate> delete_note_block(AppState& state, std::string uuid);
CommandResult<std::vector<NoteBlockDto>> list_note_blocks(AppState& state, std::string page_uuid);
CommandResult<std::vector<NoteTodoBlockDto>> list_note_todo_blocks(AppState& state);
CommandResult<std::vector<NoteSearchHitDto>> search_notes(AppState& state, std::string query);

}  // namespace app_lib::commands
