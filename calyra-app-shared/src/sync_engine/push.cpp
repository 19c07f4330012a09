#include "calyra_app_shared/sync_engine/push.h"

#include <fmt/format.h>

#include <set>
#include <string>

#include "calyra_app_shared/api/request_road.h"
#include "calyra_app_shared/sync_engine/services.h"
#include "calyra_app_shared/sync_engine/status.h"
#include "calyra_core/sync/oplog.h"
#include "calyra_core/sync/sync_state.h"
#include "calyra_core/try.h"

namespace calyra_app_shared::sync_engine {
namespace {

namespace sync = calyra_core::sync;
using calyra_sync::OpKind;

// What the push read under its first lock.
struct Snapshot {
  std::uint64_t generation = 0;
  std::string user_id;
  PushPlan plan;
};

api::ApiError db_error(const calyra_core::CoreError& e) { return api::ApiError::message(e.display()); }

// Step 1: nothing to do (none) when no database is open or nothing is pending.
api::ApiResult<std::optional<Snapshot>> take_snapshot(DbSlot& slot) {
  auto guard = lock_db(slot);
  const auto* conn = guard.conn();
  if (conn == nullptr) return std::optional<Snapshot>();
  auto plan = plan_push(*conn);
  if (!plan) return calyra::unexpected(db_error(plan.error()));
  if (plan->batches.empty() && plan->undeliverable.empty()) return std::optional<Snapshot>();
  return std::optional<Snapshot>(Snapshot{guard.generation(), guard.user_id().value_or(""), std::move(*plan)});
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
    std::size_t failed_at = snap_.plan.batches.size();
    for (std::size_t i = 0; i < snap_.plan.batches.size(); ++i) {
      auto sent = send(snap_.plan.batches[i]);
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
    auto response = api::call_push(api_, push_request(snap_.plan.device_id, batch), snap_.user_id);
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
    for (std::size_t i = failed_at; i < snap_.plan.batches.size(); ++i) {
      for (const auto& item : snap_.plan.batches[i].items) {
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
    if (snap_.plan.undeliverable.empty()) return {};
    std::vector<std::int64_t> ids;
    for (const auto& entry : snap_.plan.undeliverable) {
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
    for (auto& entry : snap_.plan.undeliverable) refusals_.push_back(std::move(entry.reason));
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

api::ApiResult<std::uint64_t> sync_push(const api::ApiClient& api, DbSlot& slot) {
  // The snapshot is read only once an earlier push has marked what it sent.
  const auto one_push_at_a_time = slot.lock_push();
  auto snap = take_snapshot(slot);
  if (!snap) return calyra::unexpected(snap.error());
  if (!*snap) return 0;
  return Push(api, slot, std::move(**snap)).run();
}

}  // namespace calyra_app_shared::sync_engine
