/*
 * Holds one process-wide hook for fatal errors, which at first prints the message and its source
 * position to standard error. The pointer is atomic, so threads can replace and call it without a
 * lock. Setting null restores the default, so report_fatal can call what it loads unchecked.
 */
#include "app_lib/surface/fatal_hook.h"

#include <fmt/format.h>

#include <atomic>
#include <cstdio>

namespace app_lib::surface {

namespace {

void to_standard_error(std::string_view message, const std::source_location& where) {
  std::fputs(fmt::format("panicked at {}:{}:{}:\n{}\n", where.file_name(), where.line(), where.column(), message).c_str(),
             stderr);
}

std::atomic<FatalHook> installed{&to_standard_error};

}  // namespace

FatalHook set_fatal_hook(FatalHook hook) { return installed.exchange(hook ? hook : &to_standard_error); }

void report_fatal(std::string_view message, std::source_location where) { installed.load()(message, where); }

}  // namespace app_lib::surface
