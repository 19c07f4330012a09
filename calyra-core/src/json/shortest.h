// The shortest decimal digits that read back as a double, shared by the
// writer's number form and the messages' plain decimal form.
#pragma once

#include <string>

namespace calyra_core::json::detail {

// A finite, non-zero v is (negative ? -1 : 1) * 0.<digits> * 10^point.
struct ShortestDigits {
  bool negative = false;
  std::string digits;
  int point = 0;
};

ShortestDigits shortest_digits(double v);

}  // namespace calyra_core::json::detail
