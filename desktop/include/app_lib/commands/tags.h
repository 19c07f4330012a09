// The tag commands: the application's one tag registry, the tags of note
// pages and the tags of any other entity.
//
// Tags and pages are named by uuid, resolved through the by-uuid reads
// (deleted rows included), the page before the tag; a uuid of no row
// answers "sqlite: Query returned no rows" before anything is written. An
// entity is named by kind and uuid, passed on as sent and never checked.
//
//   add_note_tag        answers the new tag's uuid; the name is trimmed,
//                       the position 1000 past the last live tag
//   update_note_tag     sets name and colour; a null colour clears it
//   delete_note_tag     deletes the tag with its live page and entity tags
//   add_…_tag           a live assignment already there adds nothing
//   remove_…_tag        deletes every live assignment of the pair or triple;
//                       none there answers null as well
//   list_note_page_tags live assignments whose page and tag are both live,
//                       by the assignment's uuid
//   list_entity_tags    live assignments whose tag is live, by uuid; the
//                       entity is never looked at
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
#include "calyra_app_shared/local/tags.h"

namespace app_lib::commands {

using calyra_app_shared::local::NoteTagDto;
using calyra_app_shared::local::NotePageTagDto;
using calyra_app_shared::local::EntityTagDto;

CommandResult<std::vector<NoteTagDto>> list_note_tags(AppState& state);
CommandResult<std::string> add_note_tag(AppState& state, std::string name, std::optional<std::string> color);
CommandResult<std::monostate> update_note_tag(AppState& state, std::string uuid, std::string name,
                                              std::optional<std::string> color);
CommandResult<std::monostate> delete_note_tag(AppState& state, std::string uuid);
CommandResult<std::monostate> add_note_page_tag(AppState& state, std::string page_uuid, std::string tag_uuid);
CommandResult<std::monostate> remove_note_page_tag(AppState& state, std::string page_uuid, std::string tag_uuid);
CommandResult<std::vector<NotePageTagDto>> list_note_page_tags(AppState& state);
CommandResult<std::monostate> add_entity_tag(AppState& state, std::string entity_kind, std::string entity_uuid,
                                             std::string tag_uuid);
CommandResult<std::monostate> remove_entity_tag(AppState& state, std::string entity_kind, std::string entity_uuid,
                                                std::string tag_uuid);
CommandResult<std::vector<EntityTagDto>> list_entity_tags(AppState& state);

}  // namespace app_lib::commands
