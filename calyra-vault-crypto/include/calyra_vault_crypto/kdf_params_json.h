// KdfParams as the JSON text stored in the vault row and carried in the
// vault's operations: compact, keys in field order, numbers in decimal:
//   {"algo":"argon2id","m_kib":19456,"t":2,"p":1}
#pragma once

#include <string>

#include "calyra_vault_crypto/kdf.h"

namespace calyra_vault_crypto {

std::string kdf_params_to_json(const KdfParams& params);

}  // namespace calyra_vault_crypto
