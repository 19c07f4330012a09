/*
 * Tags for note pages and for other entities, addressed by uuid from outside and by local id
 * within. Writes resolve the uuids to ids and run one mutation in the same frame. The link
 * listings go the other way: they load the live rows into id-to-uuid maps first, then join the
 * link rows against them in memory and leave out those without a match. Entity links differ in
 * that only their tag is resolved, while the entity stays a kind and a uuid.
 */
#include "calyra_app_shared/local/tags.h"

#include <unordered_map>

#include "calyra_app_shared/local/answers.h"
#include "calyra_app_shared/mutations/entity_tag.h"
#include "calyra_app_shared/mutations/note_tag.h"
#include "calyra_core/models/entity_tag.h"
#include "calyra_core/models/note_page.h"
#include "calyra_core/models/note_tag.h"
#include "calyra_core/try.h"

namespace calyra_app_shared::local {

namespace mutations = calyra_app_shared::mutations;
namespace entity_tag = calyra_core::models::entity_tag;
namespace note_page = calyra_core::models::note_page;
namespace note_tag = calyra_core::models::note_tag;
using calyra_core::CoreResult;
using calyra_core::sql::Connection;
using mutations::MutationResult;

namespace {

using UuidById = std::unordered_map<std::int64_t, std::string>;

// Reduces a tag row to its id. A uuid with no row ends the calling lambda with the lookup's error
// before any mutation runs.
CoreResult<std::int64_t> tag_id(const Connection& conn, const std::string& uuid) {
  LET(tag, note_tag::get_by_uuid(conn, uuid));
  return tag.id;
}

// The page's id, then the tag's: a page of no row is reported first.
CoreResult<std::pair<std::int64_t, std::int64_t>> page_and_tag_ids(const Connection& conn, const std::string& page_uuid,
                                                                   const std::string& tag_uuid) {
  LET(page, note_page::get_by_uuid(conn, page_uuid));
  LET(tag, tag_id(conn, tag_uuid));
  // Page first, tag second. Both are plain integers, so a swap here or at a call site would
  // compile and link the wrong rows.
  return std::pair{page.id, tag};
}

// The uuids of the live tags by id.
CoreResult<UuidById> live_tag_uuids(const Connection& conn) {
  LET(tags, note_tag::list(conn));
  UuidById out;
  out.reserve(tags.size());
  // The uuids can be moved out because this list is local and not read again.
  for (auto& tag : tags) out.emplace(tag.id, std::move(tag.uuid));
  return out;
}

// The pointer refers to the string inside the map, so it stays good only while the map lives and
// the entry is kept. Null stands for an id that is not among the live rows.
const std::string* find(const UuidById& uuids, std::int64_t id) {
  auto found = uuids.find(id);
  return found == uuids.end() ? nullptr : &found->second;
}

}  // namespace

Answer<std::vector<NoteTagDto>> list_note_tags(const calyra_core::sql::Connection& db) {
  return in_frame(db, [&](const Connection& conn) -> CoreResult<std::vector<NoteTagDto>> {
    LET(tags, note_tag::list(conn));
    std::vector<NoteTagDto> out;
    out.reserve(tags.size());
    // Not const, so the strings can be moved into the DTOs; the rows are thrown away afterwards.
    // The order of the model's list is kept.
    for (auto& tag : tags) {
      out.push_back(
          {std::move(tag.uuid), std::move(tag.name), std::move(tag.color), tag.position, std::move(tag.updated_at)});
    }
    return out;
  });
}

Answer<std::string> add_note_tag(const calyra_core::sql::Connection& db, std::string name,
                                 std::optional<std::string> color) {
  return in_frame(db, [&](const Connection& conn) -> MutationResult<std::string> {
    LET(id, mutations::add_note_tag(conn, name, detail::view_of(color)));
    // The mutation answers only the local id, so the row is read back for the uuid that the other
    // tag calls take.
    LET(tag, note_tag::get(conn, id));
    return std::move(tag.uuid);
  });
}

Answer<std::monostate> update_note_tag(const calyra_core::sql::Connection& db, std::string uuid, std::string name,
                                       std::optional<std::string> color) {
  return in_frame(db, [&](const Connection& conn) -> MutationResult<std::monostate> {
    LET(id, tag_id(conn, uuid));
    // Name and color go in together, so a caller changing just the name must still pass the color.
    // An absent one is handed over as an empty optional.
    TRY(mutations::update_note_tag(conn, id, name, detail::view_of(color)));
    return std::monostate{};
  });
}

Answer<std::monostate> delete_note_tag(const calyra_core::sql::Connection& db, std::string uuid) {
  return in_frame(db, [&](const Connection& conn) -> MutationResult<std::monostate> {
    // The lookup comes first because the mutation knows the tag by its local id only.
    LET(id, tag_id(conn, uuid));
    TRY(mutations::delete_note_tag(conn, id));
    return std::monostate{};
  });
}

Answer<std::monostate> add_note_page_tag(const calyra_core::sql::Connection& db, std::string page_uuid,
                                         std::string tag_uuid) {
  return in_frame(db, [&](const Connection& conn) -> MutationResult<std::monostate> {
    LET(ids, page_and_tag_ids(conn, page_uuid, tag_uuid));
    // The link is named by its two ends here, not by a uuid of its own.
    TRY(mutations::add_note_page_tag(conn, ids.first, ids.second));
    return std::monostate{};
  });
}

Answer<std::monostate> remove_note_page_tag(const calyra_core::sql::Connection& db, std::string page_uuid,
                                            std::string tag_uuid) {
  return in_frame(db, [&](const Connection& conn) -> MutationResult<std::monostate> {
    LET(ids, page_and_tag_ids(conn, page_uuid, tag_uuid));
    // Removal also goes by page and tag, so the link uuid shown by list_note_page_tags is not
    // needed for it.
    TRY(mutations::remove_note_page_tag(conn, ids.first, ids.second));
    return std::monostate{};
  });
}

Answer<std::vector<NotePageTagDto>> list_note_page_tags(const calyra_core::sql::Connection& db) {
  return in_frame(db, [&](const Connection& conn) -> CoreResult<std::vector<NotePageTagDto>> {
    LET(pages, note_page::list(conn));
    UuidById page_uuids;
    page_uuids.reserve(pages.size());
    // Moves the uuids out of pages, so from here on only page_uuids may be used for them.
    for (auto& page : pages) page_uuids.emplace(page.id, std::move(page.uuid));
    LET(tag_uuids, live_tag_uuids(conn));
    LET(links, note_tag::list_page_tags(conn));
    std::vector<NotePageTagDto> out;
    for (auto& link : links) {
      // A link whose page or tag is deleted is kept in the table, not shown.
      const std::string* page = find(page_uuids, link.page_id);
      const std::string* tag = find(tag_uuids, link.tag_id);
      // Both ends must be live. With page 1 and tag 5 in the maps, a link of 1 and 5 is listed,
      // while one of 1 and 6 is skipped.
      if (page == nullptr || tag == nullptr) continue;
      // The link's own uuid is moved since its row is visited once. The page and tag uuids are
      // copied, because later links may share the same page or tag and would find an emptied
      // string.
      out.push_back({std::move(link.uuid), *page, *tag});
    }
    return out;
  });
}

Answer<std::monostate> add_entity_tag(const calyra_core::sql::Connection& db, std::string entity_kind,
                                      std::string entity_uuid, std::string tag_uuid) {
  return in_frame(db, [&](const Connection& conn) -> MutationResult<std::monostate> {
    LET(id, tag_id(conn, tag_uuid));
    // Only the tag has to resolve. The entity's kind and uuid are handed on as text, without a
    // lookup here to see whether such an entity exists.
    TRY(mutations::add_entity_tag(conn, entity_kind, entity_uuid, id));
    return std::monostate{};
  });
}

Answer<std::monostate> remove_entity_tag(const calyra_core::sql::Connection& db, std::string entity_kind,
                                         std::string entity_uuid, std::string tag_uuid) {
  return in_frame(db, [&](const Connection& conn) -> MutationResult<std::monostate> {
    LET(id, tag_id(conn, tag_uuid));
    // Takes the same three parts as adding. The tag still has to resolve, so an unknown tag uuid
    // is an error and not a removal of nothing.
    TRY(mutations::remove_entity_tag(conn, entity_kind, entity_uuid, id));
    return std::monostate{};
  });
}

Answer<std::vector<EntityTagDto>> list_entity_tags(const calyra_core::sql::Connection& db) {
  return in_frame(db, [&](const Connection& conn) -> CoreResult<std::vector<EntityTagDto>> {
    LET(tag_uuids, live_tag_uuids(conn));
    LET(rows, entity_tag::list(conn));
    std::vector<EntityTagDto> out;
    for (auto& row : rows) {
      // Only the tag decides; the entity may be gone or unknown here.
      const std::string* tag = find(tag_uuids, row.tag_id);
      // A row whose tag isn't live is skipped, and the listing goes on with the next one.
      if (tag == nullptr) continue;
      // The tag's uuid is copied since several entities can carry the same tag; the row's own
      // strings are moved.
      out.push_back({std::move(row.uuid), std::move(row.entity_kind), std::move(row.entity_uuid), *tag});
    }
    return out;
  });
}

}  // namespace calyra_app_shared::local
