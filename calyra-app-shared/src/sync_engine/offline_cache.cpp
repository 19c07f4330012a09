/*
 * Keeps copies of a user's saved pages on disk for offline reading. A background loop runs rounds:
 * each first prunes copies that are no longer needed, then picks a limited batch of pages and
 * downloads them one after another. Failed pages are noted in a memo that lives as long as the
 * loop and holds them back in later rounds. The database slot is locked only while pages are
 * listed and chosen, not during downloads, and its user is compared with the session's before
 * anything is read.
 */
#include "calyra_app_shared/sync_engine/offline_cache.h"

#include <fmt/format.h>

#include <limits>
#include <set>
#include <system_error>
#include <utility>

#include "calyra_app_shared/api/request_road.h"
#include "calyra_app_shared/sync_engine/offline_copy.h"
#include "calyra_app_shared/sync_engine/services.h"
#include "calyra_core/paths.h"
#include "calyra_core/text.h"

namespace calyra_app_shared::sync_engine {
namespace {

namespace fs = std::filesystem;
namespace saved_page = calyra_core::models::saved_page;
using saved_page::SavedPage;

constexpr std::string_view kCopyExtension = ".mhtml";

bool is_utf8(std::string_view text) { return calyra_core::utf8_lossy(text) == text; }

// The uuid as it may appear in a log line: it comes from other devices, so
// control characters are written as escapes.
std::string printable(std::string_view text) {
  std::string out;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7f) {
      out += fmt::format("\\x{:02x}", byte);
    } else {
      out += c;
    }
  }
  return out;
}

// Whether the slot's lock shows the user's database.
bool holds_user(const DbSlot::Guard& guard, std::string_view user_id) {
  return guard.is_open() && guard.user_id() == user_id;
}

bool is_current_copy(const fs::path& file, const std::optional<std::int64_t>& expected_size) {
  std::error_code ec;
  const auto status = fs::status(file, ec);
  if (ec || !fs::exists(status)) return false;
  // Without a known size there is nothing to compare, so whatever exists at the path counts as
  // current. With one, a shorter or longer file is fetched again.
  if (!expected_size) return true;
  if (!fs::is_regular_file(status) || *expected_size < 0) return false;
  const auto length = fs::file_size(file, ec);
  return !ec && length == static_cast<std::uintmax_t>(*expected_size);
}

std::uint64_t add_saturating(std::uint64_t total, std::optional<std::int64_t> size) {
  // Unknown, zero and negative sizes add nothing, so such a page uses up no byte budget.
  if (!size || *size <= 0) return total;
  const auto add = static_cast<std::uint64_t>(*size);
  // Compares with the room left, since the sum itself could wrap: with 5 left and 10 to add, the
  // result is the maximum.
  return add > std::numeric_limits<std::uint64_t>::max() - total ? std::numeric_limits<std::uint64_t>::max()
                                                                   : total + add;
}

bool is_stale_leftover(const fs::directory_entry& entry, fs::file_time_type now) {
  // A young temporary file may belong to a store still being written, so only old ones count as
  // leftovers. If the age cannot be read, the file stays.
  if (!is_offline_copy_temp_name(entry.path().filename().string())) return false;
  std::error_code ec;
  const auto written = entry.last_write_time(ec);
  return !ec && now - written >= kOfflineLeftoverAge;
}

// Whether the prune removes this entry of the pages folder.
bool is_unneeded(const fs::directory_entry& entry, const std::set<std::string, std::less<>>& keep,
                 fs::file_time_type now) {
  std::error_code ec;
  // Looks at the entry itself and not at what a link points to, so a link to a folder is not taken
  // for a folder.
  const auto status = entry.symlink_status(ec);
  if (ec || fs::is_directory(status)) return false;
  const fs::path& path = entry.path();
  if (path.extension() == kCopyExtension) {
    const std::string stem = path.stem().string();
    // A name that is not valid UTF-8 is left alone, even though it cannot be in the keep set.
    return is_utf8(stem) && !keep.contains(stem);
  }
  return is_stale_leftover(entry, now);
}

api::ApiError core_error(const calyra_core::CoreError& e) { return api::ApiError::message(e.display()); }

void log_download_failure(const std::string& uuid, const api::ApiError& error) {
  const bool gone = error.is<api::ContentUnavailable>();
  log_sync(fmt::format("offline cache download failed for {}{}: {}", uuid, gone ? " (giving up)" : "",
                       error.display()));
}

