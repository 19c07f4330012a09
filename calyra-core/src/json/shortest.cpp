#include "json/shortest.h"

#include <charconv>
#include <fmt/format.h>
#include <string_view>

namespace calyra_core::json::detail {

// fmt's default form of a double is its shortest round-trip text, in fixed or
// exponent notation ("123.456", "1e+16", "1.5e-07"); the browser build's
// standard library has no floating-point to_chars to ask for it directly.
ShortestDigits shortest_digits(double v) {
  const std::string text = fmt::format("{}", v);
  std::string_view rest(text);
  ShortestDigits out;
  if (rest.front() == '-') {
    out.negative = true;
    rest.remove_prefix(1);
  }
  int exp10 = 0;
  if (const std::size_t e = rest.find('e'); e != std::string_view::npos) {
    std::string_view exp_text = rest.substr(e + 1);
    if (exp_text.front() == '+') exp_text.remove_prefix(1);
    std::from_chars(exp_text.data(), exp_text.data() + exp_text.size(), exp10);
    rest = rest.substr(0, e);
  }
  const std::size_t dot = rest.find('.');
  out.point = static_cast<int>(dot == std::string_view::npos ? rest.size() : dot) + exp10;
  for (char c : rest) {
    if (c != '.') out.digits += c;
  }
  // Fixed notation brings zeros that are place holders, not digits: 0.001
  // is 0.1 * 10^-2, 1000 is 0.1 * 10^4.
  const std::size_t first = out.digits.find_first_not_of('0');
  if (first == std::string::npos) return {out.negative, "0", 1};
  out.digits.erase(0, first);
  out.point -= static_cast<int>(first);
  out.digits.erase(out.digits.find_last_not_of('0') + 1);
  return out;
}

}  // namespace calyra_core::json::detail
