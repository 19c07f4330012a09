// VaultError: the error of every vault operation. It wraps the underlying
// error unchanged and displays as that error does:
//
//   CoreError           a vault table function or record_local_op failed
//   VaultCryptoError    key derivation or sealing ("key derivation failed: ...")
//   json::Error         unreadable kdf_params or a blob plaintext that is not JSON
//   base64::DecodeError a salt or wrapped key that is not canonical base64
//   WrongSecret         "wrong vault password or recovery code"
//   Refusal             a move the vaults refuse, with its own whole text
//                       ("vault 'Private' is locked", ...)
//
// The commands answer "wrong-secret" when is_wrong_secret() holds, else
// display().
#pragma once

#include "calyra_core/expected.h"
#include <string>
#include <utility>
#include <variant>

#include "calyra_core/base64.h"
#include "calyra_core/error.h"
#include "calyra_core/json/error.h"
#include "calyra_vault_crypto/error.h"
#include "calyra_vault_crypto/wrong_secret.h"

namespace calyra_app_shared::vaults {

using calyra_vault_crypto::vaults::WrongSecret;

// A vault operation refused before it wrote anything; the text is shown as is.
class Refusal {
 public:
  explicit Refusal(std::string text) : text_(std::move(text)) {}
  const std::string& display() const { return text_; }

 private:
  std::string text_;
};

class VaultError {
 public:
  using Cause = std::variant<calyra_core::CoreError, calyra_vault_crypto::VaultCryptoError, calyra_core::json::Error,
                             calyra_core::base64::DecodeError, WrongSecret, Refusal>;

  template <class E>
    requires std::is_constructible_v<Cause, E&&>
  VaultError(E&& cause) : cause_(std::forward<E>(cause)) {}

  const Cause& cause() const { return cause_; }
  bool is_wrong_secret() const { return std::holds_alternative<WrongSecret>(cause_); }
  // The wrapped error when it is of type E, else null.
  template <class E>
  const E* as() const {
    return std::get_if<E>(&cause_);
  }

  std::string display() const;

 private:
  Cause cause_;
};

template <class T>
using VaultResult = calyra::expected<T, VaultError>;

}  // namespace calyra_app_shared::vaults
