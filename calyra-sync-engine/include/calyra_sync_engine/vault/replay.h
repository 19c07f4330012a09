// Turning opened vault members back into plaintext rows: their snapshots
// are replayed as create operations through the dispatcher, so the rows are
// written by the same appliers as pulled creates.
//
// Members may come in any order (a task before its list, a child page before
// its parent): the replay runs in passes, each trying the members still
// pending, until every member is placed or a pass places none. Members whose
// parents form a loop (two devices moved them under each other) are placed
// from the loop's member with the smallest uuid, which goes to the top
// level, as every reader of the tree shows it. A member it
// cannot place (its parent never arrives, its type has no member table, its
// snapshot makes a deleted row) is not an error: it stays in its blob, and
// its uuid is reported.
//
// No transaction is taken: callers that need all or nothing hold one.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <vector>

#include "calyra_core/error.h"
#include "calyra_core/sqlite.h"
#include "calyra_sync_engine/applier.h"

namespace calyra_sync_engine::vault {

// One member to replay: its create operation.
struct CreateOp {
  std::string entity_type;
  std::string uuid;
  std::string value;      // JSON text of the create's fields
  std::string timestamp;  // becomes the row's updated_at
};

struct Hydrated {
  // Operations whose uuid has a live row after the replay (one that was
  // already live counts too).
  std::size_t live = 0;
  // Members left in their blobs, in input order.
  std::vector<std::string> unplaced;
};

// Replays `ops`. The first error of an applier (a value that is not JSON,
// a failing statement) ends the replay with it; rows written before stay
// unless the caller rolls back.
EngineResult<Hydrated> hydrate_entities(SqlConn& conn, std::span<const CreateOp> ops);

// The same over the data core's connection, errors as CoreError
// (CoreError::from_engine_error).
calyra_core::CoreResult<Hydrated> hydrate_entities(const calyra_core::sql::Connection& conn,
                                                   std::span<const CreateOp> ops);

}  // namespace calyra_sync_engine::vault
