// Test helpers for CoreResult values.
#pragma once

#include <gtest/gtest.h>

#include <source_location>
#include <string>

#include "calyra_core/error.h"

namespace calyra_core::testing {

// The value of a result that should have succeeded; records a failure at the
// caller's line (and gives a default value) when it did not.
template <class T>
T must(CoreResult<T> r, std::source_location where = std::source_location::current()) {
  if (!r) {
    ADD_FAILURE_AT(where.file_name(), static_cast<int>(where.line())) << r.error().display();
    if constexpr (!std::is_void_v<T>) return T{};
    else return;
  }
  if constexpr (!std::is_void_v<T>) return std::move(*r);
}

// The display text of a failed result, or "ok" for a success.
template <class T>
std::string error_text(const CoreResult<T>& r) {
  return r ? std::string("ok") : r.error().display();
}

}  // namespace calyra_core::testing
