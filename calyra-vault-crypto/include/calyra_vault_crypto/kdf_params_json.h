// KdfParams as the JSON text stored in the vault row and carried in the
// vault's operations.
#pragma once

#include <string>
#include <string_view>

#include "calyra_core/json/error.h"
#include "calyra_vault_crypto/kdf.h"

namespace calyra_vault_crypto {

// Compact, keys in field order, numbers in decimal:
//   {"algo":"argon2id","m_kib":19456,"t":2,"p":1}
std::string kdf_params_to_json(const KdfParams& params);

// Reads the parameters with the shared strict reader: an object with its keys
// in any order (other keys skipped, a key given twice refused, an absent
// "algo" taking default_algo(), then "missing field `m_kib`" / `t` / `p`), or
// an array of the four values in field order; white space may surround it.
// Errors are the reader's, with line and column, e.g.
//   "missing field `m_kib` at line 1 column 2" for the column default {}.
// The values are not checked here; derive_kek does that.
calyra_core::json::Result<KdfParams> kdf_params_from_json(std::string_view text);

}  // namespace calyra_vault_crypto
