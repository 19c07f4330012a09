// Remote operations as the order tests write them: one operation of the
// wire, its field and value as the server hands them on.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "calyra_core/history.h"
#include "calyra_sync_engine/dispatcher.h"
#include "support/apply_fixture.h"

namespace calyra_sync_engine::testing {

struct Op {
  std::string type, uuid, op;
  std::optional<std::string> field, value;
  std::string ts;
};

inline Op create(std::string type, std::string uuid, std::string value, std::string_view ts = kT0) {
  return {std::move(type), std::move(uuid), "create", std::nullopt, std::move(value), std::string(ts)};
}
inline Op update(std::string type, std::string uuid, std::string field, std::string value, std::string_view ts) {
  return {std::move(type), std::move(uuid), "update", std::move(field), std::move(value), std::string(ts)};
}
inline Op deletion(std::string type, std::string uuid, std::string_view ts) {
  return {std::move(type), std::move(uuid), "delete", std::nullopt, std::nullopt, std::string(ts)};
}

// Applies each operation as the pull does, the apply entry and then its
// history row: "ok", or the first failure's text.
inline std::string deliver_as_pulled(ApplyDb& db, const std::vector<Op>& ops) {
  for (const Op& o : ops) {
    auto r = apply_incoming_op(db.raw(), o.type, o.uuid, o.op, o.field, o.value, o.ts);
    if (!r) return o.uuid + ": " + r.error().display();
    auto recorded = calyra_core::history::record_remote_history(db.raw(), o.type, o.uuid, o.op, o.field, o.value,
                                                                o.ts, "other", std::nullopt);
    if (!recorded) return o.uuid + ": " + recorded.error().display();
  }
  return "ok";
}

}  // namespace calyra_sync_engine::testing
