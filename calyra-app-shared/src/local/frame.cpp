#include "calyra_app_shared/local/frame.h"

#include <sodium.h>

namespace calyra_app_shared::local {

WipedOnExit::~WipedOnExit() {
  for (std::string* secret : secrets_) sodium_memzero(secret->data(), secret->size());
}

std::string vault_error_to_string(calyra_app_shared::vaults::VaultError error) {
  if (error.is_wrong_secret()) return std::string(kWrongSecret);
  return error.display();
}

}  // namespace calyra_app_shared::local
