#include "app_lib/commands/note_pages.h"

#include <unordered_map>

#include "calyra_app_shared/mutations/note_page.h"
#include "calyra_core/models/note_page.h"
#include "calyra_core/try.h"
#include "answers.h"

namespace app_lib::commands {

namespace mutations = calyra_app_shared::mutations;
namespace note_page = calyra_core::models::note_page;
using calyra_core::sql::Connection;
using mutations::MutationResult;

namespace {

// The local id of the page with that uuid, deleted or not.
calyra_core::CoreResult<std::int64_t> page_id(const Connection& conn, const std::string& uuid) {
  LET(page, note_page::get_by_uuid(conn, uuid));
  return page.id;
}

// Resolves the page, then runs one mutation on its id.
template <class Change>
CommandResult<std::monostate> change_page(AppState& state, const std::string& uuid, Change change) {
  return with_db(state, [&](const Connection& conn) -> MutationResult<std::monostate> {
    LET(id, page_id(conn, uuid));
    TRY(change(conn, id));
    return std::monostate{};
  });
}

}  // namespace

CommandResult<std::string> add_note_page(AppState& state, std::optional<std::string> parent_uuid, std::string title,
                                         std::string kind, std::optional<std::string> uuid) {
  return with_db(state, [&](const Connection& conn) -> MutationResult<std::string> {
    std::optional<std::int64_t> parent_id;
    if (parent_uuid) {
      LET(id, page_id(conn, *parent_uuid));
      parent_id = id;
    }
    LET(id, mutations::add_note_page(conn, parent_id, title, kind, detail::view_of(uuid)));
    // Read back: a live page already holding the uuid, or a fresh uuid.
    LET(page, note_page::get(conn, id));
    return std::move(page.uuid);
  });
}

CommandResult<std::vector<NotePageDto>> list_note_pages(AppState& state) {
  return with_db(state, [&](const Connection& conn) -> calyra_core::CoreResult<std::vector<NotePageDto>> {
    LET(pages, note_page::list(conn));
    // Parents among the live pages only: a deleted parent reads as none.
    std::unordered_map<std::int64_t, const std::string*> uuid_of;
    uuid_of.reserve(pages.size());
    for (const auto& page : pages) uuid_of.emplace(page.id, &page.uuid);
    std::vector<NotePageDto> out;
    out.reserve(pages.size());
    for (const auto& page : pages) {
      std::optional<std::string> parent_uuid;
      if (page.parent_id) {
        auto found = uuid_of.find(*page.parent_id);
        if (found != uuid_of.end()) parent_uuid = *found->second;
      }
      out.push_back({page.uuid, std::move(parent_uuid), page.title, page.icon, page.favorite, page.position,
                     page.kind, page.updated_at});
    }
    return out;
  });
}

CommandResult<std::monostate> set_note_page_title(AppState& state, std::string uuid, std::string title) {
  return change_page(state, uuid,
                     [&](const Connection& conn, std::int64_t id) { return mutations::set_note_page_title(conn, id, title); });
}

CommandResult<std::monostate> set_note_page_icon(AppState& state, std::string uuid, std::optional<std::string> icon) {
  return change_page(state, uuid, [&](const Connection& conn, std::int64_t id) {
    return mutations::set_note_page_icon(conn, id, detail::view_of(icon));
  });
}

CommandResult<std::monostate> set_note_page_favorite(AppState& state, std::string uuid, bool favorite) {
  return change_page(state, uuid, [&](const Connection& conn, std::int64_t id) {
    return mutations::set_note_page_favorite(conn, id, favorite);
  });
}

CommandResult<std::monostate> set_note_page_position(AppState& state, std::string uuid, std::int64_t position) {
  return change_page(state, uuid, [&](const Connection& conn, std::int64_t id) {
    return mutations::set_note_page_position(conn, id, position);
  });
}

CommandResult<std::monostate> set_note_page_parent(AppState& state, std::string uuid,
                                                   std::optional<std::string> parent_uuid) {
  return with_db(state, [&](const Connection& conn) -> MutationResult<std::monostate> {
    // The page before the parent: a page of no row is reported first.
    LET(id, page_id(conn, uuid));
    std::optional<std::int64_t> parent_id;
    if (parent_uuid) {
      LET(parent, page_id(conn, *parent_uuid));
      parent_id = parent;
    }
    TRY(mutations::set_note_page_parent(conn, id, parent_id));
    return std::monostate{};
  });
}

CommandResult<std::monostate> delete_note_page(AppState& state, std::string uuid) {
  return change_page(state, uuid,
                     [&](const Connection& conn, std::int64_t id) { return mutations::delete_note_page(conn, id); });
}

}  // namespace app_lib::commands
