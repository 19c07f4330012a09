// Feeds arbitrary bytes to the offline page reader: it must answer a page or
// an error, never crash, leak or hang, and a page it answers is UTF-8 text,
// whatever charsets the archive claims. A small limit keeps inlining cheap.
#include <glib.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "calyra_mhtml/convert.h"

namespace {

// UTF-8 with NUL allowed: glib's check takes a NUL for the end of the text.
bool is_utf8(std::string_view text) {
  for (std::size_t from = 0; from <= text.size();) {
    const std::size_t nul = std::min(text.find('\0', from), text.size());
    if (!g_utf8_validate_len(text.data() + from, nul - from, nullptr)) return false;
    from = nul + 1;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view archive(reinterpret_cast<const char*>(data), size);
  auto page = calyra_mhtml::render_mhtml(archive, 1 << 20);
  if (page && !is_utf8(*page)) __builtin_trap();
  return 0;
}
