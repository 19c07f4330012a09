// Test helpers for CoreResult values.
//
//   auto id = must(project::add_project(conn, "Plan"));   // fails the test on error
//   EXPECT_EQ(error_of(project_link::add_link(conn, a, a, 0)),
//             "invalid argument: an item cannot depend on itself");
#pragma once

#include <gtest/gtest.h>

#include <source_location>
#include <cstdint>
#include <string>
#include <vector>

#include "calyra_core/error.h"

namespace calyra_core::testing {

// The value of `r`; on an error, records a test failure at the caller's line
// and returns a default value so the test can go on.
template <class T>
T must(CoreResult<T> r, std::source_location at = std::source_location::current()) {
  if (r) return std::move(*r);
  ADD_FAILURE_AT(at.file_name(), static_cast<int>(at.line())) << r.error().display();
  return T{};
}

inline void must(CoreResult<void> r, std::source_location at = std::source_location::current()) {
  if (!r) ADD_FAILURE_AT(at.file_name(), static_cast<int>(at.line())) << r.error().display();
}

// The display text of the error of `r`, or "ok" when it succeeded.
template <class T>
std::string error_of(const CoreResult<T>& r) {
  return r ? std::string("ok") : r.error().display();
}

// The ids of `rows`, in their order: the shape most list tests compare.
template <class Row>
std::vector<std::int64_t> ids_of(const std::vector<Row>& rows) {
  std::vector<std::int64_t> ids;
  for (const auto& r : rows) ids.push_back(r.id);
  return ids;
}

}  // namespace calyra_core::testing
