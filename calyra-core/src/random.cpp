#include "calyra_core/random.h"

#include <sys/random.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace calyra_core {

void secure_random_bytes(std::uint8_t* out, std::size_t n) {
  std::size_t done = 0;
  while (done < n) {
    const ssize_t got = getrandom(out + done, n - done, 0);
    if (got < 0) {
      if (errno == EINTR) continue;
      std::fprintf(stderr, "[random] secure random source failed: %s\n", std::strerror(errno));
      std::abort();
    }
    done += static_cast<std::size_t>(got);
  }
}

}  // namespace calyra_core
