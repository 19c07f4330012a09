#include "support/vault_push.h"

#include <gtest/gtest.h>

#include <vector>

#include "calyra_app_shared/vaults/rehydrate.h"
#include "calyra_core/sync/oplog.h"
#include "calyra_sync/entity_type.h"
#include "calyra_sync_engine/dispatcher.h"

namespace calyra_app_shared::testing {

void push_ops(const calyra_core::sql::Connection& from, const calyra_core::sql::Connection& to) {
  auto ops = calyra_core::sync::pending_ops(from);
  ASSERT_TRUE(ops);
  std::vector<calyra_sync::SyncOperation> vault_ops;
  std::vector<std::int64_t> ids;
  for (const auto& op : *ops) {
    std::optional<std::string_view> field, value;
    if (op.field) field = *op.field;
    if (op.value) value = *op.value;
    auto r = calyra_sync_engine::apply_incoming_op(to, op.entity_type, op.entity_uuid, op.operation, field, value,
                                                   op.timestamp);
    ASSERT_TRUE(r) << op.entity_type << " " << op.operation << ": " << r.error().display();
    if (op.entity_type == "vault" || op.entity_type == "vault_blob") {
      calyra_sync::SyncOperation s;
      s.entity_type = calyra_sync::entity_type_from_text(op.entity_type);
      s.entity_uuid = op.entity_uuid;
      s.operation = *calyra_sync::op_kind_from_text(op.operation);
      vault_ops.push_back(std::move(s));
    }
    ids.push_back(op.id);
  }
  auto r = vaults::rehydrate_after_pull(to, vault_ops);
  ASSERT_TRUE(r) << r.error().display();
  ASSERT_TRUE(calyra_core::sync::mark_ops_synced(from, ids));
}

}  // namespace calyra_app_shared::testing
