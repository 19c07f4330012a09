#include "calyra_app_shared/sync_engine/pull.h"

#include <fmt/format.h>

#include <future>
#include <optional>
#include <string>

#include "calyra_app_shared/api/request_road.h"
#include "calyra_app_shared/sync_engine/push.h"
#include "calyra_app_shared/sync_engine/services.h"
#include "calyra_app_shared/sync_engine/status.h"
#include "calyra_app_shared/vaults/rehydrate.h"
#include "calyra_core/history.h"
#include "calyra_core/json/writer.h"
#include "calyra_core/sync/sync_state.h"
#include "calyra_core/try.h"
#include "calyra_sync_engine/dispatcher.h"

namespace calyra_app_shared::sync_engine {
namespace {

namespace sync = calyra_core::sync;
using calyra_core::CoreError;
using calyra_core::CoreResult;
using calyra_core::sql::Connection;
using calyra_core::sql::Transaction;
using calyra_sync::EntityType;
using calyra_sync::SyncOperation;

api::ApiError db_error(const CoreError& e) { return api::ApiError::message(e.display()); }

CoreResult<std::optional<std::int64_t>> stored_integer(const Connection& conn, std::string_view key) {
  LET(text, sync::get_sync_state(conn, key));
  return read_integer(text);
}

bool is_vault_type(EntityType type) { return type == EntityType::Vault || type == EntityType::VaultBlob; }

// The server's seed of a new account: operations it made itself and dated at
// the epoch. They are no one's edit, so the feed leaves them out.
bool is_server_seed(const SyncOperation& op) {
  return op.device_id == kServerDeviceId && op.timestamp.size() >= 10 && op.timestamp.starts_with("1970-01-01");
}

// Applies one page; see apply_pulled_ops.
class PageApplier {
 public:
  PageApplier(const Connection& conn, const PageContext& context) : conn_(conn), context_(context) {}

  CoreResult<PageCounts> run(const std::vector<SyncOperation>& ops, std::int64_t latest_seq) {
    // Every applier looks at a row before it writes it: the write lock is
    // taken first, or another program's commit in between fails the page.
    LET(page, Transaction::begin_immediate(conn_));
    std::vector<SyncOperation> vault_ops;
    std::vector<std::string> deleted;
    for (const SyncOperation& op : ops) {
      if (is_vault_type(op.entity_type)) {
        vault_ops.push_back(op);
      } else if (op.operation == calyra_sync::OpKind::Delete && op.entity_type != EntityType::Unknown) {
        deleted.push_back(op.entity_uuid);
      }
      TRY(apply_one(op));
    }
    if (!vault_ops.empty()) TRY(rehydrate([&] { return vaults::rehydrate_after_pull(conn_, vault_ops); }));
    if (!deleted.empty()) TRY(rehydrate([&] { return vaults::rebuild_after_plaintext_deletes(conn_, deleted); }));
    TRY(sync::set_last_server_seq(conn_, latest_seq));
    if (counts_.skipped > 0 || context_.cursor_was_zero) {
      TRY(sync::set_sync_state(conn_, kSyncUnsupportedKey, std::to_string(counts_.skipped)));
    }
    TRY(page.commit());
    return counts_;
  }

 private:
  CoreResult<void> apply_one(const SyncOperation& op) {
    const std::string_view type = calyra_sync::to_text(op.entity_type);
    const std::string_view kind = calyra_sync::to_text(op.operation);
    if (op.entity_type == EntityType::Unknown) {
      TRY(note_first_unsupported(conn_, op.seq));
      log_sync("skipping op for unknown entity type (newer app?) " + op.entity_uuid);
      ++counts_.skipped;
      return {};
    }
    std::optional<std::string> value;
    if (op.value) value = calyra_core::json::to_compact(*op.value);
    TRY(apply_in_savepoint(op, type, kind, value));
    if (is_server_seed(op) || op.device_id == context_.device_id) return {};
    auto recorded = calyra_core::history::record_remote_history(conn_, type, op.entity_uuid, kind, op.field, value,
                                                                op.timestamp, op.device_id, op.seq);
    if (!recorded) {
      if (recorded.error().is_transient()) return calyra::unexpected(recorded.error());
      log_sync(fmt::format("history mirror failed for {}: {}", op.entity_uuid, recorded.error().display()));
    }
    return {};
  }

