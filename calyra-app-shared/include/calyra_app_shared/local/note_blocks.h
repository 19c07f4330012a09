// The local commands of note blocks: their bodies on the open database and their
// interface records, shared by the desktop command layer and the browser engine.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <variant>
#include <vector>

#include "calyra_app_shared/local/frame.h"
#include "calyra_app_shared/local/record_json.h"
#include "calyra_core/sqlite.h"

namespace calyra_app_shared::local {

struct NoteBlockDto {
  std::string uuid;
  std::string page_uuid;
  std::string block_type;
  std::string content;
  std::string plain_text;
  std::int64_t position = 0;
  std::string updated_at;

  bool operator==(const NoteBlockDto&) const = default;

  static constexpr auto kJsonFields = std::tuple{json_field("uuid", &NoteBlockDto::uuid),
                                                 json_field("pageUuid", &NoteBlockDto::page_uuid),
                                                 json_field("blockType", &NoteBlockDto::block_type),
                                                 json_field("content", &NoteBlockDto::content),
                                                 json_field("plainText", &NoteBlockDto::plain_text),
                                                 json_field("position", &NoteBlockDto::position),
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

Answer<std::monostate> add_note_block(const calyra_core::sql::Connection& db, std::string uuid, std::string page_uuid,
                                      std::string block_type, std::string content, std::string plain_text,
                                      std::int64_t position);
// Many blocks of one page at once: `blocks` is a JSON array of
// {uuid, blockType, content, plainText, position}, each added as
// add_note_block adds one, all in one transaction: a failing block (a taken
// uuid, say) answers its text and leaves none of them added.
Answer<std::monostate> add_note_blocks(const calyra_core::sql::Connection& db, std::string page_uuid,
                                       std::string blocks);
// Replaces all four values; a deleted block is changed and stays deleted.
Answer<std::monostate> update_note_block(const calyra_core::sql::Connection& db, std::string uuid, std::string content,
                                         std::string plain_text, std::string block_type, std::int64_t position);
Answer<std::monostate> delete_note_block(const calyra_core::sql::Connection& db, std::string uuid);
Answer<std::vector<NoteBlockDto>> list_note_blocks(const calyra_core::sql::Connection& db, std::string page_uuid);
Answer<std::vector<NoteTodoBlockDto>> list_note_todo_blocks(const calyra_core::sql::Connection& db);
Answer<std::vector<NoteSearchHitDto>> search_notes(const calyra_core::sql::Connection& db, std::string query);

}  // namespace calyra_app_shared::local
