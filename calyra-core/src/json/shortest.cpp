#include "json/shortest.h"

#include <charconv>
#include <string_view>

namespace calyra_core::json::detail {

ShortestDigits shortest_digits(double v) {
  char buf[64];
  auto res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific);
  std::string_view sci(buf, static_cast<std::size_t>(res.ptr - buf));
  ShortestDigits out;
  if (sci.front() == '-') {
    out.negative = true;
    sci.remove_prefix(1);
  }
  std::size_t e = sci.find('e');
  for (char c : sci.substr(0, e)) {
    if (c != '.') out.digits += c;
  }
  int exp10 = 0;
  std::string_view exp_text = sci.substr(e + 1);
  if (exp_text.front() == '+') exp_text.remove_prefix(1);
  std::from_chars(exp_text.data(), exp_text.data() + exp_text.size(), exp10);
  out.point = exp10 + 1;
  return out;
}

}  // namespace calyra_core::json::detail
