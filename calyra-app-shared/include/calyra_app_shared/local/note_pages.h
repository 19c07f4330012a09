// The local commands of note pages: their bodies on the open database and their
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

// A page; its local ids and times of creation and deletion are not sent.
struct NotePageDto {
  std::string uuid;
  std::optional<std::string> parent_uuid;
  std::string title;
  std::optional<std::string> icon;
  bool favorite = false;
  std::int64_t position = 0;
  std::string kind;
  std::string updated_at;

  bool operator==(const NotePageDto&) const = default;

  static constexpr auto kJsonFields =
      std::tuple{json_field("uuid", &NotePageDto::uuid),         json_field("parentUuid", &NotePageDto::parent_uuid),
                 json_field("title", &NotePageDto::title),       json_field("icon", &NotePageDto::icon),
                 json_field("favorite", &NotePageDto::favorite), json_field("position", &NotePageDto::position),
                 json_field("kind", &NotePageDto::kind),         json_field("updatedAt", &NotePageDto::updated_at)};
};

Answer<std::string> add_note_page(const calyra_core::sql::Connection& db, std::optional<std::string> parent_uuid,
                                  std::string title, std::string kind, std::optional<std::string> uuid);
Answer<std::vector<NotePageDto>> list_note_pages(const calyra_core::sql::Connection& db);
Answer<std::monostate> set_note_page_title(const calyra_core::sql::Connection& db, std::string uuid, std::string title);
// A null icon clears it.
Answer<std::monostate> set_note_page_icon(const calyra_core::sql::Connection& db, std::string uuid,
                                          std::optional<std::string> icon);
Answer<std::monostate> set_note_page_favorite(const calyra_core::sql::Connection& db, std::string uuid, bool favorite);
// Stored as sent; the siblings keep theirs.
Answer<std::monostate> set_note_page_position(const calyra_core::sql::Connection& db, std::string uuid,
                                              std::int64_t position);
// A null parent moves the page to the top level.
Answer<std::monostate> set_note_page_parent(const calyra_core::sql::Connection& db, std::string uuid,
                                            std::optional<std::string> parent_uuid);
Answer<std::monostate> delete_note_page(const calyra_core::sql::Connection& db, std::string uuid);

}  // namespace calyra_app_shared::local
