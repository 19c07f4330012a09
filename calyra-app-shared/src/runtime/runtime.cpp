#include "calyra_app_shared/runtime/runtime.h"

#include <algorithm>

namespace calyra_app_shared::runtime {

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

}  // namespace detail

Runtime::Runtime(std::size_t workers, std::shared_ptr<Clock> clock)
    : clock_(clock ? std::move(clock) : std::make_shared<SteadyClock>()),
      workers_(std::max(workers, kMinWorkers)),
      blocking_(kBlockingThreads) {}

Runtime::~Runtime() {
  // Tasks not yet started are dropped (and report kCancelled); running ones
  // finish first.
  workers_.stop();
  blocking_.stop();
  workers_.join();
  blocking_.join();
}

}  // namespace calyra_app_shared::runtime
