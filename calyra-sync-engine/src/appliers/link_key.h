// Natural-key convergence of the link families (page tags, entity tags,
// project links). Their tables keep no unique constraint on the key, since a
// violation would abort a whole pull; instead every create settles the key
// itself, so that at most one live link per key survives: the smallest uuid
// among the creates that got past the key's newest tombstone.
#pragma once

#include <span>
#include <string_view>

#include "calyra_sync_engine/applier.h"

namespace calyra_sync_engine::link_key {

// The statements of one family; each binds the key's k values as ?1..?k.
struct Statements {
  // SELECT MAX(updated_at) of the key's tombstones.
  std::string_view newest_tombstone;
  // SELECT uuid of the key's live links ORDER BY uuid LIMIT 1.
  std::string_view smallest_live;
  // UPDATE every live link of the key, deleted_at and updated_at = ?k+1.
  std::string_view retire_live;
};

// Whether the create of `uuid` at `ts` may insert its link under `key`. It may
// not when a tombstone of the key is at least as recent as `ts`, or when a
// live link of the key has a uuid that is not larger. When it may, every live
// link of the key is first tombstoned with `ts`.
EngineResult<bool> claim(SqlConn& conn, const Statements& sql, std::span<const SqlValue> key, std::string_view uuid,
                         std::string_view ts);

}  // namespace calyra_sync_engine::link_key
