// The note page commands: the tree of pages, folders and database pages.
//
// Pages are named by uuid; a uuid is resolved through the by-uuid read,
// which also finds deleted pages (a command acts on a deleted page's row), and
// one that names no page answers "sqlite: Query returned no rows" before
// anything is written. Each change is one mutation (model write, vault hook,
// operation log in one transaction): a hook's refusal ("vault '…' is
// locked") answers its text and leaves the page as it was.
//
//   add_note_page   answers the uuid the page is stored under: the one sent
//                   when no page has it or a live page has it (then nothing
//                   is added); a fresh one when none was sent or only a
//                   deleted page holds it. The kind is kept when exactly
//                   "folder" or "database", else "page"; the title is
//                   trimmed; the position is 1000 past the last live sibling.
//   list_note_pages every live page, by position then uuid; `parentUuid` is
//                   looked up among the listed pages only, so a page under
//                   a deleted parent reads as having none.
//   set_note_page_parent  refuses the page itself or a page below it:
//                   "invalid argument: cannot move a note page into its own
//                   subtree"; the page keeps its position.
//   delete_note_page      deletes the page with its whole subtree.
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
#include "calyra_app_shared/local/note_pages.h"

namespace app_lib::commands {

using calyra_app_shared::local::NotePageDto;

CommandResult<std::string> add_note_page(AppState& state, std::optional<std::string> parent_uuid, std::string title,
                                         std::string kind, std::optional<std::string> uuid);
CommandResult<std::vector<NotePageDto>> list_note_pages(AppState& state);
CommandResult<std::monostate> set_note_page_title(AppState& state, std::string uuid, std::string title);
// A null icon clears it.
CommandResult<std::monostate> set_note_page_icon(AppState& state, std::string uuid, std::optional<std::string> icon);
CommandResult<std::monostate> set_note_page_favorite(AppState& state, std::string uuid, bool favorite);
// Stored as sent; the siblings keep theirs.
CommandResult<std::monostate> set_note_page_position(AppState& state, std::string uuid, std::int64_t position);
// A null parent moves the page to the top level.
CommandResult<std::monostate> set_note_page_parent(AppState& state, std::string uuid,
                                                   std::optional<std::string> parent_uuid);
CommandResult<std::monostate> delete_note_page(AppState& state, std::string uuid);

}  // namespace app_lib::commands
