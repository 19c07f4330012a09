// The push's work on the database, free of the server client: the pending
// rows as batches of wire operations within the server's limits, and the
// bookkeeping of the answers. The desktop's push (push.h) and the browser
// engine both batch here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "calyra_core/error.h"
#include "calyra_core/sqlite.h"
#include "calyra_sync/entity_type.h"
#include "calyra_sync/push.h"
#include "calyra_sync/sync_operation.h"

namespace calyra_app_shared::sync_engine {

inline constexpr std::size_t kMaxBatchOps = 200;
inline constexpr std::size_t kMaxBatchBytes = 8'388'608;  // of operation JSON, the envelope not counted

// One pending row ready to send.
struct PushItem {
  std::int64_t row_id = 0;
  calyra_sync::SyncOperation op;
};

struct PushBatch {
  std::vector<PushItem> items;
  bool oversized = false;  // one operation of kMaxBatchBytes or more, never sent
};

// The entity type named exactly by the text; none for any other text,
// "unknown" included.
std::optional<calyra_sync::EntityType> parse_entity_type(std::string_view text);

// Groups the operations in order: a batch closes before it would exceed
// kMaxBatchOps operations or kMaxBatchBytes bytes; an operation of
// kMaxBatchBytes or more stands alone in a batch marked oversized.
std::vector<PushBatch> batch_push_ops(std::vector<PushItem> items);

// A pending row that can never be sent, and why.
struct Undeliverable {
  std::int64_t row_id = 0;
  std::string reason;
};

// Step 1 of the push on the open database: the pending rows in log order as
// this device's wire operations, in batches (none oversized), and the rows
// that can never be sent. Nothing pending: no batches and no device id read.
struct PushPlan {
  std::string device_id;
  std::vector<PushBatch> batches;
  std::vector<Undeliverable> undeliverable;
};
calyra_core::CoreResult<PushPlan> plan_push(const calyra_core::sql::Connection& conn);

// The push request of one batch.
calyra_sync::PushRequest push_request(const std::string& device_id, const PushBatch& batch);

// Adds `count` to "sync_rejected" (read with read_count).
calyra_core::CoreResult<void> add_rejected_count(const calyra_core::sql::Connection& conn, std::int64_t count);

// With a usage: stores it under "storage_usage_bytes" and the quota under
// "storage_quota_bytes", or deletes that key without a quota. Without a
// usage: changes nothing.
calyra_core::CoreResult<void> store_storage_usage(const calyra_core::sql::Connection& conn,
                                                  std::optional<std::uint64_t> usage_bytes,
                                                  std::optional<std::uint64_t> quota_bytes);

}  // namespace calyra_app_shared::sync_engine
