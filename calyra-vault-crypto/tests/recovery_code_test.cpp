/*
 * Checks recovery codes from generation to key derivation. Generated codes are tested for layout,
 * alphabet and repeats, then typed forms are normalised and fed to derive_kek. Normalising has to
 * come before derivation, since the key depends on the exact bytes of the text.
 */
#include "calyra_vault_crypto/recovery_code.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "calyra_vault_crypto/kdf.h"
#include "calyra_vault_crypto/random_keys.h"

namespace calyra_vault_crypto {
namespace {

std::string without_dashes(std::string code) {
  std::erase(code, '-');
  return code;
}

// A code is 32 symbols plus 7 dashes, 39 characters, with dashes at indexes 4, 9 and so on up to
// 34.
TEST(RecoveryCode, HasEightGroupsOfFourAlphabetSymbols) {
  std::set<std::string> seen;
  for (int n = 0; n < 200; ++n) {
    const std::string code = generate_recovery_code();
    ASSERT_EQ(code.size(), 39u) << code;
    for (std::size_t i = 0; i < code.size(); ++i) {
      if ((i + 1) % 5 == 0) {
        EXPECT_EQ(code[i], '-') << code;  // positions 5, 10, ..., 35 counting from 1
      } else {
        EXPECT_NE(kRecoveryAlphabet.find(code[i]), std::string_view::npos) << code;
      }
    }
    EXPECT_EQ(code.find_first_of("ILOU"), std::string::npos) << code;
    // A generated code is already in normal form apart from its dashes, so typing it back exactly
    // loses no symbol.
    EXPECT_EQ(normalize_recovery_code(code), without_dashes(code));
    seen.insert(code);
  }
  EXPECT_EQ(seen.size(), 200u);
}

TEST(RecoveryCode, EverySymbolOfTheAlphabetOccurs) {
  std::set<char> symbols;
  // 100 codes give 3200 symbols, enough that one missing by chance is very unlikely.
  for (int n = 0; n < 100; ++n) {
    for (char c : without_dashes(generate_recovery_code())) symbols.insert(c);
  }
  EXPECT_EQ(symbols.size(), kRecoveryAlphabet.size());
}

TEST(RecoveryCode, NormalisesTheWaysACodeGetsTyped) {
  // Some literals are split because a hex escape takes in as many hex digits as follow: without
  // the break, the B after \x84 would become part of the escape.
  const std::pair<const char*, const char*> cases[] = {
      {"ABCD-EFGH", "ABCDEFGH"},
      {"abcd-efgh", "ABCDEFGH"},            // lower case
      {"AB CD\tEF\nGH", "ABCDEFGH"},       // whitespace
      {"AB/CD.EF_GH+", "ABCDEFGH"},        // punctuation
      {"I i L l", "1111"},                 // confusable ones
      {"O o", "00"},                       // confusable zero
      {"Uu", "UU"},                        // not in the alphabet, kept
      {"\xC3\x84" "B\xE2\x80\x94" "C", "BC"},  // non-ASCII dropped (Ä, em dash)
      {"\xEF\xBC\xA1" "1", "1"},          // full-width A is not an ASCII letter
      {"", ""},
      {"----", ""},
  };
  for (const auto& [typed, normal] : cases) {
    EXPECT_EQ(normalize_recovery_code(typed), normal) << typed;
  }
}

TEST(RecoveryCode, TypedVariantsDeriveTheSameKey) {
  const std::string code = "0123-4567-89AB-CDEF-GHJK-MNPQ-RSTV-WXYZ";
  const std::string variants[] = {
      code,
      "0123 4567 89ab cdef ghjk mnpq rstv wxyz",
      "0123456789ABCDEFGHJKMNPQRSTVWXYZ",
      "O123-4567-89AB-CDEF-GHJK-MNPQ-RSTV-WXYZ",  // O for 0
      "0I23-4567-89AB-CDEF-GHJK-MNPQ-RSTV-WXYZ",  // I for 1
      "0l23-4567-89ab-cdef-ghjk-mnpq-rstv-wxyz",  // l for 1
  };
  const Bytes salt = generate_salt();
  const KdfParams params{"argon2id", 8, 1, 1};
  const auto expected = derive_kek(bytes_of(normalize_recovery_code(code)), salt, params).value();
  for (const auto& typed : variants) {
    EXPECT_EQ(derive_kek(bytes_of(normalize_recovery_code(typed)), salt, params).value(), expected) << typed;
  }
  // The last symbol is U in place of Z. U is kept rather than mapped to another symbol, so the
  // text and the key both change.
  const auto other = normalize_recovery_code("0123-4567-89AB-CDEF-GHJK-MNPQ-RSTV-WXYU");
  EXPECT_NE(derive_kek(bytes_of(other), salt, params).value(), expected);
}

}  // namespace
}  // namespace calyra_vault_crypto
