// WrongSecret: a password, recovery code or vault key did not open what it
// was given. Raised only where a vault key is unwrapped with a password or
// recovery code and where a member blob is opened; no other error becomes it.
#pragma once

#include <string>

namespace calyra_vault_crypto::vaults {

struct WrongSecret {
  std::string display() const { return "wrong vault password or recovery code"; }
  std::string debug() const { return "WrongSecret"; }
  bool operator==(const WrongSecret&) const = default;
};

}  // namespace calyra_vault_crypto::vaults
