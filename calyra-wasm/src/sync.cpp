/*
 * Runs each sync step on the caller's connection and hands back the shared sync engine's result as
 * a number, a text or JSON text. One push round takes the pending rows from pending_push, and
 * after the web client has sent them, their row ids come back through mark_synced. On the pull
 * side, apply_pull takes the text of one answer and reads the stored cursor before it applies
 * anything. No state is held here: the cursor, the device id and the counts are read from and
 * written to the database behind the connection.
 */
#include "sync.h"

#include <string_view>
#include <utility>

#include "calyra_app_shared/api/account_records.h"
#include "calyra_app_shared/sync_engine/pull_apply.h"
#include "calyra_app_shared/sync_engine/push_batches.h"
#include "calyra_app_shared/sync_engine/basics.h"
#include "calyra_app_shared/sync_engine/status.h"
#include "calyra_core/sync/oplog.h"
#include "calyra_core/sync/sync_state.h"
#include "calyra_core/try.h"
#include "calyra_sync/pull.h"
#include "calyra_sync/push.h"

namespace calyra_wasm::sync {

namespace engine = calyra_app_shared::sync_engine;
namespace core_sync = calyra_core::sync;
using calyra_app_shared::local::in_frame;

namespace {

// Writes the ids as a JSON array at the end of `out`: 3 and 5 give [3,5]. An empty list still
// gives [], so the text around it stays valid JSON.
void append_ids(std::string& out, const std::vector<std::int64_t>& ids) {
  out += '[';
  for (std::size_t i = 0; i < ids.size(); ++i) {
    if (i > 0) out += ',';
    out += std::to_string(ids[i]);
  }
  out += ']';
}

// An absent value stays absent and is no error; a negative one fails with a message naming `key`.
calyra::expected<std::optional<std::uint64_t>, std::string> byte_count(std::optional<std::int64_t> value,
                                                                       std::string_view key) {
  if (!value) return std::optional<std::uint64_t>();
  // This must come before the cast below, which would turn -1 into 18446744073709551615.
  if (*value < 0) {
    return calyra::unexpected("invalid args `" + std::string(key) + "` for command `recordStorageUsage`: negative");
  }
  return std::optional<std::uint64_t>(static_cast<std::uint64_t>(*value));
}

}  // namespace

Answer<std::string> device_id(const Connection& conn) {
  return in_frame(conn, [](const Connection& c) { return core_sync::get_or_create_device_id(c); });
}

Answer<std::int64_t> last_seq(const Connection& conn) {
  return in_frame(conn, [](const Connection& c) { return core_sync::get_last_server_seq(c); });
}

Answer<std::monostate> set_last_seq(const Connection& conn, std::int64_t seq) {
  return in_frame(conn, [&](const Connection& c) -> calyra_core::CoreResult<std::monostate> {
    TRY(core_sync::set_last_server_seq(c, seq));
    return std::monostate{};
  });
}

// The JSON is joined by hand because each request is already JSON text from to_json and goes in as
// it is. The row ids travel beside the request, not inside it, so that the caller can settle
// exactly the rows of a chunk through mark_synced.
Answer<JsonText> pending_push(const Connection& conn) {
  return in_frame(conn, [](const Connection& c) -> calyra_core::CoreResult<JsonText> {
    LET(plan, engine::plan_push(c));
    std::vector<std::int64_t> dropped;
    for (const auto& entry : plan.undeliverable) {
      // The reason goes to the log only; the caller gets just the row id.
      engine::log_sync("dropping undeliverable op — " + entry.reason);
      dropped.push_back(entry.row_id);
    }
    std::string out = "{\"dropped\":";
    append_ids(out, dropped);
    out += ",\"chunks\":[";
    // One batch with rows 1 and 2 and nothing dropped gives
    // {"dropped":[],"chunks":[{"request":...,"ids":[1,2]}]}.
    for (std::size_t i = 0; i < plan.batches.size(); ++i) {
      const auto& batch = plan.batches[i];
      if (i > 0) out += ',';
      out += "{\"request\":";
      out += calyra_sync::to_json(engine::push_request(plan.device_id, batch));
      std::vector<std::int64_t> ids;
      ids.reserve(batch.items.size());
      for (const auto& item : batch.items) ids.push_back(item.row_id);
      out += ",\"ids\":";
      append_ids(out, ids);
      out += '}';
    }
    out += "]}";
    return JsonText{std::move(out)};
  });
}

Answer<std::monostate> mark_synced(const Connection& conn, std::vector<std::int64_t> ids) {
  return in_frame(conn, [&](const Connection& c) -> calyra_core::CoreResult<std::monostate> {
    TRY(core_sync::mark_ops_synced(c, ids));
    return std::monostate{};
  });
}

Answer<PullAppliedDto> apply_pull(const Connection& conn, std::string answer) {
  // Parsed outside the frame, so that a malformed answer fails before the database is touched.
  auto parsed = calyra_sync::parse_pull_response(answer);
  if (!parsed) return calyra::unexpected(parsed.error().display());
  return in_frame(conn, [&](const Connection& c) -> calyra_core::CoreResult<PullAppliedDto> {
    // Read before the page is applied, because applying it can move the cursor. Read afterwards, a
    // first page ending at seq 7 would give 7 here, and the cursor == 0 test below would no longer
    // mark it as the first.
    LET(cursor, core_sync::get_last_server_seq(c));
    LET(device, core_sync::get_or_create_device_id(c));
    const engine::PageContext context{device, cursor == 0, engine::default_dispatcher()};
    LET(counts, engine::apply_pull_answer(c, *parsed, context));
    return PullAppliedDto{static_cast<std::int64_t>(counts.applied), static_cast<std::int64_t>(counts.skipped)};
  });
}

Answer<std::monostate> record_rejected(const Connection& conn, std::int64_t count) {
  return in_frame(conn, [&](const Connection& c) -> calyra_core::CoreResult<std::monostate> {
    TRY(engine::add_rejected_count(c, count));
    return std::monostate{};
  });
}

Answer<std::monostate> record_storage_usage(const Connection& conn, std::optional<std::int64_t> usage_bytes,
                                            std::optional<std::int64_t> quota_bytes) {
  // Both values are checked before the frame starts, so a negative quota stores nothing even when
  // the usage is valid. If both are negative, only usageBytes is reported.
  auto usage = byte_count(usage_bytes, "usageBytes");
  if (!usage) return calyra::unexpected(std::move(usage.error()));
  auto quota = byte_count(quota_bytes, "quotaBytes");
  if (!quota) return calyra::unexpected(std::move(quota.error()));
  return in_frame(conn, [&](const Connection& c) -> calyra_core::CoreResult<std::monostate> {
    TRY(engine::store_storage_usage(c, *usage, *quota));
    return std::monostate{};
  });
}

Answer<std::optional<std::string>> sync_warning(const Connection& conn) { return engine::standing_warning(conn); }

Answer<std::optional<JsonText>> storage_usage(const Connection& conn) {
  auto usage = engine::stored_storage_usage(conn);
  // Nothing recorded is a successful answer holding none, not an error.
  if (!usage) return std::optional<JsonText>();
  return std::optional<JsonText>(JsonText{calyra_app_shared::api::to_json(*usage)});
}

calyra_core::CoreResult<void> prepare_sync(const Connection& conn) {
  // The epoch step comes first, and its failure returns from here, so skipped operations are not
  // replayed after a failed migration.
  TRY(engine::migrate_sync_epoch(conn));
  return engine::replay_skipped_ops(conn);
}

}  // namespace calyra_wasm::sync
