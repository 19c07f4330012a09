/*
 * Turns the pending rows of the sync log into batches of wire operations and keeps the figures the
 * server's answers bring. plan_push reads the rows, converts them and packs them by size; a row
 * that can't go out lands in the undeliverable list with a reason instead of failing the plan. The
 * push sends what push_request builds from a batch and marks the rows by the ids kept beside the
 * operations. The refusal count and storage usage go into the sync state, where the status texts
 * read them.
 */
#include "calyra_app_shared/sync_engine/push_batches.h"

#include <limits>
#include <optional>
#include <string>
#include <utility>

#include "calyra_app_shared/sync_engine/status.h"
#include "calyra_core/expected.h"
#include "calyra_core/json/reader.h"
#include "calyra_core/sqlite.h"
#include "calyra_core/sync/oplog.h"
#include "calyra_core/sync/sync_state.h"
#include "calyra_core/try.h"

// The push's work on the database: what is pending, as batches of wire
// operations, and the bookkeeping of the answers. Free of the server
// client, so that the browser engine batches with the same code.
namespace calyra_app_shared::sync_engine {
namespace {

namespace sync = calyra_core::sync;
using calyra_sync::EntityType;

// Measures the operation's own JSON; the request around it isn't part of the sum.
std::size_t json_size(const calyra_sync::SyncOperation& op) { return calyra_sync::to_json(op).size(); }

// Returns none for a row whose type or operation this build can't name, after noting its id and
// reason in undeliverable. The row is not an error, so the rows after it are still planned.
std::optional<PushItem> convert(const sync::SyncLogEntry& row, const std::string& device_id,
                                std::vector<Undeliverable>& undeliverable) {
  const auto type = parse_entity_type(row.entity_type);
  if (!type) {
    undeliverable.push_back({row.id, "unknown entity_type " + row.entity_type});
    return std::nullopt;
  }
  const auto kind = calyra_sync::op_kind_from_text(row.operation);
  if (!kind) {
    undeliverable.push_back({row.id, "unknown operation " + row.operation});
    return std::nullopt;
  }
  calyra_sync::SyncOperation op{std::nullopt, device_id, *type,        row.entity_uuid,
                                *kind,        row.field, std::nullopt, row.timestamp};
  // The log keeps the value as JSON text; parsing it here lets it travel as JSON rather than as a
  // quoted string.
  if (row.value) {
    if (auto value = calyra_core::json::parse_value(*row.value)) op.value = std::move(*value);
  }
  return PushItem{row.id, std::move(op)};
}

}  // namespace

// Folds Unknown into none, so that a push can't send it as a type. The pull keeps Unknown, since
// it counts such operations as skipped.
std::optional<EntityType> parse_entity_type(std::string_view text) {
  const EntityType type = calyra_sync::entity_type_from_text(text);
  if (type == EntityType::Unknown) return std::nullopt;
  return type;
}

calyra_core::CoreResult<PushPlan> plan_push(const calyra_core::sql::Connection& conn) {
  PushPlan plan;
  LET(rows, sync::pending_ops(conn));
  // Leaves before the device id is asked for, so an idle push doesn't create one. The caller takes
  // a plan without batches or undeliverable rows as nothing to do.
  if (rows.empty()) return plan;
  LET(device_id, sync::get_or_create_device_id(conn));
  plan.device_id = std::move(device_id);
  std::vector<PushItem> items;
  for (const auto& row : rows) {
    if (auto item = convert(row, plan.device_id, plan.undeliverable)) items.push_back(std::move(*item));
  }
  for (auto& batch : batch_push_ops(std::move(items))) {
    if (!batch.oversized) {
      plan.batches.push_back(std::move(batch));
      continue;
    }
    // An oversized operation would fail on each push. Listed as undeliverable, its row is marked
    // synced by the push and counted among the refusals.
    for (const auto& item : batch.items) {
      plan.undeliverable.push_back({item.row_id, item.op.entity_uuid + " op exceeds the server's size limit"});
    }
  }
  return plan;
}

// Copies the operations in batch order and leaves the batch whole, because its row ids are needed
// once the answer is in.
calyra_sync::PushRequest push_request(const std::string& device_id, const PushBatch& batch) {
  calyra_sync::PushRequest request{device_id, {}};
  request.operations.reserve(batch.items.size());
  for (const auto& item : batch.items) request.operations.push_back(item.op);
  return request;
}

// Packs greedily and keeps the order of the items. With a limit of 100 bytes and room in the
// operation count, sizes 40, 50, 20, 100, 30 give [40, 50], [20], [100] marked oversized, and
// [30].
std::vector<PushBatch> batch_push_ops(std::vector<PushItem> items) {
  std::vector<PushBatch> batches;
  PushBatch current;
  std::size_t bytes = 0;
  // Skips an empty batch, so two closes in a row add nothing, and resets both the moved-from batch
  // and its byte sum.
  auto close_current = [&] {
    if (!current.items.empty()) batches.push_back(std::move(current));
    current = PushBatch{};
    bytes = 0;
  };
  for (auto& item : items) {
    const std::size_t size = json_size(item.op);
    if (size >= kMaxBatchBytes) {
      // What was gathered so far goes out first, or the lone operation would overtake earlier
      // ones.
      close_current();
      PushBatch alone;
      alone.items.push_back(std::move(item));
      alone.oversized = true;
      batches.push_back(std::move(alone));
      continue;
    }
    // A sum exactly at the limit still fits, whereas a single operation of that size counts as
    // oversized above.
    if (!current.items.empty() && (current.items.size() >= kMaxBatchOps || bytes + size > kMaxBatchBytes)) {
      close_current();
    }
    current.items.push_back(std::move(item));
    bytes += size;
  }
  close_current();
  return batches;
}

calyra_core::CoreResult<void> add_rejected_count(const calyra_core::sql::Connection& conn, std::int64_t count) {
  auto stored = sync::get_sync_state(conn, kSyncRejectedKey);
  if (!stored) return calyra::unexpected(stored.error());
  // The count only grows: one stored at the top stays there rather than
  // wrapping round to a negative that no longer shows.
  constexpr auto kMax = std::numeric_limits<std::int64_t>::max();
  const std::int64_t before = read_count(*stored);
  // Compares against kMax - count because before + count could itself overflow. With before at
  // kMax - 2 and a count of 5, the sum stays at kMax.
  const std::int64_t sum = count > 0 && before > kMax - count ? kMax : before + count;
  return sync::set_sync_state(conn, kSyncRejectedKey, std::to_string(sum));
}

calyra_core::CoreResult<void> store_storage_usage(const calyra_core::sql::Connection& conn,
                                                  std::optional<std::uint64_t> usage_bytes,
                                                  std::optional<std::uint64_t> quota_bytes) {
  // An answer without a usage leaves the stored pair as it is.
  if (!usage_bytes) return {};
  const std::string usage = std::to_string(*usage_bytes);
  const std::optional<std::string> quota =
      quota_bytes ? std::optional<std::string>(std::to_string(*quota_bytes)) : std::nullopt;
  // Every pulled page and pushed batch reports the usage, mostly unchanged;
  // two writes of their own each time were two more commits, each a sync of
  // the log, per page. Unchanged, nothing is written; changed, both keys
  // change in one commit.
  auto stored_usage = sync::get_sync_state(conn, kStorageUsageKey);
  if (!stored_usage) return calyra::unexpected(stored_usage.error());
  auto stored_quota = sync::get_sync_state(conn, kStorageQuotaKey);
  if (!stored_quota) return calyra::unexpected(stored_quota.error());
  if (*stored_usage == usage && *stored_quota == quota) return {};
  auto tx = calyra_core::sql::Transaction::begin(conn);
  if (!tx) return calyra::unexpected(tx.error());
  if (auto done = sync::set_sync_state(conn, kStorageUsageKey, usage); !done) return done;
  // A usage without a quota removes the stored one, so that an old quota isn't paired with the new
  // usage.
  auto done =
      quota ? sync::set_sync_state(conn, kStorageQuotaKey, *quota) : sync::delete_sync_state(conn, kStorageQuotaKey);
  if (!done) return done;
  return tx->commit();
}

}  // namespace calyra_app_shared::sync_engine
