#include "link_key.h"

#include <vector>

namespace calyra_sync_engine::link_key {

using calyra_core::util::older_than;

EngineResult<bool> claim(SqlConn& conn, const Statements& sql, std::span<const SqlValue> key, std::string_view uuid,
                         std::string_view ts) {
  auto tomb = conn.query_opt(sql.newest_tombstone, key);
  if (!tomb) return calyra::unexpected(std::move(tomb.error()));
  const std::string* newest = *tomb && !(*tomb)->empty() ? (**tomb)[0].text() : nullptr;
  if (newest && !older_than(*newest, ts)) return false;

  auto live = conn.query_opt(sql.smallest_live, key);
  if (!live) return calyra::unexpected(std::move(live.error()));
  const std::string* smallest = *live && !(*live)->empty() ? (**live)[0].text() : nullptr;
  if (!smallest) return true;
  if (!older_than(uuid, *smallest)) return false;

  std::vector<SqlValue> params(key.begin(), key.end());
  params.emplace_back(ts);
  auto retired = conn.execute(sql.retire_live, params);
  if (!retired) return calyra::unexpected(std::move(retired.error()));
  return true;
}

}  // namespace calyra_sync_engine::link_key
