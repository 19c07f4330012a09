/*
 * Commands that add, change, delete, list and search the blocks of notes. They hold no logic of
 * their own: run_local gets the state, the local function of the same name and the arguments in
 * the order of the parameters, and its answer is returned as it is.
 */
#include "app_lib/commands/note_blocks.h"

#include <utility>

namespace app_lib::commands {

namespace local = calyra_app_shared::local;

CommandResult<std::monostate> add_note_block(AppState& state, std::string uuid, std::string page_uuid,
                                             std::string block_type, std::string content, std::string plain_text,
                                             std::int64_t position) {
  return run_local(state, local::add_note_block, std::move(uuid), std::move(page_uuid), std::move(block_type),
                   std::move(content), std::move(plain_text), position);
}

CommandResult<std::monostate> add_note_blocks(AppState& state, std::string page_uuid, std::string blocks) {
  return run_local(state, local::add_note_blocks, std::move(page_uuid), std::move(blocks));
}

// The block type comes after the two texts here but before them in add_note_block. They are all
// strings, so the compiler does not notice a swap.
CommandResult<std::monostate> update_note_block(AppState& state, std::string uuid, std::string content,
                                                std::string plain_text, std::string block_type, std::int64_t position) {
  return run_local(state, local::update_note_block, std::move(uuid), std::move(content), std::move(plain_text),
                   std::move(block_type), position);
}

CommandResult<std::monostate> delete_note_block(AppState& state, std::string uuid) {
  return run_local(state, local::delete_note_block, std::move(uuid));
}

CommandResult<std::vector<NoteBlockDto>> list_note_blocks(AppState& state, std::string page_uuid) {
  return run_local(state, local::list_note_blocks, std::move(page_uuid));
}

// Takes no page, unlike list_note_blocks, so the answer is not limited to one by the caller.
CommandResult<std::vector<NoteTodoBlockDto>> list_note_todo_blocks(AppState& state) {
  return run_local(state, local::list_note_todo_blocks);
}

CommandResult<std::vector<NoteSearchHitDto>> search_notes(AppState& state, std::string query) {
  return run_local(state, local::search_notes, std::move(query));
}

}  // namespace app_lib::commands
