/*
 * Passes diagnostic records to one process-wide sink, which set_sink swaps under a mutex. write
 * drops records above the maximum level before it builds them.
 */
#include "calyra_app_shared/diagnostics.h"

#include <atomic>
#include <memory>
#include <mutex>

namespace calyra_app_shared::diagnostics {
namespace {

struct Installed {
  std::mutex mutex;
  std::shared_ptr<const Sink> sink;
  // Atomic so that enabled() can answer without taking the mutex.
  std::atomic<int> max_level{-1};  // -1: no sink
};

Installed& installed() {
  static Installed the;
  return the;
}

}  // namespace

Sink set_sink(Sink sink, Level max_level) {
  auto& state = installed();
  std::lock_guard lock(state.mutex);
  Sink previous = state.sink ? *state.sink : Sink();
  state.sink = sink ? std::make_shared<const Sink>(std::move(sink)) : nullptr;
  state.max_level = state.sink ? static_cast<int>(max_level) : -1;
  return previous;
}

bool enabled(Level level) { return static_cast<int>(level) <= installed().max_level.load(); }

void write(Level level, std::string_view target, std::string_view message) {
  if (!enabled(level)) return;
  // Copied under the lock but called outside it, so a sink may itself call write or set_sink
  // without deadlock, and stays alive if replaced meanwhile.
  std::shared_ptr<const Sink> sink;
  {
    auto& state = installed();
    std::lock_guard lock(state.mutex);
    sink = state.sink;
  }
  if (sink) (*sink)(Record{level, std::string(target), std::string(message)});
}

}  // namespace calyra_app_shared::diagnostics
