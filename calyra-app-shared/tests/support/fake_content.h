// A stand-in for the server's saved-page content: answers each uuid with
// "content of <uuid>" unless told otherwise, and records who asked for what,
// and when on the runtime's clock. Safe to use from the sweep's threads.
#pragma once

#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "calyra_app_shared/runtime/clock.h"
#include "calyra_app_shared/sync_engine/offline_cache.h"

namespace calyra_app_shared::testing {

class FakeContent {
 public:
  struct Asked {
    std::string uuid;
    std::string user_id;
    runtime::TimePoint at;
  };
  using Answer = std::function<api::ApiResult<std::string>()>;

  explicit FakeContent(const runtime::Clock& clock) : clock_(clock) {}

  static std::string content_of(const std::string& uuid) { return "content of " + uuid; }

  // The answer for the uuid from now on (called on the fetching thread, so it
  // may block or throw).
  void answer(const std::string& uuid, Answer answer) {
    std::lock_guard lock(mutex_);
    answers_[uuid] = std::move(answer);
  }
  void fail(const std::string& uuid, api::ApiError error) {
    answer(uuid, [error] { return api::ApiResult<std::string>(std::unexpected(error)); });
  }
  void serve(const std::string& uuid) {
    std::lock_guard lock(mutex_);
    answers_.erase(uuid);
  }

  sync_engine::PageFetcher fetcher() {
    return [this](const std::string& uuid, const std::string& user_id) {
      Answer answer;
      {
        std::lock_guard lock(mutex_);
        asked_.push_back({uuid, user_id, clock_.now()});
        if (auto found = answers_.find(uuid); found != answers_.end()) answer = found->second;
      }
      changed_.notify_all();
      if (answer) return answer();
      return api::ApiResult<std::string>(content_of(uuid));
    };
  }

  std::vector<Asked> asked() const {
    std::lock_guard lock(mutex_);
    return asked_;
  }
  // The uuids asked for, in order.
  std::vector<std::string> asked_uuids() const {
    std::vector<std::string> out;
    for (const auto& a : asked()) out.push_back(a.uuid);
    return out;
  }
  // Blocks until `count` requests have been made.
  void wait_for_asks(std::size_t count) const {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return asked_.size() >= count; });
  }
  void clear() {
    std::lock_guard lock(mutex_);
    asked_.clear();
  }

 private:
  const runtime::Clock& clock_;
  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  std::map<std::string, Answer> answers_;
  std::vector<Asked> asked_;
};

}  // namespace calyra_app_shared::testing
