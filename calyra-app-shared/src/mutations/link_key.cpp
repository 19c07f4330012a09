/*
 * Wraps the SQL connection for the sync engine, has the engine settle the key of one link, and
 * converts an engine failure through CoreError into a MutationError.
 */
#include "mutations/link_key.h"

#include "calyra_core/sql_conn.h"

namespace calyra_app_shared::mutations {

MutationResult<void> settle_link_key(const calyra_core::sql::Connection& conn,
                                     calyra_sync_engine::link_key::Family family, std::string_view uuid) {
  calyra_core::SqlConnAdapter engine(conn);
  auto settled = calyra_sync_engine::link_key::settle(engine, family, uuid);
  if (!settled) return calyra::unexpected(MutationError(calyra_core::CoreError::from_engine_error(settled.error())));
  return {};
}

}  // namespace calyra_app_shared::mutations
