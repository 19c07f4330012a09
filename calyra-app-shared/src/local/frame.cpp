/*
 * Wipes a set of strings when their guard goes out of scope, and turns vault errors into text with
 * a fixed string for a wrong secret.
 */
#include "calyra_app_shared/local/frame.h"

#include "calyra_vault_crypto/wiped_string.h"

namespace calyra_app_shared::local {

WipedOnExit::~WipedOnExit() {
  // secrets_ holds pointers, so each string must outlive this object.
  for (std::string* secret : secrets_) calyra_vault_crypto::wipe_text(*secret);
}

std::string vault_error_to_string(calyra_app_shared::vaults::VaultError error) {
  if (error.is_wrong_secret()) return std::string(kWrongSecret);
  return error.display();
}

}  // namespace calyra_app_shared::local
