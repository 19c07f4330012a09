/*
 * Draws salts and vault keys; the key is written straight into its SecretKey, so no second buffer
 * needs wiping.
 */
#include "calyra_vault_crypto/random_keys.h"

#include "calyra_core/random.h"

namespace calyra_vault_crypto {

Bytes generate_salt() {
  Bytes salt(kSaltSize);
  calyra_core::secure_random_bytes(salt.data(), salt.size());
  return salt;
}

SecretKey generate_vault_key() {
  SecretKey key;
  calyra_core::secure_random_bytes(key.mutable_bytes().data(), SecretKey::kSize);
  return key;
}

}  // namespace calyra_vault_crypto
