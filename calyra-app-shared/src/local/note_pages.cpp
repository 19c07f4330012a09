/*
 * Note page calls that address pages by uuid, while the tables and mutations below work on local
 * integer ids. A call enters in_frame, turns the uuids it was given into ids, runs one mutation or
 * model query on the same connection, and hands the result back as an Answer. The setters and the
 * delete share change_page for this. Adding a page and changing its parent spell the steps out,
 * because they may have a second uuid to resolve or a uuid to return.
 */
#include "calyra_app_shared/local/note_pages.h"

#include <unordered_map>

#include "calyra_app_shared/local/answers.h"
#include "calyra_app_shared/mutations/note_page.h"
#include "calyra_core/models/note_page.h"
#include "calyra_core/try.h"

namespace calyra_app_shared::local {

namespace mutations = calyra_app_shared::mutations;
namespace note_page = calyra_core::models::note_page;
using calyra_core::sql::Connection;
using mutations::MutationResult;

namespace {

// The local id of the page with that uuid, deleted or not.
calyra_core::CoreResult<std::int64_t> page_id(const Connection& conn, const std::string& uuid) {
  // The row is fetched only for its id. A failed lookup leaves through LET, so callers never see a
  // placeholder id.
  LET(page, note_page::get_by_uuid(conn, uuid));
  return page.id;
}

// Resolves the page, then runs one mutation on its id.
template <class Change>
Answer<std::monostate> change_page(const calyra_core::sql::Connection& db, const std::string& uuid, Change change) {
  // The return type is written out because the body leaves both with an error from LET or TRY and
  // with a plain monostate, which deduction could not unite.
  return in_frame(db, [&](const Connection& conn) -> MutationResult<std::monostate> {
    LET(id, page_id(conn, uuid));
    // Only the failure of the change matters here; a value it returns is dropped.
    TRY(change(conn, id));
    return std::monostate{};
  });
}

}  // namespace

Answer<std::string> add_note_page(const calyra_core::sql::Connection& db, std::optional<std::string> parent_uuid,
                                  std::string title, std::string kind, std::optional<std::string> uuid) {
  return in_frame(db, [&](const Connection& conn) -> MutationResult<std::string> {
    std::optional<std::int64_t> parent_id;
    // An absent parent_uuid leaves parent_id empty and adds the page without a parent. A uuid that
    // doesn't resolve ends the call before anything is added, rather than falling back to no
    // parent.
    if (parent_uuid) {
      LET(id, page_id(conn, *parent_uuid));
      parent_id = id;
    }
    LET(id, mutations::add_note_page(conn, parent_id, title, kind, detail::view_of(uuid)));
    // Read back: a live page already holding the uuid, or a fresh uuid.
    LET(page, note_page::get(conn, id));
    // The move is explicit because a member of a local, unlike the local itself, is not moved
    // implicitly on return.
    return std::move(page.uuid);
  });
}

Answer<std::vector<NotePageDto>> list_note_pages(const calyra_core::sql::Connection& db) {
  return in_frame(db, [&](const Connection& conn) -> calyra_core::CoreResult<std::vector<NotePageDto>> {
    LET(pages, note_page::list(conn));
    // Parents among the live pages only: a deleted parent reads as none.
    std::unordered_map<std::int64_t, const std::string*> uuid_of;
    uuid_of.reserve(pages.size());
    // The map points into the strings held by pages, so pages must not be resized, and no uuid
    // moved out of it, while the map is in use. That is why the loop below copies page.uuid.
    for (const auto& page : pages) uuid_of.emplace(page.id, &page.uuid);
    std::vector<NotePageDto> out;
    out.reserve(pages.size());
    // A second pass, since a parent may come after its child in the list. With pages 1 (uuid a), 2
    // (parent 1) and 3 (parent 9, not listed), page 2 gets parent a and page 3 gets none.
    for (const auto& page : pages) {
      std::optional<std::string> parent_uuid;
      if (page.parent_id) {
        auto found = uuid_of.find(*page.parent_id);
        if (found != uuid_of.end()) parent_uuid = *found->second;
      }
      out.push_back({page.uuid, std::move(parent_uuid), page.title, page.icon, page.favorite, page.position, page.kind,
                     page.updated_at});
    }
    return out;
  });
}

Answer<std::monostate> set_note_page_title(const calyra_core::sql::Connection& db, std::string uuid,
                                           std::string title) {
  return change_page(db, uuid, [&](const Connection& conn, std::int64_t id) {
    return mutations::set_note_page_title(conn, id, title);
  });
}

Answer<std::monostate> set_note_page_icon(const calyra_core::sql::Connection& db, std::string uuid,
                                          std::optional<std::string> icon) {
  return change_page(db, uuid, [&](const Connection& conn, std::int64_t id) {
    // An absent icon reaches the mutation as an empty optional, distinct from an empty string.
    return mutations::set_note_page_icon(conn, id, detail::view_of(icon));
  });
}

Answer<std::monostate> set_note_page_favorite(const calyra_core::sql::Connection& db, std::string uuid, bool favorite) {
  return change_page(db, uuid, [&](const Connection& conn, std::int64_t id) {
    return mutations::set_note_page_favorite(conn, id, favorite);
  });
}

Answer<std::monostate> set_note_page_position(const calyra_core::sql::Connection& db, std::string uuid,
                                              std::int64_t position) {
  return change_page(db, uuid, [&](const Connection& conn, std::int64_t id) {
    return mutations::set_note_page_position(conn, id, position);
  });
}

Answer<std::monostate> set_note_page_parent(const calyra_core::sql::Connection& db, std::string uuid,
                                            std::optional<std::string> parent_uuid) {
  return in_frame(db, [&](const Connection& conn) -> MutationResult<std::monostate> {
    // The page before the parent: a page of no row is reported first.
    LET(id, page_id(conn, uuid));
    // Stays empty when no parent_uuid is given, which asks the mutation for a page without a
    // parent.
    std::optional<std::int64_t> parent_id;
    if (parent_uuid) {
      LET(parent, page_id(conn, *parent_uuid));
      parent_id = parent;
    }
    TRY(mutations::set_note_page_parent(conn, id, parent_id));
    return std::monostate{};
  });
}

Answer<std::monostate> delete_note_page(const calyra_core::sql::Connection& db, std::string uuid) {
  return change_page(db, uuid,
                     [&](const Connection& conn, std::int64_t id) { return mutations::delete_note_page(conn, id); });
}

}  // namespace calyra_app_shared::local
