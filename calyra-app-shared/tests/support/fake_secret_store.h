// A Secret Service stand-in: secrets in memory, or no service at all.
#pragma once

#include <map>
#include <mutex>
#include <optional>
#include <string>

#include "calyra_app_shared/api/secret_store.h"

namespace calyra_app_shared::testing {

// With `answers` false, lookup gives the same empty result as for an unknown name; only store's
// false tells the two apart.
class FakeSecretStore final : public api::SecretStore {
 public:
  explicit FakeSecretStore(bool answers = true) : answers_(answers) {}

  std::optional<std::string> lookup(std::string_view name) const override {
    std::lock_guard lock(mutex_);
    if (!answers_) return std::nullopt;
    const auto it = secrets_.find(std::string(name));
    if (it == secrets_.end()) return std::nullopt;
    return it->second;
  }
  bool store(std::string_view name, std::string_view secret) const override {
    std::lock_guard lock(mutex_);
    if (!answers_) return false;
    // Storing under a name already in use replaces the old secret.
    secrets_[std::string(name)] = std::string(secret);
    return true;
  }

  // Drops the secrets but leaves the service answering, so later lookups find nothing while stores
  // still succeed.
  void forget_all() {
    std::lock_guard lock(mutex_);
    secrets_.clear();
  }
  std::size_t size() const {
    std::lock_guard lock(mutex_);
    return secrets_.size();
  }

 private:
  bool answers_;
  mutable std::mutex mutex_;
  // Mutable because the interface declares store() const.
  mutable std::map<std::string, std::string> secrets_;
};

}  // namespace calyra_app_shared::testing
