// Captures the diagnostic log while it lives, restoring the previous sink.
#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "calyra_app_shared/diagnostics.h"

namespace calyra_app_shared::testing {

class CapturedLog {
 public:
  CapturedLog() {
    // The sink holds a pointer to this object, so the object must stay where it is; that is why
    // copying is ruled out.
    previous_ = diagnostics::set_sink([this](const diagnostics::Record& r) {
      std::lock_guard lock(mutex_);
      records_.push_back(r);
    });
  }
  // Captures that overlap must end in reverse order, since each puts back the sink it found.
  ~CapturedLog() { diagnostics::set_sink(previous_); }
  CapturedLog(const CapturedLog&) = delete;
  CapturedLog& operator=(const CapturedLog&) = delete;

  std::vector<diagnostics::Record> records() const {
    std::lock_guard lock(mutex_);
    return records_;
  }
  // The messages only, in order.
  std::vector<std::string> messages() const {
    std::vector<std::string> out;
    // records() returns a copy, so the lock is no longer held during the loop.
    for (const auto& r : records()) out.push_back(r.message);
    return out;
  }
  void clear() {
    std::lock_guard lock(mutex_);
    records_.clear();
  }

 private:
  diagnostics::Sink previous_;
  mutable std::mutex mutex_;
  std::vector<diagnostics::Record> records_;
};

}  // namespace calyra_app_shared::testing
