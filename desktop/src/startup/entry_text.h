// What the panic log's two writers share: the hook's entries (built with
// fmt) and the fatal-signal handler's (built without allocating).
#pragma once

#include <unistd.h>

#include <cstddef>
#include <string_view>

namespace app_lib::startup::detail {

// The text between an entry's seconds and the error's description.
inline constexpr std::string_view kEntryVersion = "] qiro v1.0.10 panic: ";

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
