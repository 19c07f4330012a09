// What the panic log's two writers share: the hook's entries (built with
// fmt) and the fatal-signal handler's (built without allocating).
#pragma once

#include <unistd.h>

#include <array>
#include <cstddef>
#include <string_view>

#include "app_lib/shell/app_config.h"

namespace app_lib::startup::detail {

namespace text {

inline constexpr std::string_view kBefore = "] qiro v";
inline constexpr std::string_view kAfter = " panic: ";

// The three parts joined at compile time, NUL-terminated for the signal
// handler, which may not build it at run time.
inline constexpr auto kJoined = [] {
  std::array<char, kBefore.size() + shell::kVersion.size() + kAfter.size() + 1> joined{};
  std::size_t at = 0;
  for (std::string_view part : {kBefore, shell::kVersion, kAfter})
    for (char c : part) joined[at++] = c;
  return joined;
}();

}  // namespace text

// The text between an entry's seconds and the error's description:
// "] qiro v1.0.10 panic: " for this version.
inline constexpr std::string_view kEntryVersion{text::kJoined.data(), text::kJoined.size() - 1};

// Writes all of `bytes`, finishing short writes; a failed write drops the
// rest. Async-signal-safe.
inline void write_all(int fd, const char* bytes, std::size_t size) {
  while (size) {
    ssize_t written = ::write(fd, bytes, size);
    if (written <= 0) return;
    bytes += written;
    size -= static_cast<std::size_t>(written);
  }
}

}  // namespace app_lib::startup::detail
