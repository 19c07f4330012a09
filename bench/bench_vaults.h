// What the vault benchmarks share: fatal checks of vault steps and rows made
// the way a pulled create makes them.
#pragma once

#include <string>
#include <utility>

#include "bench_support.h"
#include "calyra_app_shared/vaults/lifecycle.h"
#include "calyra_sync_engine/dispatcher.h"

namespace qiro_bench {

inline constexpr const char* kMemberTs = "2026-03-01 10:00:00.000";

template <class T>
T ok(calyra_app_shared::vaults::VaultResult<T> r, const char* what) {
  if (!r) die(std::string(what) + ": " + r.error().display());
  return std::move(*r);
}
inline void ok(calyra_app_shared::vaults::VaultResult<void> r, const char* what) {
  if (!r) die(std::string(what) + ": " + r.error().display());
}

inline void create(const calyra_core::sql::Connection& conn, const char* type, const std::string& uuid,
                   const std::string& value) {
  auto r = calyra_sync_engine::apply_incoming_op(conn, type, uuid, "create", std::nullopt, value, kMemberTs);
  if (!r) die(r.error().display());
}

}  // namespace qiro_bench
