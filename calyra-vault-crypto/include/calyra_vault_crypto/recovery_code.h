// Recovery codes: the second secret of a vault, shown once at creation.
//
// A code is 32 symbols of Crockford's Base32 alphabet
// "0123456789ABCDEFGHJKMNPQRSTVWXYZ" in eight groups of four joined by "-"
// (39 characters, 160 random bits).
#pragma once

#include <string>
#include <string_view>

#include "calyra_vault_crypto/wiped_string.h"

namespace calyra_vault_crypto {

inline constexpr std::string_view kRecoveryAlphabet = "0123456789ABCDEFGHJKMNPQRSTVWXYZ";

// A new code from 32 bytes of the secure random source.
WipedString generate_recovery_code();

// The form of a code as typed that the key derivation takes: only ASCII
// letters and digits are kept (dashes, spaces, punctuation and every
// non-ASCII character are dropped), letters are upper-cased, and the
// confusable I and L become 1 and O becomes 0. U passes through; it never
// occurs in a generated code, so a code holding it simply fails to unwrap.
// A generated code normalises to itself without its dashes.
WipedString normalize_recovery_code(std::string_view typed);

}  // namespace calyra_vault_crypto
