/*
 * Checks the JSON form of KdfParams in both directions: the exact text written, the variants a
 * reader must accept, and the exact message and position of each refusal. Stored records depend on
 * this form, so a changed expectation here means that existing texts read differently. The last
 * test follows a record with an unusable cost on into derive_kek.
 */
#include "calyra_vault_crypto/kdf_params_json.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace calyra_vault_crypto {
namespace {

TEST(KdfParamsJson, WritesCompactTextInFieldOrder) {
  EXPECT_EQ(kdf_params_to_json(KdfParams::defaults()), R"({"algo":"argon2id","m_kib":19456,"t":2,"p":1})");
  // Covers the escapes for quote, backslash and newline and the largest u32; t = 0 shows that the
  // writer does not judge values.
  EXPECT_EQ(kdf_params_to_json({"a\"b\\c\n", 4294967295u, 0, 16}),
            R"({"algo":"a\"b\\c\n","m_kib":4294967295,"t":0,"p":16})");
}

constexpr const char* kDefaultText = R"({"algo":"argon2id","m_kib":19456,"t":2,"p":1})";

// Gives either outcome as one string, so a text that is read against expectation shows its parsed
// values in the failure message.
std::string read_error(std::string_view text) {
  const auto got = kdf_params_from_json(text);
  if (got) return "read: " + kdf_params_to_json(*got);
  return got.error().display();
}

TEST(KdfParamsRead, ReadsWhatTheWriterWrites) {
  EXPECT_EQ(kdf_params_from_json(kDefaultText).value(), KdfParams::defaults());
  // Derivation would refuse this algorithm and t = 0, yet both must survive the round trip.
  const KdfParams odd{"scrypt", 4294967295u, 0, 16};
  EXPECT_EQ(kdf_params_from_json(kdf_params_to_json(odd)).value(), odd);
}

TEST(KdfParamsRead, AcceptsTheLenientForms) {
  // In turn: algo left out, fields in another order, outer whitespace, unknown fields skipped with
  // their nested values (even one that contains a known name), the case of algo kept, the array
  // form, and costs outside the limits.
  const std::pair<const char*, KdfParams> cases[] = {
      {R"({"m_kib":19456,"t":2,"p":1})", KdfParams::defaults()},
      {R"({"p":1,"t":2,"m_kib":19456,"algo":"argon2id"})", KdfParams::defaults()},
      {" \t\r\n{\"m_kib\":19456,\"t\":2,\"p\":1}\n", KdfParams::defaults()},
      {R"({"m_kib":1,"t":2,"p":1,"x":[1,2]})", {"argon2id", 1, 2, 1}},
      {R"({"x":{"m_kib":"no"},"m_kib":8,"t":1,"p":1,"y":null})", {"argon2id", 8, 1, 1}},
      {R"({"algo":"Argon2id","m_kib":8,"t":1,"p":1})", {"Argon2id", 8, 1, 1}},
      {R"(["argon2id",19456,2,1])", KdfParams::defaults()},
      {R"({"m_kib":4294967295,"t":0,"p":0})", {"argon2id", 4294967295u, 0, 0}},
  };
  for (const auto& [text, params] : cases) {
    const auto got = kdf_params_from_json(text);
    ASSERT_TRUE(got.has_value()) << text << ": " << got.error().display();
    EXPECT_EQ(*got, params) << text;
  }
}

TEST(KdfParamsRead, ReportsTheReadersErrorsWithTheirPlace) {
  // Positions name the last character read, with columns counted from 1. In {"m_kib":8} the
  // closing brace is character 11, and only there is t known to be missing; a duplicate is
  // reported at the closing quote of its second name. Missing fields are named in table order, so
  // {} reports m_kib, algo having a default. 1e3 is refused although it is whole, because an
  // exponent makes it a floating-point number.
  const std::pair<const char*, const char*> cases[] = {
      {"{}", "missing field `m_kib` at line 1 column 2"},
      {R"({"m_kib":8})", "missing field `t` at line 1 column 11"},
      {R"({"m_kib":8,"t":1})", "missing field `p` at line 1 column 17"},
      {"{\n\"m_kib\":8,\n\"t\":1\n}", "missing field `p` at line 4 column 1"},
      {R"({"t":1,"t":2})", "duplicate field `t` at line 1 column 10"},
      {R"({"algo":"a","algo":"b"})", "duplicate field `algo` at line 1 column 18"},
      {R"({"m_kib":"8"})", "invalid type: string \"8\", expected u32 at line 1 column 12"},
      {R"({"m_kib":-1})", "invalid value: integer `-1`, expected u32 at line 1 column 11"},
      {R"({"m_kib":4294967296})", "invalid value: integer `4294967296`, expected u32 at line 1 column 19"},
      {R"({"m_kib":1.5})", "invalid type: floating point `1.5`, expected u32 at line 1 column 12"},
      {R"({"algo":5})", "invalid type: integer `5`, expected a string at line 1 column 9"},
      {"5", "invalid type: integer `5`, expected struct KdfParams at line 1 column 1"},
      {"null", "invalid type: null, expected struct KdfParams at line 1 column 4"},
      {R"(["argon2id",19456,2])", "invalid length 3, expected struct KdfParams with 4 elements at line 1 column 20"},
      // Element 0 takes the default algo; the first missing element is 1.
      {"[]", "invalid length 1, expected struct KdfParams with 4 elements at line 1 column 2"},
      {R"(["argon2id",8,1,1,5])", "trailing characters at line 1 column 19"},
      {R"({"m_kib":1e3})", "invalid type: floating point `1000.0`, expected u32 at line 1 column 12"},
      {"", "EOF while parsing a value at line 1 column 0"},
  };
  for (const auto& [text, message] : cases) EXPECT_EQ(read_error(text), message) << text;
}

// The default text is 45 characters long, so the second copy begins at column 46. A trailing
// newline is whitespace and still accepted.
TEST(KdfParamsRead, RefusesAnythingAfterTheValue) {
  const std::string twice = std::string(kDefaultText) + kDefaultText;
  EXPECT_EQ(read_error(twice), "trailing characters at line 1 column 46");
  EXPECT_TRUE(kdf_params_from_json(std::string(kDefaultText) + "\n").has_value());
}

// m_kib = 1 reads without complaint and is refused only by derive_kek, being below the minimum of
// 8. The 16-byte salt is long enough, so the cost is the only fault.
TEST(KdfParamsRead, LeavesTheValuesToTheDerivation) {
  const auto params = kdf_params_from_json(R"({"m_kib":1,"t":2,"p":1,"x":[1,2]})").value();
  const auto kek = derive_kek(bytes_of("pw"), std::vector<std::uint8_t>(16, 1), params);
  EXPECT_EQ(kek.error().display(), "key derivation failed: memory cost is too small");
}

}  // namespace
}  // namespace calyra_vault_crypto
