// The local commands of tags: their bodies on the open database and their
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

// Declares the tag commands and the records they answer with. Tags stand on their own, and two
// kinds of link attach them: one to a note page by its uuid, the other to an entity by kind and
// uuid together. Commands take the open connection and wrap their result in Answer. Records reach
// JSON through write_json, which walks their kJsonFields table.
struct NoteTagDto {
  std::string uuid;
  std::string name;
  // An absent color is still sent, as "color":null, so the key is present in each record.
  std::optional<std::string> color;
  std::int64_t position = 0;
  std::string updated_at;

  bool operator==(const NoteTagDto&) const = default;

  // Must follow the members it points to, since a static initializer sees only what is declared
  // above it. A member added without an entry here still compiles and takes part in ==, but is not
  // sent.
  static constexpr auto kJsonFields =
      std::tuple{json_field("uuid", &NoteTagDto::uuid), json_field("name", &NoteTagDto::name),
                 json_field("color", &NoteTagDto::color), json_field("position", &NoteTagDto::position),
                 json_field("updatedAt", &NoteTagDto::updated_at)};
};

// A tag on a note page.
struct NotePageTagDto {
  std::string uuid;
  std::string page_uuid;
  std::string tag_uuid;

  bool operator==(const NotePageTagDto&) const = default;

  static constexpr auto kJsonFields =
      std::tuple{json_field("uuid", &NotePageTagDto::uuid), json_field("pageUuid", &NotePageTagDto::page_uuid),
                 json_field("tagUuid", &NotePageTagDto::tag_uuid)};
};

// A tag on an entity named by kind and uuid.
struct EntityTagDto {
  std::string uuid;
  // Sent as plain text beside entity_uuid; this type does not restrict which kinds it can hold.
  std::string entity_kind;
  std::string entity_uuid;
  std::string tag_uuid;

  bool operator==(const EntityTagDto&) const = default;

  static constexpr auto kJsonFields =
      std::tuple{json_field("uuid", &EntityTagDto::uuid), json_field("entityKind", &EntityTagDto::entity_kind),
                 json_field("entityUuid", &EntityTagDto::entity_uuid), json_field("tagUuid", &EntityTagDto::tag_uuid)};
};

Answer<std::vector<NoteTagDto>> list_note_tags(const calyra_core::sql::Connection& db);
Answer<std::string> add_note_tag(const calyra_core::sql::Connection& db, std::string name,
                                 std::optional<std::string> color);
Answer<std::monostate> update_note_tag(const calyra_core::sql::Connection& db, std::string uuid, std::string name,
                                       std::optional<std::string> color);
Answer<std::monostate> delete_note_tag(const calyra_core::sql::Connection& db, std::string uuid);
// Answers no value, so the new link's uuid is not returned; list_note_page_tags gives the links
// with theirs.
Answer<std::monostate> add_note_page_tag(const calyra_core::sql::Connection& db, std::string page_uuid,
                                         std::string tag_uuid);
Answer<std::monostate> remove_note_page_tag(const calyra_core::sql::Connection& db, std::string page_uuid,
                                            std::string tag_uuid);
Answer<std::vector<NotePageTagDto>> list_note_page_tags(const calyra_core::sql::Connection& db);
Answer<std::monostate> add_entity_tag(const calyra_core::sql::Connection& db, std::string entity_kind,
                                      std::string entity_uuid, std::string tag_uuid);
// The link is named by kind, entity and tag, not by the uuid that EntityTagDto carries for it.
Answer<std::monostate> remove_entity_tag(const calyra_core::sql::Connection& db, std::string entity_kind,
                                         std::string entity_uuid, std::string tag_uuid);
Answer<std::vector<EntityTagDto>> list_entity_tags(const calyra_core::sql::Connection& db);

}  // namespace calyra_app_shared::local
