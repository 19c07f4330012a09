#include "calyra_app_shared/sync_engine/push.h"

#include <fmt/format.h>

#include <limits>
#include <optional>
#include <set>
#include <string>

#include "calyra_app_shared/api/request_road.h"
#include "calyra_app_shared/sync_engine/services.h"
#include "calyra_app_shared/sync_engine/status.h"
#include "calyra_core/json/reader.h"
#include "calyra_core/sync/oplog.h"
#include "calyra_core/sync/sync_state.h"

namespace calyra_app_shared::sync_engine {
namespace {

namespace sync = calyra_core::sync;
using calyra_sync::EntityType;
using calyra_sync::OpKind;

struct Undeliverable {
  std::int64_t row_id;
  std::string reason;
};

// What the push read under its first lock.
struct Snapshot {
  std::uint64_t generation = 0;
  std::string user_id;
  std::string device_id;
  std::vector<PushBatch> batches;
  std::vector<Undeliverable> undeliverable;
};

api::ApiError db_error(const calyra_core::CoreError& e) { return api::ApiError::message(e.display()); }

std::size_t json_size(const calyra_sync::SyncOperation& op) { return calyra_sync::to_json(op).size(); }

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
  calyra_sync::SyncOperation op{std::nullopt, device_id, *type, row.entity_uuid, *kind, row.field, std::nullopt,
                                row.timestamp};
  if (row.value) {
    if (auto value = calyra_core::json::parse_value(*row.value)) op.value = std::move(*value);
  }
  return PushItem{row.id, std::move(op)};
}

// Step 1: nothing to do (none) when no database is open or nothing is pending.
api::ApiResult<std::optional<Snapshot>> take_snapshot(DbSlot& slot) {
  auto guard = lock_db(slot);
  const auto* conn = guard.conn();
  if (conn == nullptr) return std::optional<Snapshot>();
  auto rows = sync::pending_ops(*conn);
  if (!rows) return calyra::unexpected(db_error(rows.error()));
  if (rows->empty()) return std::optional<Snapshot>();
  auto device_id = sync::get_or_create_device_id(*conn);
  if (!device_id) return calyra::unexpected(db_error(device_id.error()));

  Snapshot snap{guard.generation(), guard.user_id().value_or(""), std::move(*device_id), {}, {}};
  std::vector<PushItem> items;
  for (const auto& row : *rows) {
    if (auto item = convert(row, snap.device_id, snap.undeliverable)) items.push_back(std::move(*item));
  }
  for (auto& batch : batch_push_ops(std::move(items))) {
    if (!batch.oversized) {
      snap.batches.push_back(std::move(batch));
      continue;
    }
    for (const auto& item : batch.items) {
      snap.undeliverable.push_back({item.row_id, item.op.entity_uuid + " op exceeds the server's size limit"});
    }
  }
  return std::optional<Snapshot>(std::move(snap));
}

std::vector<std::int64_t> row_ids(const std::vector<PushItem>& items) {
  std::vector<std::int64_t> ids;
  ids.reserve(items.size());
  for (const auto& item : items) ids.push_back(item.row_id);
  return ids;
}

class Push {
 public:
  Push(const api::ApiClient& api, DbSlot& slot, Snapshot snap) : api_(api), slot_(slot), snap_(std::move(snap)) {}

  api::ApiResult<std::uint64_t> run() {
    std::optional<api::ApiError> failed;
    std::size_t failed_at = snap_.batches.size();
    for (std::size_t i = 0; i < snap_.batches.size(); ++i) {
      auto sent = send(snap_.batches[i]);
      if (!sent) return calyra::unexpected(sent.error());  // a database error
      if (*sent) {
        failed = std::move(*sent);
        failed_at = i;
        break;
      }
    }
    if (failed && failed->is<api::QuotaExceeded>()) {
      if (auto done = send_deletes_past_quota(failed_at); !done) return calyra::unexpected(done.error());
    }
    if (auto done = drop_undeliverable(); !done) return calyra::unexpected(done.error());
    if (auto done = count_refusals(); !done) return calyra::unexpected(done.error());
    if (failed) return calyra::unexpected(std::move(*failed));
    return pushed_;
  }

 private:
  // Sends one batch and settles it. The outer error is a database error that
  // ends the push; the inner one the batch's own failure.
  api::ApiResult<std::optional<api::ApiError>> send(const PushBatch& batch) {
    calyra_sync::PushRequest request{snap_.device_id, {}};
    request.operations.reserve(batch.items.size());
    for (const auto& item : batch.items) request.operations.push_back(item.op);
    auto response = api::call_push(api_, request, snap_.user_id);
    if (!response) return std::optional<api::ApiError>(std::move(response).error());
    for (const auto& rejected : response->rejected) {
      refusals_.push_back(rejected.entity_uuid + ": " + rejected.error);
    }
    {
      auto guard = lock_db(slot_);
      if (guard.is_open_at(snap_.generation)) {
        const auto ids = row_ids(batch.items);
        if (auto marked = sync::mark_ops_synced(*guard.conn(), ids); !marked) {
          return calyra::unexpected(db_error(marked.error()));
        }
        if (auto stored = store_storage_usage(*guard.conn(), response->usage_bytes, response->quota_bytes); !stored) {
          return calyra::unexpected(db_error(stored.error()));
        }
      }
    }
    pushed_ += batch.items.size();
    return std::optional<api::ApiError>();
  }

