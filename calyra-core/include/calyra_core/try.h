// Error propagation for std::expected: each step of an operation either
// yields its value or ends the operation with its error (converted to the
// caller's error type where that type takes it).
#pragma once

#include <expected>
#include <utility>

// Ends the calling function with the error of `expr` (any std::expected).
#define TRY(expr)                                                             \
  do {                                                                        \
    auto try_result_ = (expr);                                                \
    if (!try_result_) return std::unexpected(std::move(try_result_.error())); \
  } while (false)

// Binds `name` to the value of `expr`, or ends the calling function with its
// error.
#define LET(name, expr)                                                           \
  auto name##_result_ = (expr);                                                   \
  if (!name##_result_) return std::unexpected(std::move(name##_result_.error())); \
  auto& name = *name##_result_