  // The operation's writes stay only when the applier took it; an error of
  // the database itself ends the page.
  CoreResult<void> apply_in_savepoint(const SyncOperation& op, std::string_view type, std::string_view kind,
                                      const std::optional<std::string>& value) {
    LET(savepoint, Transaction::savepoint(conn_));
    auto outcome = sync::apply_incoming_op(conn_, context_.dispatch, type, op.entity_uuid, kind, op.field, value,
                                           op.timestamp);
    if (!outcome) {
      if (outcome.error().is_transient()) return calyra::unexpected(outcome.error());
      savepoint.rollback();
      log_sync(fmt::format("skipping op {}/{} {}: {}", type, kind, op.entity_uuid, outcome.error().display()));
      return {};
    }
    if (*outcome == sync::OpOutcome::Applied) {
      TRY(savepoint.commit());
      ++counts_.applied;
      return {};
    }
    savepoint.rollback();
    TRY(note_first_unsupported(conn_, op.seq));
    log_sync(fmt::format("skipping op {}/{} {} (field {}): unknown to this build — newer client?", type, kind,
                         op.entity_uuid, field_debug_text(op.field)));
    ++counts_.skipped;
    return {};
  }

  // A vault step that fails is logged and the page goes on, unless the
  // database itself failed. What the step did before its error stays: each
  // member's refresh undoes itself, and the history scrubs of the members
  // handled before it must not come back.
  template <class Step>
  CoreResult<void> rehydrate(Step step) {
    auto done = step();
    if (!done) {
      if (const auto* core = done.error().template as<calyra_core::CoreError>(); core && core->is_transient()) {
        return calyra::unexpected(*core);
      }
      log_sync("vault rehydrate after pull failed: " + done.error().display());
    }
    return {};
  }

  const Connection& conn_;
  const PageContext& context_;
  PageCounts counts_;
};

// The pull's state between its steps.
class Pull {
 public:
  Pull(const api::ApiClient& api, DbSlot& slot, RemoteDispatcher dispatch)
      : api_(api), slot_(slot), dispatch_(dispatch) {}

  PullOutcome run() {
    if (auto started = start(); !started) return fail(started.error());
    if (!open_) return {};
    for (int page = 0; page < kMaxPullPages; ++page) {
      auto more = next_page(page + 1 < kMaxPullPages);
      if (!more) return fail(more.error());
      if (!*more) break;
    }
    return {applied_, std::nullopt};
  }

 private:
  PullOutcome fail(api::ApiError error) const { return {applied_, std::move(error)}; }

  // Step 1: the resets and the device id, and which database this pull is for.
  api::ApiResult<void> start() {
    auto guard = lock_db(slot_);
    if (!guard.is_open()) return {};
    const Connection& conn = *guard.conn();
    if (auto done = migrate_sync_epoch(conn); !done) return calyra::unexpected(db_error(done.error()));
    if (auto done = replay_skipped_ops(conn); !done) return calyra::unexpected(db_error(done.error()));
    auto device_id = sync::get_or_create_device_id(conn);
    if (!device_id) return calyra::unexpected(db_error(device_id.error()));
    device_id_ = std::move(*device_id);
    generation_ = guard.generation();
    user_id_ = guard.user_id().value_or("");
    open_ = true;
    return {};
  }

  using Response = api::ApiResult<calyra_sync::PullResponse>;

  // The next page's request, already on its way while this one applies.
  struct Ahead {
    std::int64_t last_seq = 0;
    std::future<Response> response;
  };

  Response request_from(std::int64_t cursor) const {
    calyra_sync::PullRequest request{device_id_, cursor, std::string(kAppVersion),
                                     std::string(calyra_sync::platform_name()), api::device_name()};
    return api::call_pull(api_, request, user_id_);
  }

