/*
 * Passes the tag commands on to the functions of the same name in the local namespace. Each
 * wrapper gives run_local the state, the function and its arguments, and returns the outcome
 * unchanged. Checks on names, colors and ids are not made at this level.
 */
#include "app_lib/commands/tags.h"

#include <utility>

namespace app_lib::commands {

namespace local = calyra_app_shared::local;

CommandResult<std::vector<NoteTagDto>> list_note_tags(AppState& state) {
  // The "local::" prefix is needed: the bare name would mean this wrapper itself.
  return run_local(state, local::list_note_tags);
}

CommandResult<std::string> add_note_tag(AppState& state, std::string name, std::optional<std::string> color) {
  return run_local(state, local::add_note_tag, std::move(name), std::move(color));
}

CommandResult<std::monostate> update_note_tag(AppState& state, std::string uuid, std::string name,
                                              std::optional<std::string> color) {
  // Name and color travel together on each update, and an absent color is handed down as absent,
  // not replaced by a default.
  return run_local(state, local::update_note_tag, std::move(uuid), std::move(name), std::move(color));
}

CommandResult<std::monostate> delete_note_tag(AppState& state, std::string uuid) {
  return run_local(state, local::delete_note_tag, std::move(uuid));
}

CommandResult<std::monostate> add_note_page_tag(AppState& state, std::string page_uuid, std::string tag_uuid) {
  return run_local(state, local::add_note_page_tag, std::move(page_uuid), std::move(tag_uuid));
}

CommandResult<std::monostate> remove_note_page_tag(AppState& state, std::string page_uuid, std::string tag_uuid) {
  return run_local(state, local::remove_note_page_tag, std::move(page_uuid), std::move(tag_uuid));
}

CommandResult<std::vector<NotePageTagDto>> list_note_page_tags(AppState& state) {
  return run_local(state, local::list_note_page_tags);
}

CommandResult<std::monostate> add_entity_tag(AppState& state, std::string entity_kind, std::string entity_uuid,
                                             std::string tag_uuid) {
  // The three arguments are all strings, so a swapped pair would still compile; keep kind, entity,
  // tag in this order.
  return run_local(state, local::add_entity_tag, std::move(entity_kind), std::move(entity_uuid), std::move(tag_uuid));
}

CommandResult<std::monostate> remove_entity_tag(AppState& state, std::string entity_kind, std::string entity_uuid,
                                                std::string tag_uuid) {
  return run_local(state, local::remove_entity_tag, std::move(entity_kind), std::move(entity_uuid),
                   std::move(tag_uuid));
}

CommandResult<std::vector<EntityTagDto>> list_entity_tags(AppState& state) {
  return run_local(state, local::list_entity_tags);
}

}  // namespace app_lib::commands
