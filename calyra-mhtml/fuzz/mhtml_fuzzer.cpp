// Feeds arbitrary bytes to the offline page reader: it must answer a page or
// an error, never crash, leak or hang. A small limit keeps inlining cheap.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "calyra_mhtml/convert.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view archive(reinterpret_cast<const char*>(data), size);
  (void)calyra_mhtml::render_mhtml(archive, 1 << 20);
  return 0;
}
