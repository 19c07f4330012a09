#include "calyra_app_shared/sync_engine/pull_apply.h"

#include <fmt/format.h>

#include <algorithm>
#include <optional>
#include <string>

#include "calyra_app_shared/sync_engine/push_batches.h"
#include "calyra_app_shared/sync_engine/basics.h"
#include "calyra_app_shared/sync_engine/status.h"
#include "calyra_app_shared/vaults/rehydrate.h"
#include "calyra_core/history.h"
#include "calyra_core/expected.h"
#include "calyra_core/json/writer.h"
#include "calyra_core/sync/sync_state.h"
#include "calyra_core/try.h"
#include "calyra_sync_engine/dispatcher.h"

// The pull's work on the database: applying a page and the one-time cursor
// resets. Free of the server client, so that the browser engine applies its
// pages with the same code.
namespace calyra_app_shared::sync_engine {
namespace {

namespace sync = calyra_core::sync;
using calyra_core::CoreError;
using calyra_core::CoreResult;
using calyra_core::sql::Connection;
using calyra_core::sql::Transaction;
using calyra_sync::EntityType;
using calyra_sync::SyncOperation;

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
    LET(cursor, sync::get_last_server_seq(conn_));
    TRY(sync::set_last_server_seq(conn_, cursor_after_page(ops, latest_seq, cursor)));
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
    auto outcome =
        sync::apply_incoming_op(conn_, context_.dispatch, type, op.entity_uuid, kind, op.field, value, op.timestamp);
    if (!outcome) {
      if (outcome.error().is_transient()) return calyra::unexpected(outcome.error());
      savepoint.rollback();
      log_sync(fmt::format("skipping op {}/{} {}: {}", type, kind, op.entity_uuid, outcome.error().display()));
      return {};
    }
    if (*outcome == sync::OpOutcome::Applied) {
      TRY(savepoint.commit());
      ++counts_.applied;
      if (op.device_id != context_.device_id) ++counts_.applied_from_others;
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
}  // namespace

std::int64_t cursor_after_page(const std::vector<SyncOperation>& ops, std::int64_t latest_seq, std::int64_t cursor) {
  std::optional<std::int64_t> highest;
  for (const SyncOperation& op : ops) {
    if (op.seq && (!highest || *op.seq > *highest)) highest = op.seq;
  }
  // A server's latest_seq past what it sent would skip the operations in
  // between for good; it only ever takes the cursor up to what arrived.
  return std::min(latest_seq, highest.value_or(cursor));
}

RemoteDispatcher default_dispatcher() { return &calyra_sync_engine::apply_remote_operation; }

CoreResult<PageCounts> apply_pulled_ops(const Connection& conn, const std::vector<SyncOperation>& ops,
                                        std::int64_t latest_seq, const PageContext& context) {
  return PageApplier(conn, context).run(ops, latest_seq);
}

CoreResult<PageCounts> apply_pull_answer(const Connection& conn, const calyra_sync::PullResponse& answer,
                                         const PageContext& context) {
  TRY(store_storage_usage(conn, answer.usage_bytes, answer.quota_bytes));
  LET(counts, apply_pulled_ops(conn, answer.operations, answer.latest_seq, context));
  if (counts.skipped > 0) {
    log_sync(fmt::format("pull skipped {} unsupported op(s) — client may be out of date", counts.skipped));
  }
  return counts;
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
  log_sync(
      fmt::format("sync epoch {} -> {}: reset cursor for one-time full re-snapshot", stored.value_or(0), kSyncEpoch));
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
