#include "calyra_core/random.h"

#include <sys/random.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace calyra_core {

namespace {

// One read from the system's secure source: the count of bytes read, or -1
// with errno set. The browser build's C library has no getrandom; its
// getentropy (the page's crypto.getRandomValues) fills at most 256 bytes a
// call.
ssize_t read_secure(std::uint8_t* out, std::size_t n) {
#if defined(__EMSCRIPTEN__)
  const std::size_t chunk = std::min<std::size_t>(n, 256);
  if (getentropy(out, chunk) != 0) return -1;
  return static_cast<ssize_t>(chunk);
#else
  return getrandom(out, n, 0);
#endif
}

}  // namespace

void secure_random_bytes(std::uint8_t* out, std::size_t n) {
  std::size_t done = 0;
  while (done < n) {
    const ssize_t got = read_secure(out + done, n - done);
    if (got < 0) {
      if (errno == EINTR) continue;
      std::fprintf(stderr, "[random] secure random source failed: %s\n", std::strerror(errno));
      std::abort();
    }
    done += static_cast<std::size_t>(got);
  }
}

}  // namespace calyra_core
