/*
 * Keeps named secrets in the desktop keyring through libsecret. An entry is found by the schema
 * and its "store" attribute, so lookup and store must use the same pair. Both calls block until
 * the keyring service answers.
 */
#include "calyra_app_shared/api/secret_store.h"

#include <libsecret/secret.h>

namespace calyra_app_shared::api {
namespace {

const SecretSchema* token_key_schema() {
  static const SecretSchema schema = {
      "org.qiro.TokenKey",
      SECRET_SCHEMA_NONE,
      {
          {"store", SECRET_SCHEMA_ATTRIBUTE_STRING},
          {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING},
      },
      0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
  return &schema;
}

class LibsecretStore final : public SecretStore {
 public:
  std::optional<std::string> lookup(std::string_view name) const override {
    // libsecret wants zero-terminated text, which a string_view does not promise, hence the copy.
    const std::string store_name(name);
    GError* error = nullptr;
    // The last nullptr ends the variadic list of attributes.
    gchar* secret = secret_password_lookup_sync(token_key_schema(), nullptr, &error, "store",
                                                store_name.c_str(), nullptr);
    if (error != nullptr) g_error_free(error);
    // No such entry and a failed lookup look the same to the caller.
    if (secret == nullptr) return std::nullopt;
    std::string value(secret);
    // Memory from libsecret goes back through its own free function, which clears the secret
    // first.
    secret_password_free(secret);
    return value;
  }

  bool store(std::string_view name, std::string_view secret) const override {
    const std::string store_name(name);
    const std::string value(secret);
    const std::string label = "Qiro session key (" + store_name + ")";
    GError* error = nullptr;
    const gboolean ok =
        secret_password_store_sync(token_key_schema(), SECRET_COLLECTION_DEFAULT, label.c_str(), value.c_str(),
                                   nullptr, &error, "store", store_name.c_str(), nullptr);
    if (error != nullptr) g_error_free(error);
    return ok != FALSE;
  }
};

}  // namespace

const SecretStore& system_secret_store() {
  // Created at first use and shared from then on.
  static const LibsecretStore store;
  return store;
}

}  // namespace calyra_app_shared::api