// Records a failure, unless the memo is broken (then it stays as it is).
void remember_failure(const OfflineCache& cache, OfflineMemo& memo, const std::string& uuid, bool gave_up) {
  if (auto guard = memo.lock()) offline_memo_record_failure(guard->map(), uuid, cache.runtime->clock().now(), gave_up);
}

void forget_failures(OfflineMemo& memo, const std::string& uuid) {
  if (auto guard = memo.lock()) guard->map().erase(uuid);
}

// Step 1 of the job: the uuids to fetch for the user, chosen under both locks.
api::ApiResult<std::vector<std::string>> choose_pages(const OfflineCache& cache, OfflineMemo& memo,
                                                      const std::string& user_id) {
  const auto now = cache.runtime->clock().now();
  // Takes the slot's lock before the memo's. Code that needs both must keep this order, or two
  // threads could block each other.
  auto guard = lock_db(*cache.slot);
  if (!holds_user(guard, user_id)) return std::vector<std::string>();
  auto pages = saved_page::list_all(*guard.conn());
  if (!pages) return calyra::unexpected(core_error(pages.error()));
  auto memo_guard = memo.lock();
  if (!memo_guard) return calyra::unexpected(api::ApiError::message(memo_guard.error()));
  return offline_cache_collect(std::move(*pages), memo_guard->map(), now, kOfflinePageLimit, kOfflineByteBudget,
                               cache.data_dir, user_id);
}

// Fetches and stores one page. Fails only when the blocking store crashed.
api::ApiResult<void> download_one(const OfflineCache& cache, OfflineMemo& memo, const std::string& uuid,
                                  const std::string& user_id) {
  // A failed fetch or write is logged and noted in the memo, but reported as success so that the
  // round goes on with the next page. Content reported as unavailable is marked as given up and is
  // not tried again while this memo lives.
  auto bytes = cache.fetch(uuid, user_id);
  if (!bytes) {
    log_download_failure(uuid, bytes.error());
    remember_failure(cache, memo, uuid, bytes.error().is<api::ContentUnavailable>());
    return {};
  }
  // The lambda borrows its arguments by reference; this holds only because join() below waits for
  // it before they go out of scope.
  auto store = cache.runtime->spawn_blocking([&cache, &uuid, &user_id, content = std::move(*bytes)] {
    return store_offline_copy(cache.data_dir, user_id, uuid, content);
  });
  auto stored = store.join();
  // The outer result tells whether the task crashed, the inner one whether the write worked. Only
  // a crash ends the round.
  if (!stored) {
    return calyra::unexpected(api::ApiError::message("offline cache write task crashed: " + stored.error().message));
  }
  if (!*stored) {
    log_sync(fmt::format("offline cache write failed for {}: {}", uuid, stored->error().message()));
    remember_failure(cache, memo, uuid, false);
    return {};
  }
  forget_failures(memo, uuid);
  return {};
}

void run_round(const OfflineCache& cache, const SharedOfflineMemo& memo) {
  const auto session = cache.api.tokens();
  if (!session) return;
  // A failed prune is only logged, and the download still runs.
  if (auto pruned = prune_offline_cache(*cache.slot, cache.data_dir, session->user_id); !pruned) {
    log_sync("offline cache reconcile failed: " + pruned.error().display());
  }
  // Runs as a task of its own, so that a crash in it comes back through the join as an error and
  // the sweep loop lives on. The task holds its own copies of the cache and the memo pointer.
  auto job = cache.runtime->spawn([cache, memo] { return offline_cache_download(cache, memo); });
  if (auto done = join_error_message(kOfflineSweepTaskName, job); !done) {
    log_sync("offline cache sweep failed: " + done.error().display());
  }
}

}  // namespace

PageFetcher server_page_fetcher(api::ApiClient api) {
  return [api = std::move(api)](const std::string& uuid, const std::string& user_id) {
    return api::get_bytes(api, uuid, user_id);
  };
}

calyra_core::CoreResult<void> prune_offline_cache(DbSlot& slot, const fs::path& data_dir, std::string_view user_id) {
  std::set<std::string, std::less<>> keep;
  {
    auto guard = lock_db(slot);
    // Stops before anything is deleted: with another user's database, or none, the keep set would
    // be wrong and this user's copies would be lost. The failed read below returns early for the
    // same reason.
    if (!holds_user(guard, user_id)) return {};
    auto pages = saved_page::list_all(*guard.conn());
    if (!pages) return calyra_core::fail(std::move(pages).error());
    for (auto& page : *pages) {
      // Completed pages are kept too; they are only left out when new downloads are chosen.
      if (page.content_status == kContentAvailable) keep.insert(std::move(page.uuid));
    }
  }
  auto dir = calyra_core::paths::user_pages_dir(data_dir, user_id);
  if (!dir) return {};  // a user id that names no folder has no copies
  std::error_code ec;
  fs::directory_iterator it(*dir, ec);
  if (ec) return {};
  const auto now = fs::file_time_type::clock::now();
  // An error while stepping turns the iterator into the end iterator, which finishes the walk.
  // Entries that cannot be removed are left for a later round.
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (is_unneeded(*it, keep, now)) {
      std::error_code ignored;
      fs::remove(it->path(), ignored);
    }
  }
  return {};
}

