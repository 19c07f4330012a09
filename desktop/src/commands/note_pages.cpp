/*
 * Commands for the pages of notes, forwarded through run_local to the local functions of the same
 * names. Unlike the update commands for note databases, the setters change one property per call.
 */
#include "app_lib/commands/note_pages.h"

#include <utility>

namespace app_lib::commands {

namespace local = calyra_app_shared::local;

// Both uuids are optional but stand at opposite ends: the parent comes first and the page's own
// last. The answer is a string, whether or not the caller gave a uuid.
CommandResult<std::string> add_note_page(AppState& state, std::optional<std::string> parent_uuid, std::string title,
                                         std::string kind, std::optional<std::string> uuid) {
  return run_local(state, local::add_note_page, std::move(parent_uuid), std::move(title), std::move(kind),
                   std::move(uuid));
}

CommandResult<std::vector<NotePageDto>> list_note_pages(AppState& state) {
  return run_local(state, local::list_note_pages);
}

CommandResult<std::monostate> set_note_page_title(AppState& state, std::string uuid, std::string title) {
  return run_local(state, local::set_note_page_title, std::move(uuid), std::move(title));
}

// No icon and an empty string stay distinct on the way to the local function.
CommandResult<std::monostate> set_note_page_icon(AppState& state, std::string uuid, std::optional<std::string> icon) {
  return run_local(state, local::set_note_page_icon, std::move(uuid), std::move(icon));
}

CommandResult<std::monostate> set_note_page_favorite(AppState& state, std::string uuid, bool favorite) {
  return run_local(state, local::set_note_page_favorite, std::move(uuid), favorite);
}

CommandResult<std::monostate> set_note_page_position(AppState& state, std::string uuid, std::int64_t position) {
  return run_local(state, local::set_note_page_position, std::move(uuid), position);
}

// The page comes first and its parent second, the reverse of add_note_page; an empty parent is
// passed on as such.
CommandResult<std::monostate> set_note_page_parent(AppState& state, std::string uuid,
                                                   std::optional<std::string> parent_uuid) {
  return run_local(state, local::set_note_page_parent, std::move(uuid), std::move(parent_uuid));
}

CommandResult<std::monostate> delete_note_page(AppState& state, std::string uuid) {
  return run_local(state, local::delete_note_page, std::move(uuid));
}

}  // namespace app_lib::commands
