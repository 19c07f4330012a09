// The offline cache of saved pages: a copy of each saved page's content on
// disk (offline_copy.h), so that the page reads without a connection, and
// the removal of copies no page needs any more.
//
// offline_cache_sweep is the background task that keeps it, beside the sync
// loop, while a user is signed in. Its first round runs 5 s after it starts,
// every later one 60 s after the end of the one before, until the stop
// channel changes or closes; a stop that comes during a round ends the task
// once the round is over. A round:
//   1. Nothing while signed out (ApiClient::tokens is empty).
//   2. prune_offline_cache for the session's user; an error is logged as
//      "offline cache reconcile failed: <text>".
//   3. offline_cache_download, spawned on the runtime and awaited under the
//      name "offline-cache sweep"; an error (or its crash) is logged as
//      "offline cache sweep failed: <text>".
// Both steps act only while the database slot holds the session's user: in
// the middle of a sign-in the client already holds the new user's session
// while the slot still holds the old user's database, and the round then
// does nothing rather than judge one user's copies by another's pages.
//
// Every failure goes to log_sync and the sweep carries on; nothing reaches
// the user or the sync status.
//
// The database slot's lock is held only to list the pages (and, for the
// download job, to choose among them, reading file sizes); requests, file
// writes and the folder scan run without it. The memo's lock is taken
// inside it, or alone.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "calyra_app_shared/api/api_error.h"
#include "calyra_app_shared/api/client.h"
#include "calyra_app_shared/runtime/runtime.h"
#include "calyra_app_shared/runtime/watch.h"
#include "calyra_app_shared/sync_engine/db_slot.h"
#include "calyra_app_shared/sync_engine/offline_memo.h"
#include "calyra_core/error.h"
#include "calyra_core/models/saved_page.h"

namespace calyra_app_shared::sync_engine {

inline constexpr std::chrono::seconds kOfflineFirstRoundDelay{5};
inline constexpr std::chrono::seconds kOfflineRoundDelay{60};
inline constexpr std::size_t kOfflinePageLimit = 4;             // pages fetched per round
inline constexpr std::uint64_t kOfflineByteBudget = 33'554'432;  // known sizes per round (32 MiB)
inline constexpr std::string_view kOfflineSweepTaskName = "offline-cache sweep";
// The only content status whose pages are cached.
inline constexpr std::string_view kContentAvailable = "available";

// Fetches a saved page's content for the user: the body bytes, or the
// error (ContentUnavailable when the server no longer holds it).
using PageFetcher = std::function<api::ApiResult<std::string>(const std::string& saved_page_uuid,
                                                              const std::string& user_id)>;

// The program's fetcher: api::get_bytes under the named user, so that a
// download is never sent under a session that replaced that user's.
PageFetcher server_page_fetcher(api::ApiClient api);

// What the sweep and its download jobs work with.
struct OfflineCache {
  runtime::Runtime* runtime = nullptr;  // the worker and blocking pools, and the clock; outlives the sweep
  api::ApiClient api;                   // a copy sharing the application client's session
  PageFetcher fetch;                    // server_page_fetcher(api) in the program
  std::filesystem::path data_dir;       // of the process's store name
  SharedDbSlot slot;
};

// Removes the copies no live page needs: every "<stem>.mhtml" (the
// extension in lower case exactly, the stem UTF-8) in the user's pages
// folder whose stem is not the uuid of a live saved page with content status
// "available" (completed and archived pages keep theirs), and temporary
// files of store_offline_copy older than kOfflineLeftoverAge. Any other
// entry, folders included, stays. Takes the slot's lock itself, only to list
// the pages: the caller must not hold it. Does nothing (success) when no
// database is open or the slot holds another user's; a missing or
// unreadable folder, an unreadable entry and a failed removal are no
// errors. Fails only with the listing's error.
calyra_core::CoreResult<void> prune_offline_cache(DbSlot& slot, const std::filesystem::path& data_dir,
                                                  std::string_view user_id);

// The uuids to fetch this round, in list order, from the live pages newest
// first (saved_page::list_all). A page is wanted when its content status is
// "available", it is not completed, it has no current copy (one that exists
// and whose length is its content_size_bytes, or any existing one when no
// size is known) and the memo allows it at `now`; pages not wanted count
// against neither limit. At most `page_limit` pages are taken, and the known
// sizes of those taken (negative ones as 0) add up to at most `byte_budget`,
// except that the first is taken whatever its size; the first wanted page
// that would pass the budget ends the choice. A page whose uuid cannot name
// a file is skipped with a log line.
std::vector<std::string> offline_cache_collect(std::vector<calyra_core::models::saved_page::SavedPage> pages,
                                               const OfflineMemoMap& memo, runtime::TimePoint now,
                                               std::size_t page_limit, std::uint64_t byte_budget,
                                               const std::filesystem::path& data_dir, std::string_view user_id);

// One round's download job. Under the slot's lock, then the memo's: lists
// the pages and chooses with offline_cache_collect (kOfflinePageLimit,
// kOfflineByteBudget, the clock read once). Then, without either lock, it
// creates the pages folder and fetches the chosen pages one at a time,
// each stored with store_offline_copy on the blocking pool. A failed fetch
// is logged as "offline cache download failed for <uuid>: <text>" (with
// " (giving up)" before the ": " for ContentUnavailable) and a failed store
// as "offline cache write failed for <uuid>: <system's message>"; both are
// recorded in the memo (given up for ContentUnavailable) and the job goes on
// with the next page. A stored page's memo entry is removed. Succeeds at
// once, doing nothing, while signed out or while the slot holds no database
// or another user's. Fails, ending the job, with the listing's error,
// "memo poisoned", the system's message when the folder cannot be made, or
// "offline cache write task crashed: <text>" when the blocking store itself
// crashed; copies stored before keep their files.
api::ApiResult<void> offline_cache_download(const OfflineCache& cache, const SharedOfflineMemo& memo);

// The sweep (file comment). Returns once the stop channel changes or
// closes. `after_round`, when given, runs after each round (tests count
// the rounds with it).
void offline_cache_sweep(OfflineCache cache, runtime::watch::Receiver<bool> stop,
                         std::function<void()> after_round = {});

// The sweep of the program: the content comes from the server through the
// client.
//   runtime.spawn([=, &runtime]() mutable {
//     offline_cache_sweep(runtime, api, data_dir, slot, std::move(stop_rx));
//     return true;
//   });
void offline_cache_sweep(runtime::Runtime& runtime, api::ApiClient api, std::filesystem::path data_dir,
                         SharedDbSlot slot, runtime::watch::Receiver<bool> stop);

}  // namespace calyra_app_shared::sync_engine
