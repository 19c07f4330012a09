#include "calyra_app_shared/sync_engine/pull.h"

#include <fmt/format.h>

#include <future>
#include <optional>
#include <string>

#include "calyra_app_shared/api/request_road.h"
#include "calyra_app_shared/sync_engine/push.h"
#include "calyra_app_shared/sync_engine/services.h"
#include "calyra_app_shared/sync_engine/status.h"
#include "calyra_core/sync/sync_state.h"
#include "calyra_core/try.h"

namespace calyra_app_shared::sync_engine {
namespace {

namespace sync = calyra_core::sync;
using calyra_core::CoreError;
using calyra_core::CoreResult;
using calyra_core::sql::Connection;
using calyra_sync::SyncOperation;

api::ApiError db_error(const CoreError& e) { return api::ApiError::message(e.display()); }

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
    return {applied_, applied_from_others_, std::nullopt};
  }

 private:
  PullOutcome fail(api::ApiError error) const { return {applied_, applied_from_others_, std::move(error)}; }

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

    const std::int64_t next = cursor_after_page(response->operations, response->latest_seq, cursor);
    const bool more = !response->operations.empty() && next > cursor;
    // Nothing is asked for a slot that changed meanwhile: this page will
    // not be applied.
    if (more && may_prefetch && slot_.generation() == generation_) {
      ahead_.emplace(Ahead{next, std::async(std::launch::async, [this, next] { return request_from(next); })});
    }

    PageCounts counts;
    {
      auto guard = lock_db(slot_);
      if (!guard.is_open_at(generation_)) return false;
      const PageContext context{device_id_, cursor == 0, dispatch_};
      auto page = apply_pull_answer(*guard.conn(), *response, context);
      if (!page) return calyra::unexpected(db_error(page.error()));
      counts = *page;
    }
    applied_ += counts.applied;
    applied_from_others_ += counts.applied_from_others;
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
  std::uint64_t applied_from_others_ = 0;
  // Last, so that it is waited for (its future's end) before the members
  // its request reads go.
  std::optional<Ahead> ahead_;
};

}  // namespace

PullOutcome sync_pull(const api::ApiClient& api, DbSlot& slot, RemoteDispatcher dispatch) {
  return Pull(api, slot, dispatch).run();
}

}  // namespace calyra_app_shared::sync_engine