// Goes through the pages in the order given, so the caller's order decides which come first.
// Skipped pages use up neither the page limit nor the byte budget.
std::vector<std::string> offline_cache_collect(std::vector<SavedPage> pages, const OfflineMemoMap& memo,
                                               runtime::TimePoint now, std::size_t page_limit,
                                               std::uint64_t byte_budget, const fs::path& data_dir,
                                               std::string_view user_id) {
  std::vector<std::string> chosen;
  std::uint64_t total = 0;
  for (auto& page : pages) {
    if (page.content_status != kContentAvailable || page.completed) continue;
    if (chosen.size() >= page_limit) break;
    auto file = calyra_core::paths::saved_page_file(data_dir, user_id, page.uuid);
    if (!file) {
      log_sync(fmt::format("offline cache skipped saved page {}: {}", printable(page.uuid), file.error().display()));
      continue;
    }
    if (is_current_copy(*file, page.content_size_bytes)) continue;
    if (!offline_memo_allows(memo, page.uuid, now)) continue;
    const std::uint64_t new_total = add_saturating(total, page.content_size_bytes);
    // The first page is taken whatever its size, or one larger than the budget would never be
    // fetched. With a budget of 100, sizes 60, 50, 10 give only the first: 110 is too much, and
    // the 10 is not looked at.
    if (!chosen.empty() && new_total > byte_budget) break;
    chosen.push_back(std::move(page.uuid));
    total = new_total;
  }
  return chosen;
}

api::ApiResult<void> offline_cache_download(const OfflineCache& cache, const SharedOfflineMemo& memo) {
  const auto session = cache.api.tokens();
  if (!session) return {};
  // Read once and passed to every step, so a change of user during the round cannot put one user's
  // page into another's folder.
  const std::string user_id = session->user_id;
  auto chosen = choose_pages(cache, *memo, user_id);
  if (!chosen) return calyra::unexpected(std::move(chosen).error());
  if (chosen->empty()) return {};

  auto dir = calyra_core::paths::user_pages_dir(cache.data_dir, user_id);
  if (!dir) return calyra::unexpected(core_error(dir.error()));
  std::error_code ec;
  // Done once before the loop, and only when there is something to store. A folder that already
  // exists is no error.
  fs::create_directories(*dir, ec);
  if (ec) return calyra::unexpected(api::ApiError::message(ec.message()));

  for (const auto& uuid : *chosen) {
    if (auto done = download_one(cache, *memo, uuid, user_id); !done) return done;
  }
  return {};
}

void offline_cache_sweep(OfflineCache cache, runtime::watch::Receiver<bool> stop, std::function<void()> after_round) {
  // Made outside the loop so that waits and given-up pages carry over from round to round; a new
  // sweep starts with an empty memo.
  const auto memo = std::make_shared<OfflineMemo>();
  runtime::Clock& clock = cache.runtime->clock();
  runtime::Duration delay = kOfflineFirstRoundDelay;
  for (;;) {
    // A stop is looked at only here: a round under way runs to its end.
    if (stop.wait_changed_until(clock, clock.now() + delay) != runtime::watch::Wait::TimedOut) return;
    // Only the first wait differs. Later ones are counted from the end of the previous round, so
    // rounds never overlap.
    delay = kOfflineRoundDelay;
    run_round(cache, memo);
    if (after_round) after_round();
  }
}

void offline_cache_sweep(runtime::Runtime& runtime, api::ApiClient api, fs::path data_dir, SharedDbSlot slot,
                         runtime::watch::Receiver<bool> stop) {
  // The fetcher takes its own copy of the client, so it has to be built before the client is moved
  // into the cache below.
  PageFetcher fetch = server_page_fetcher(api);
  offline_cache_sweep(OfflineCache{&runtime, std::move(api), std::move(fetch), std::move(data_dir), std::move(slot)},
                      std::move(stop));
}

}  // namespace calyra_app_shared::sync_engine
