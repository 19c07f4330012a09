/*
 * Turns row ids into the uuids that log values use, by loading the whole row through its model and
 * passing a failed read on to the caller.
 */
#include "mutations/note_refs.h"

#include "calyra_core/models/note_db.h"
#include "calyra_core/models/note_page.h"
#include "calyra_core/models/note_tag.h"
#include "calyra_core/try.h"

namespace calyra_app_shared::mutations::refs {

using calyra_core::CoreResult;
using calyra_core::sql::Connection;

CoreResult<std::string> page_uuid(const Connection& conn, std::int64_t page_id) {
  LET(page, calyra_core::models::note_page::get(conn, page_id));
  // The move is spelled out because a member of a local is not moved implicitly on return.
  return std::move(page.uuid);
}

CoreResult<nlohmann::json> page_uuid_or_null(const Connection& conn, std::optional<std::int64_t> page_id) {
  // No id is a valid case and needs no query; an id that names no row is still an error, not null.
  if (!page_id) return nlohmann::json(nullptr);
  LET(uuid, page_uuid(conn, *page_id));
  return nlohmann::json(std::move(uuid));
}

CoreResult<std::string> tag_uuid(const Connection& conn, std::int64_t tag_id) {
  LET(tag, calyra_core::models::note_tag::get(conn, tag_id));
  return std::move(tag.uuid);
}

CoreResult<std::string> table_uuid(const Connection& conn, std::int64_t table_id) {
  LET(table, calyra_core::models::note_db::get_table(conn, table_id));
  return std::move(table.uuid);
}

}  // namespace calyra_app_shared::mutations::refs
