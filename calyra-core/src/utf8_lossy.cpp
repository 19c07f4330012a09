#include "calyra_core/text.h"
#include "json/utf8.h"

namespace calyra_core {

namespace {

// Length of the ill-formed run at bytes[i]: the lead byte and the
// continuation bytes that still fit a sequence it could start.
std::size_t invalid_run(std::string_view bytes, std::size_t i) {
  unsigned char c = static_cast<unsigned char>(bytes[i]);
  std::size_t need = 0;
  unsigned char lo = 0x80, hi = 0xbf;
  if (c >= 0xc2 && c <= 0xdf) {
    need = 1;
  } else if (c >= 0xe0 && c <= 0xef) {
    need = 2;
    if (c == 0xe0) lo = 0xa0;
    if (c == 0xed) hi = 0x9f;
  } else if (c >= 0xf0 && c <= 0xf4) {
    need = 3;
    if (c == 0xf0) lo = 0x90;
    if (c == 0xf4) hi = 0x8f;
  }
  std::size_t k = 1;
  while (k <= need && i + k < bytes.size()) {
    unsigned char b = static_cast<unsigned char>(bytes[i + k]);
    if (b < lo || b > hi) break;
    lo = 0x80;
    hi = 0xbf;
    ++k;
  }
  return k;
}

}  // namespace

std::string utf8_lossy(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (std::size_t i = 0; i < bytes.size();) {
    char32_t c = 0;
    std::size_t len = json::detail::decode_utf8(bytes, i, c);
    if (len == 0) {
      out += "\xEF\xBF\xBD";
      i += invalid_run(bytes, i);
    } else {
      out.append(bytes.substr(i, len));
      i += len;
    }
  }
  return out;
}

}  // namespace calyra_core