  // One page; whether to ask for the next one. With `may_prefetch`, the
  // next page is requested (from what the cursor will be once this page
  // commits) while this one applies; it is used only if the stored cursor
  // then reads exactly that, so a page that fails, or a cursor moved by
  // anything else, leaves the prefetched answer unused and the next request
  // starts from the stored cursor as before.
  api::ApiResult<bool> next_page(bool may_prefetch) {
    std::int64_t cursor = 0;
    {
      auto guard = lock_db(slot_);
      if (!guard.is_open_at(generation_)) return false;
      auto read = sync::get_last_server_seq(*guard.conn());
      if (!read) return calyra::unexpected(db_error(read.error()));
      cursor = *read;
    }
    // At most one request in flight: an unused prefetch is waited for first.
    Response response = [&] {
      std::optional<Ahead> ahead = std::move(ahead_);
      ahead_.reset();
      if (ahead) {
        Response early = ahead->response.get();
        if (ahead->last_seq == cursor) return early;
      }
      return request_from(cursor);
    }();
    if (!response) return calyra::unexpected(std::move(response).error());

    const bool more = !response->operations.empty() && response->latest_seq > cursor;
    // Nothing is asked for a slot that changed meanwhile: this page will
    // not be applied.
    if (more && may_prefetch && slot_.generation() == generation_) {
      const std::int64_t next = response->latest_seq;
      ahead_.emplace(Ahead{next, std::async(std::launch::async, [this, next] { return request_from(next); })});
    }

    PageCounts counts;
    {
      auto guard = lock_db(slot_);
      if (!guard.is_open_at(generation_)) return false;
      const Connection& conn = *guard.conn();
      if (auto stored = store_storage_usage(conn, response->usage_bytes, response->quota_bytes); !stored) {
        return calyra::unexpected(db_error(stored.error()));
      }
      const PageContext context{device_id_, cursor == 0, dispatch_};
      auto page = apply_pulled_ops(conn, response->operations, response->latest_seq, context);
      if (!page) return calyra::unexpected(db_error(page.error()));
      counts = *page;
    }
    applied_ += counts.applied;
    if (counts.skipped > 0) {
      log_sync(fmt::format("pull skipped {} unsupported op(s) — client may be out of date", counts.skipped));
    }
    return more;
  }

  const api::ApiClient& api_;
  DbSlot& slot_;
  RemoteDispatcher dispatch_;
  bool open_ = false;
  std::uint64_t generation_ = 0;
  std::string user_id_;
  std::string device_id_;
  std::uint64_t applied_ = 0;
  // Last, so that it is waited for (its future's end) before the members
  // its request reads go.
  std::optional<Ahead> ahead_;
};

}  // namespace

RemoteDispatcher default_dispatcher() { return &calyra_sync_engine::apply_remote_operation; }

PullOutcome sync_pull(const api::ApiClient& api, DbSlot& slot, RemoteDispatcher dispatch) {
  return Pull(api, slot, dispatch).run();
}

CoreResult<PageCounts> apply_pulled_ops(const Connection& conn, const std::vector<SyncOperation>& ops,
                                        std::int64_t latest_seq, const PageContext& context) {
  return PageApplier(conn, context).run(ops, latest_seq);
}

CoreResult<void> note_first_unsupported(const Connection& conn, std::optional<std::int64_t> seq) {
  const std::int64_t s = seq && *seq > 0 ? *seq : 0;
  LET(stored, stored_integer(conn, kFirstUnsupportedKey));
  if (stored && *stored <= s) return {};
  return sync::set_sync_state(conn, kFirstUnsupportedKey, std::to_string(s));
}

CoreResult<void> migrate_sync_epoch(const Connection& conn) {
  LET(stored, stored_integer(conn, kSyncEpochKey));
  if (stored && *stored >= kSyncEpoch) return {};
  TRY(sync::set_last_server_seq(conn, 0));
  TRY(sync::set_sync_state(conn, kSyncUnsupportedKey, "0"));
  TRY(sync::delete_sync_state(conn, kFirstUnsupportedKey));
  TRY(sync::set_sync_state(conn, kSyncEpochKey, std::to_string(kSyncEpoch)));
  log_sync(fmt::format("sync epoch {} -> {}: reset cursor for one-time full re-snapshot", stored.value_or(0),
                       kSyncEpoch));
  return {};
}

CoreResult<void> replay_skipped_ops(const Connection& conn) {
  LET(version, sync::get_sync_state(conn, kLastAppVersionKey));
  if (version == kAppVersion) return {};
  LET(first, stored_integer(conn, kFirstUnsupportedKey));
  if (first) {
    const std::int64_t g = *first > 1 ? *first - 1 : 0;
    LET(cursor, sync::get_last_server_seq(conn));
    if (g < cursor) TRY(sync::set_last_server_seq(conn, g));
    TRY(sync::set_sync_state(conn, kSyncUnsupportedKey, "0"));
    TRY(sync::delete_sync_state(conn, kFirstUnsupportedKey));
    log_sync(fmt::format("app version changed -> rewound pull cursor to {} to replay skipped ops", g));
  }
  return sync::set_sync_state(conn, kLastAppVersionKey, kAppVersion);
}

std::string field_debug_text(const std::optional<std::string>& field) {
  if (!field) return "None";
  std::string quoted;
  calyra_core::json::append_string(quoted, *field);
  return "Some(" + quoted + ")";
}

}  // namespace calyra_app_shared::sync_engine
