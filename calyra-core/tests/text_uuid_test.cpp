/*
 * Table-driven checks that trim_ws takes Unicode white space off both ends while keeping inner
 * text and malformed bytes, and a repeated check of the shape and uniqueness of what new_uuid
 * returns.
 */
#include <gtest/gtest.h>

#include <set>

#include "calyra_core/text.h"
#include "calyra_core/uuid.h"

using calyra_core::trim_ws;

TEST(TrimWs, StripsUnicodeWhiteSpaceOnly) {
  struct Case {
    std::string in, out;
  } cases[] = {
      {"  plain  ", "plain"},
      {"\t\n\v\f\r x \r\n", "x"},
      {"\xC2\x85\xC2\xA0" "a b" "\xE1\x9A\x80", "a b"},             // U+0085, U+00A0, U+1680
      {"\xE2\x80\x80\xE2\x80\x8A" "x" "\xE2\x80\xA8\xE2\x80\xA9", "x"},  // U+2000, U+200A, U+2028, U+2029
      {"\xE2\x80\xAF\xE2\x81\x9F\xE3\x80\x80" "y", "y"},            // U+202F, U+205F, U+3000
      {"\xE2\x80\x8B" "z" "\xE2\x80\x8B", "\xE2\x80\x8B" "z" "\xE2\x80\x8B"},  // U+200B is not white space
      {"   ", ""},
      {"", ""},
      {"caf\xC3\xA9 ", "caf\xC3\xA9"},
      {"\xFF ", "\xFF"},  // invalid UTF-8 is kept
      {"\xC0\xA0" "x" "\xE0\x80\xA0", "\xC0\xA0" "x" "\xE0\x80\xA0"},  // overlong spaces are no white space
  };
  for (const auto& c : cases) EXPECT_EQ(trim_ws(c.in), c.out) << c.in;
}

TEST(NewUuid, IsVersionFourLowerCaseAndFresh) {
  std::set<std::string> seen;
  for (int i = 0; i < 200; ++i) {
    const std::string u = calyra_core::new_uuid();
    // Fatal on a wrong length, since u[14] and u[19] below index into the string.
    ASSERT_EQ(u.size(), 36u);
    EXPECT_TRUE(calyra_core::is_canonical_uuid(u)) << u;
    // Index 14 opens the third group (8 + 1 + 4 + 1) and holds the version; index 19 opens the
    // fourth, whose leading bits 10 leave just 8, 9, a or b.
    EXPECT_EQ(u[14], '4');
    EXPECT_NE(std::string("89ab").find(u[19]), std::string::npos);
    seen.insert(u);
  }
  EXPECT_EQ(seen.size(), 200u);
  EXPECT_FALSE(calyra_core::is_canonical_uuid("0F8FAD5B-D9CB-469F-A165-70867728950E"));
  EXPECT_FALSE(calyra_core::is_canonical_uuid("../../etc/passwd-aaaaaaaaaaaaaaaaaaaa"));
}
