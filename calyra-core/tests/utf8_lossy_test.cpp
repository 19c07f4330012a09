/*
 * Checks utf8_lossy against a table of well-formed and ill-formed input, where each replacement is
 * U+FFFD, the bytes EF BF BD.
 */
#include <gtest/gtest.h>

#include "calyra_core/text.h"

namespace {

TEST(Utf8Lossy, ReplacesEachIllFormedRunOnce) {
  // Literals such as "a\xff" "b" are split because the hex escape would otherwise take the b as a
  // further digit.
  const std::pair<std::string, std::string> cases[] = {
      {"plain é 😀", "plain é 😀"},
      {"a\xff" "b", "a\xEF\xBF\xBD" "b"},
      {"\xe2\x82" "x", "\xEF\xBF\xBD" "x"},          // truncated sequence: one replacement
      {"\xed\xa0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // surrogate: each byte
      {"\xc0\xaf", "\xEF\xBF\xBD\xEF\xBF\xBD"},       // overlong
      {"\xf0\x9f\x98", "\xEF\xBF\xBD"},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(calyra_core::utf8_lossy(in), out);
}

}  // namespace
