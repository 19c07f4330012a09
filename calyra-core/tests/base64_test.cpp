/*
 * Pins a base64 codec to fixed tables of inputs and results. Plain bytes go through encode and
 * back through decode, while decode_url_unpadded is fed text directly, since it uses the '-' and
 * '_' alphabet without padding. Refusals are compared by their full message, so the wording, the
 * symbol's byte value and its offset are all part of what callers may rely on. The tests share no
 * state beyond the bytes_of helper.
 */
#include "calyra_core/base64.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace calyra_core::base64 {
namespace {

std::vector<std::uint8_t> bytes_of(std::string_view s) { return {s.begin(), s.end()}; }

TEST(Base64, EncodesTheRfcExamplesAndDecodesThemBack) {
  const std::pair<const char*, const char*> cases[] = {
      {"", ""},         {"f", "Zg=="},         {"fo", "Zm8="},         {"foo", "Zm9v"},
      {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"},
  };
  for (const auto& [plain, text] : cases) {
    EXPECT_EQ(encode(bytes_of(plain)), text);
    const auto back = decode(text);
    ASSERT_TRUE(back.has_value()) << text;
    EXPECT_EQ(*back, bytes_of(plain)) << text;
  }
}

TEST(Base64, UsesTheStandardAlphabetForEverySymbol) {
  std::vector<std::uint8_t> all;
  for (int i = 0; i < 256; ++i) all.push_back(static_cast<std::uint8_t>(i));
  const std::string text = encode(all);
  EXPECT_NE(text.find('+'), std::string::npos);
  EXPECT_NE(text.find('/'), std::string::npos);
  EXPECT_EQ(decode(text).value(), all);
}

// Three bytes make four symbols, and a shorter last group is padded to four. So 16 bytes give 5
// full groups (20) plus one padded group, 24 in all and ending in "==", while 72 bytes are 24 full
// groups and need no padding.
TEST(Base64, SaltAndWrappedKeySizesGiveTheirTextLengths) {
  const std::string salt = encode(std::vector<std::uint8_t>(16, 0xA5));
  EXPECT_EQ(salt.size(), 24u);
  EXPECT_EQ(salt.substr(22), "==");
  EXPECT_EQ(encode(std::vector<std::uint8_t>(72, 0x5A)).size(), 96u);
}

// The reported length counts the symbols before the padding, so "A===" is length 1. In "Zh==" the
// symbol h is 33, binary 100001: its top two bits finish the byte and the low four must be zero,
// as they are for g (32).
TEST(Base64, RefusesNonCanonicalTextWithTheDecodersMessage) {
  const std::pair<const char*, const char*> cases[] = {
      {"AAA", "Invalid padding"},                    // padding missing
      {"Zg=", "Invalid padding"},                    // padding short
      {"Zg===", "Invalid padding"},                  // padding surplus
      {"Zm9v=", "Invalid padding"},                  // padding after a full group
      {"====", "Invalid padding"},
      {"A", "Invalid input length: 1"},
      {"Zm9vY", "Invalid input length: 5"},
      {"A===", "Invalid input length: 1"},
      {"Zh==", "Invalid last symbol 104, offset 1."},  // leftover bits set
      {"Zm9=", "Invalid last symbol 57, offset 2."},
      {"Zm 9v", "Invalid symbol 32, offset 2."},      // whitespace
      {"Zm9v\n", "Invalid symbol 10, offset 4."},
      {"Zm-v", "Invalid symbol 45, offset 2."},       // url-safe alphabet
      {"Zm_v", "Invalid symbol 95, offset 2."},
      {"Zg==Zg==", "Invalid symbol 61, offset 2."},  // padding in the middle
      {"Z=g=", "Invalid symbol 61, offset 1."},
      {"Zg=\xC3\xA9", "Invalid symbol 195, offset 3."},
  };
  for (const auto& [text, message] : cases) {
    const auto got = decode(text);
    ASSERT_FALSE(got.has_value()) << text;
    EXPECT_EQ(got.error().message(), message) << text;
  }
}

TEST(Base64Url, DecodesTheUrlAlphabetWithoutPadding) {
  const std::pair<const char*, std::vector<std::uint8_t>> cases[] = {
      {"", {}},
      {"Zg", bytes_of("f")},
      {"Zm8", bytes_of("fo")},
      {"Zm9v", bytes_of("foo")},
      {"-_8", {0xFB, 0xFF}},
  };
  for (const auto& [text, bytes] : cases) {
    const auto got = decode_url_unpadded(text);
    // The text after << is evaluated on failure alone, so error() is not touched when a value is
    // present.
    ASSERT_TRUE(got.has_value()) << text << ": " << got.error().message();
    EXPECT_EQ(*got, bytes) << text;
  }
}

// Padding has no special standing here: '=' is reported as an ordinary invalid symbol, 61, at its
// own offset.
TEST(Base64Url, RefusesPaddingTheStandardAlphabetAndLeftoverBits) {
  const std::pair<const char*, const char*> cases[] = {
      {"Zg==", "Invalid symbol 61, offset 2."},
      {"Zm8=", "Invalid symbol 61, offset 3."},
      {"Zm+v", "Invalid symbol 43, offset 2."},
      {"Zm/v", "Invalid symbol 47, offset 2."},
      {"Z", "Invalid input length: 1"},
      {"Zm9vY", "Invalid input length: 5"},
      {"Zh", "Invalid last symbol 104, offset 1."},
      {"Zm9", "Invalid last symbol 57, offset 2."},
  };
  for (const auto& [text, message] : cases) {
    const auto got = decode_url_unpadded(text);
    ASSERT_FALSE(got.has_value()) << text;
    EXPECT_EQ(got.error().message(), message) << text;
  }
}

}  // namespace
}  // namespace calyra_core::base64
