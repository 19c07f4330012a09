// SecretStore: the desktop's keeper of secrets, where the key that seals
// "auth.json" lives (see token_file.h).
//
// system_secret_store() is the Secret Service over D-Bus (libsecret): the
// secret is kept in the default collection under the attribute "store" with
// the store name, so "qiro" and "qiro-store" keep keys of their own. Tests
// pass a fake; nothing here is reached without a caller asking.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace calyra_app_shared::api {

class SecretStore {
 public:
  virtual ~SecretStore() = default;

  // The secret kept under the name, or none when there is none or no store
  // answers.
  virtual std::optional<std::string> lookup(std::string_view name) const = 0;

  // Keeps the secret under the name, replacing an earlier one; false when no
  // store answers or it refuses.
  virtual bool store(std::string_view name, std::string_view secret) const = 0;
};

// The Secret Service of the user's session. Its calls block until the
// service answers or D-Bus reports that there is none.
const SecretStore& system_secret_store();

}  // namespace calyra_app_shared::api
