// The uuids by which planning values name a row's list, section or parent,
// read through the models (deleted rows included, as the models read them).
// The optional forms give JSON null for no row id. A row id of no row fails
// with the models' "Query returned no rows".
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "calyra_core/error.h"
#include "calyra_core/sqlite.h"

namespace calyra_app_shared::mutations::refs {

calyra_core::CoreResult<std::string> list_uuid(const calyra_core::sql::Connection& conn, std::int64_t list_id);
calyra_core::CoreResult<nlohmann::json> list_uuid_or_null(const calyra_core::sql::Connection& conn,
                                                          std::optional<std::int64_t> list_id);
calyra_core::CoreResult<nlohmann::json> section_uuid_or_null(const calyra_core::sql::Connection& conn,
                                                             std::optional<std::int64_t> section_id);
calyra_core::CoreResult<nlohmann::json> task_uuid_or_null(const calyra_core::sql::Connection& conn,
                                                          std::optional<std::int64_t> task_id);

}  // namespace calyra_app_shared::mutations::refs
