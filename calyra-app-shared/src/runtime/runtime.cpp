#include "calyra_app_shared/runtime/runtime.h"

#include <algorithm>
#include <atomic>

namespace calyra_app_shared::runtime {

namespace {

std::atomic<CrashObserver> crash_observer{nullptr};

}  // namespace

namespace detail {

std::string panic_message(std::exception_ptr error) {
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    return e.what();
  } catch (const std::string& text) {
    return text;
  } catch (const char* text) {
    return text != nullptr ? std::string(text) : std::string(kNonStringPayload);
  } catch (...) {
    return std::string(kNonStringPayload);
  }
}

void observe_crash(std::string_view message, const std::source_location& where) {
  if (auto observer = crash_observer.load()) observer(message, where);
}

}  // namespace detail

CrashObserver set_crash_observer(CrashObserver observer) { return crash_observer.exchange(observer); }

Runtime::Runtime(std::size_t workers, std::shared_ptr<Clock> clock)
    : clock_(clock ? std::move(clock) : std::make_shared<SteadyClock>()),
      workers_(std::max(workers, kMinWorkers)),
      blocking_(kBlockingThreads) {}

Runtime::~Runtime() {
  // Tasks not yet started are dropped (and report kCancelled); running ones
  // finish first. The workers go first: a running task may still hand a
  // step to the blocking pool and wait for it, and a stopped pool would
  // never run that step.
  workers_.stop();
  workers_.join();
  blocking_.stop();
  blocking_.join();
}

}  // namespace calyra_app_shared::runtime
