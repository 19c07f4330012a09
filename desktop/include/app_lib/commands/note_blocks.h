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

namespace app_lib::commands {

struct NoteBlockDto {
  std::string uuid;
  std::string page_uuid;
  std::string block_type;
  std::string content;
  std::string plain_text;
  std::int64_t position = 0;
  std::string updated_at;

  bool operator==(const NoteBlockDto&) const = default;

  static constexpr auto kJsonFields = std::tuple{
      json_field("uuid", &NoteBlockDto::uuid),           json_field("pageUuid", &NoteBlockDto::page_uuid),
      json_field("blockType", &NoteBlockDto::block_type), json_field("content", &NoteBlockDto::content),
      json_field("plainText", &NoteBlockDto::plain_text), json_field("position", &NoteBlockDto::position),
      json_field("updatedAt", &NoteBlockDto::updated_at)};
};

// A checklist block with the page that holds it.
struct NoteTodoBlockDto {
  std::string block_uuid;
  std::string page_uuid;
  std::string page_title;
  std::string block_type;
  std::string content;
  std::int64_t position = 0;

  bool operator==(const NoteTodoBlockDto&) const = default;

  static constexpr auto kJsonFields = std::tuple{
      json_field("blockUuid", &NoteTodoBlockDto::block_uuid), json_field("pageUuid", &NoteTodoBlockDto::page_uuid),
      json_field("pageTitle", &NoteTodoBlockDto::page_title), json_field("blockType", &NoteTodoBlockDto::block_type),
      json_field("content", &NoteTodoBlockDto::content),      json_field("position", &NoteTodoBlockDto::position)};
};

struct NoteSearchHitDto {
  std::string page_uuid;
  std::string page_title;
  std::optional<std::string> block_uuid;  // none for a hit on the title
  std::string snippet;
  double rank = 0;  // smaller is better

  bool operator==(const NoteSearchHitDto&) const = default;

  static constexpr auto kJsonFields = std::tuple{
      json_field("pageUuid", &NoteSearchHitDto::page_uuid), json_field("pageTitle", &NoteSearchHitDto::page_title),
      json_field("blockUuid", &NoteSearchHitDto::block_uuid), json_field("snippet", &NoteSearchHitDto::snippet),
      json_field("rank", &NoteSearchHitDto::rank)};
};

CommandResult<std::monostate> add_note_block(AppState& state, std::string uuid, std::string page_uuid,
                                             std::string block_type, std::string content, std::string plain_text,
                                             std::int64_t position);
// Replaces all four values; a deleted block is changed and stays deleted.
CommandResult<std::monostate> update_note_block(AppState& state, std::string uuid, std::string content,
                                                std::string plain_text, std::string block_type,
                                                std::int64_t position);
CommandResult<std::monostate> delete_note_block(AppState& state, std::string uuid);
CommandResult<std::vector<NoteBlockDto>> list_note_blocks(AppState& state, std::string page_uuid);
CommandResult<std::vector<NoteTodoBlockDto>> list_note_todo_blocks(AppState& state);
CommandResult<std::vector<NoteSearchHitDto>> search_notes(AppState& state, std::string query);

}  // namespace app_lib::commands
