// Error propagation in one line: each step of an operation either yields its
// value or ends the calling function with its error.
//
//   TRY(task::set_task_title(conn, id, title));
//   LET(task, task::get_task(conn, id));
//
// Both work with any calyra::expected; the calling function's error type must
// be constructible from the step's error type.
#pragma once

#include "calyra_core/expected.h"
#include <utility>

// Ends the calling function with the error of `expr`.
#define TRY(expr)                                                                \
  do {                                                                           \
    auto try_result_ = (expr);                                                   \
    if (!try_result_) return calyra::unexpected(std::move(try_result_.error())); \
  } while (false)

// Binds `name` to the value of `expr`, or ends the calling function with its
// error.
#define LET(name, expr)                                                              \
  auto name##_result_ = (expr);                                                      \
  if (!name##_result_) return calyra::unexpected(std::move(name##_result_.error())); \
  auto& name = *name##_result_
