#include "app_lib/commands/frame.h"

#include <sodium.h>

namespace app_lib::commands {

// sodium_memzero is not optimised away; the strings are held by pointer and must outlive this
// object.
WipedOnExit::~WipedOnExit() {
  for (std::string* secret : secrets_) sodium_memzero(secret->data(), secret->size());
}

std::string vault_error_to_string(calyra_app_shared::vaults::VaultError error) {
  if (error.is_wrong_secret()) return std::string(kWrongSecret);
  return error.display();
}

}  // namespace app_lib::commands
