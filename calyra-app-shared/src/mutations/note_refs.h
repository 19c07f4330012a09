// The uuids by which note values name a row's page or table, read through
// the models (deleted rows included, as the models read them). A row id of
// no row fails with the models' "Query returned no rows".
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "calyra_core/error.h"
#include "calyra_core/sqlite.h"

namespace calyra_app_shared::mutations::refs {

calyra_core::CoreResult<std::string> page_uuid(const calyra_core::sql::Connection& conn, std::int64_t page_id);
// JSON null for no page id (the top level).
calyra_core::CoreResult<nlohmann::json> page_uuid_or_null(const calyra_core::sql::Connection& conn,
                                                          std::optional<std::int64_t> page_id);
calyra_core::CoreResult<std::string> tag_uuid(const calyra_core::sql::Connection& conn, std::int64_t tag_id);
calyra_core::CoreResult<std::string> table_uuid(const calyra_core::sql::Connection& conn, std::int64_t table_id);

}  // namespace calyra_app_shared::mutations::refs
