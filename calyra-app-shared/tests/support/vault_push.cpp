/*
 * Replays one database's pending operations into another in pages, with no server between them.
 * push_ops reads the log once and hands consecutive slices to apply_page, which applies a slice's
 * operations in order and only then runs the two vault steps over what it collected. The sender's
 * log is marked after the last page succeeds, so a failure on the way leaves its operations
 * pending.
 */
#include "support/vault_push.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <span>
#include <string>
#include <vector>

#include "calyra_app_shared/vaults/rehydrate.h"
#include "calyra_core/sync/oplog.h"
#include "calyra_sync/entity_type.h"
#include "calyra_sync_engine/dispatcher.h"

namespace calyra_app_shared::testing {

namespace {

// One page: each operation through the apply entry, then its vault and
// vault_blob operations to the rehydration, and its other deletes to the
// rebuild that follows them.
void apply_page(const calyra_core::sql::Connection& to, std::span<const calyra_core::sync::SyncLogEntry> ops) {
  std::vector<calyra_sync::SyncOperation> vault_ops;
  std::vector<std::string> deleted;
  for (const auto& op : ops) {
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
    } else if (op.operation == "delete") {
      deleted.push_back(op.entity_uuid);
    }
  }
  auto r = vaults::rehydrate_after_pull(to, vault_ops);
  ASSERT_TRUE(r) << r.error().display();
  auto rebuilt = vaults::rebuild_after_plaintext_deletes(to, deleted);
  ASSERT_TRUE(rebuilt) << rebuilt.error().display();
}

}  // namespace

void push_ops(const calyra_core::sql::Connection& from, const calyra_core::sql::Connection& to, std::size_t page) {
  auto ops = calyra_core::sync::pending_ops(from);
  ASSERT_TRUE(ops);
  const std::span<const calyra_core::sync::SyncLogEntry> all(*ops);
  // With 7 operations and a page of 3 the slices hold 3, 3 and 1. The default SIZE_MAX gives one
  // slice and, added to 0, ends the loop without wrapping.
  for (std::size_t at = 0; at < all.size(); at += page) {
    apply_page(to, all.subspan(at, std::min(page, all.size() - at)));
    // An ASSERT in apply_page returns from that function alone, so the failure is looked up here
    // to stop later pages and the marking.
    if (::testing::Test::HasFatalFailure()) return;
  }
  std::vector<std::int64_t> ids;
  for (const auto& op : all) ids.push_back(op.id);
  ASSERT_TRUE(calyra_core::sync::mark_ops_synced(from, ids));
}

}  // namespace calyra_app_shared::testing