  // The pending deletes from the failed batch on that no earlier pending
  // row names (as its entity, in a "…_uuid" member of its value, or as the
  // value of a "…_uuid" field it updates), sent in batches of their own
  // until one fails.
  api::ApiResult<void> send_deletes_past_quota(std::size_t failed_at) {
    std::set<std::string> named;
    std::vector<PushItem> deletes;
    for (std::size_t i = failed_at; i < snap_.batches.size(); ++i) {
      for (const auto& item : snap_.batches[i].items) {
        const auto& op = item.op;
        if (op.operation == OpKind::Delete && !named.contains(op.entity_uuid)) deletes.push_back(item);
        named.insert(op.entity_uuid);
        // A move sets one "…_uuid" field to the new parent's uuid.
        if (op.field && op.field->ends_with("_uuid") && op.value && op.value->is_string()) {
          named.insert(op.value->get<std::string>());
        }
        if (op.value && op.value->is_object()) {
          for (const auto& [key, value] : op.value->items()) {
            if (key.ends_with("_uuid") && value.is_string()) named.insert(value.get<std::string>());
          }
        }
      }
    }
    for (const auto& batch : batch_push_ops(std::move(deletes))) {
      auto sent = send(batch);
      if (!sent) return calyra::unexpected(sent.error());
      if (*sent) break;
    }
    return {};
  }

  api::ApiResult<void> drop_undeliverable() {
    if (snap_.undeliverable.empty()) return {};
    std::vector<std::int64_t> ids;
    for (const auto& entry : snap_.undeliverable) {
      log_sync("dropping undeliverable op — " + entry.reason);
      ids.push_back(entry.row_id);
    }
    {
      auto guard = lock_db(slot_);
      if (guard.is_open_at(snap_.generation)) {
        if (auto marked = sync::mark_ops_synced(*guard.conn(), ids); !marked) {
          return calyra::unexpected(db_error(marked.error()));
        }
      }
    }
    for (auto& entry : snap_.undeliverable) refusals_.push_back(std::move(entry.reason));
    return {};
  }

  api::ApiResult<void> count_refusals() {
    if (refusals_.empty()) return {};
    for (const auto& text : refusals_) log_sync("server rejected op — " + text);
    auto guard = lock_db(slot_);
    if (!guard.is_open_at(snap_.generation)) return {};
    if (auto added = add_rejected_count(*guard.conn(), static_cast<std::int64_t>(refusals_.size())); !added) {
      return calyra::unexpected(db_error(added.error()));
    }
    return {};
  }

  const api::ApiClient& api_;
  DbSlot& slot_;
  Snapshot snap_;
  std::vector<std::string> refusals_;
  std::uint64_t pushed_ = 0;
};

}  // namespace

std::optional<EntityType> parse_entity_type(std::string_view text) {
  const EntityType type = calyra_sync::entity_type_from_text(text);
  if (type == EntityType::Unknown) return std::nullopt;
  return type;
}

std::vector<PushBatch> batch_push_ops(std::vector<PushItem> items) {
  std::vector<PushBatch> batches;
  PushBatch current;
  std::size_t bytes = 0;
  auto close_current = [&] {
    if (!current.items.empty()) batches.push_back(std::move(current));
    current = PushBatch{};
    bytes = 0;
  };
  for (auto& item : items) {
    const std::size_t size = json_size(item.op);
    if (size >= kMaxBatchBytes) {
      close_current();
      PushBatch alone;
      alone.items.push_back(std::move(item));
      alone.oversized = true;
      batches.push_back(std::move(alone));
      continue;
    }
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
  const std::int64_t sum = count > 0 && before > kMax - count ? kMax : before + count;
  return sync::set_sync_state(conn, kSyncRejectedKey, std::to_string(sum));
}

calyra_core::CoreResult<void> store_storage_usage(const calyra_core::sql::Connection& conn,
                                                  std::optional<std::uint64_t> usage_bytes,
                                                  std::optional<std::uint64_t> quota_bytes) {
  if (!usage_bytes) return {};
  const std::string usage = std::to_string(*usage_bytes);
  const std::optional<std::string> quota =
      quota_bytes ? std::optional<std::string>(std::to_string(*quota_bytes)) : std::nullopt;
  // Every pulled page and pushed batch reports the usage, mostly unchanged;
  // two writes of their own each time were two more commits, each a sync of
  // the log, per page. Unchanged, nothing is written; changed, both keys
  // change in one commit.
  auto stored_usage = sync::get_sync_state(conn, kStorageUsageKey);
  if (!stored_usage) return std::unexpected(stored_usage.error());
  auto stored_quota = sync::get_sync_state(conn, kStorageQuotaKey);
  if (!stored_quota) return std::unexpected(stored_quota.error());
  if (*stored_usage == usage && *stored_quota == quota) return {};
  auto tx = calyra_core::sql::Transaction::begin(conn);
  if (!tx) return std::unexpected(tx.error());
  if (auto done = sync::set_sync_state(conn, kStorageUsageKey, usage); !done) return done;
  auto done =
      quota ? sync::set_sync_state(conn, kStorageQuotaKey, *quota) : sync::delete_sync_state(conn, kStorageQuotaKey);
  if (!done) return done;
  return tx->commit();
}

api::ApiResult<std::uint64_t> sync_push(const api::ApiClient& api, DbSlot& slot) {
  // The snapshot is read only once an earlier push has marked what it sent.
  const auto one_push_at_a_time = slot.lock_push();
  auto snap = take_snapshot(slot);
  if (!snap) return calyra::unexpected(snap.error());
  if (!*snap) return 0;
  return Push(api, slot, std::move(**snap)).run();
}

}  // namespace calyra_app_shared::sync_engine
