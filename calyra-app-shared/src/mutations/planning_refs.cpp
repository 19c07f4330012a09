/*
 * Turns optional or plain row ids into the uuids that mutation ops carry. The optional forms share
 * one template, which is handed the model's getter and puts its row's uuid into JSON. Nothing is
 * cached, so a present id costs a model read on every call.
 */
#include "mutations/planning_refs.h"

#include "calyra_core/models/list.h"
#include "calyra_core/models/section.h"
#include "calyra_core/models/task.h"
#include "calyra_core/try.h"

namespace calyra_app_shared::mutations::refs {
namespace {

// JSON null for no id, else the uuid of the row `get` reads.
template <class Get>
calyra_core::CoreResult<nlohmann::json> uuid_or_null(const calyra_core::sql::Connection& conn,
                                                     std::optional<std::int64_t> id, Get get) {
  // An empty optional ends here without a query, which also keeps the dereference below from being
  // undefined.
  if (!id) return nlohmann::json(nullptr);
  LET(row, get(conn, *id));
  return nlohmann::json(std::move(row.uuid));
}

}  // namespace

calyra_core::CoreResult<std::string> list_uuid(const calyra_core::sql::Connection& conn, std::int64_t list_id) {
  LET(list, calyra_core::models::list::get_list(conn, list_id));
  // The move is spelled out because returning a member of a local is not an implicit move.
  return std::move(list.uuid);
}

calyra_core::CoreResult<nlohmann::json> list_uuid_or_null(const calyra_core::sql::Connection& conn,
                                                          std::optional<std::int64_t> list_id) {
  return uuid_or_null(conn, list_id, calyra_core::models::list::get_list);
}

calyra_core::CoreResult<nlohmann::json> section_uuid_or_null(const calyra_core::sql::Connection& conn,
                                                             std::optional<std::int64_t> section_id) {
  return uuid_or_null(conn, section_id, calyra_core::models::section::get_section);
}

calyra_core::CoreResult<nlohmann::json> task_uuid_or_null(const calyra_core::sql::Connection& conn,
                                                          std::optional<std::int64_t> task_id) {
  return uuid_or_null(conn, task_id, calyra_core::models::task::get_task);
}

}  // namespace calyra_app_shared::mutations::refs
