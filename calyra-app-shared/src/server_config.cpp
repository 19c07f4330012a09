#include "calyra_app_shared/server_config.h"

#include <string_view>

namespace calyra_app_shared {
namespace detail {
// The compiled-in root authorities (generated at build time).
extern const std::string_view kBuiltinTrustRootsPem;
}  // namespace detail

// The server operator's values. A build for another server replaces them here
// or sets its own `ServerConfig`.
std::string ServerConfig::builtin_base_url() { return "https://api.qiro.example"; }

std::vector<std::string> ServerConfig::builtin_pinned_hosts() {
  return {"api.qiro.example", "sync.qiro.example", "files.qiro.example"};
}

std::vector<std::string> ServerConfig::builtin_pins() {
  return {"RDbDjXC5ynL85NmJh/Bx5ejBv4KzggAnlBzDSqX6kCk=",
          "QfocNDQ+mIKESFHrwfTTnPDn5KMXss+eeL+Cx9UYY0s="};
}

std::string ServerConfig::builtin_trust_roots_pem() {
  return std::string(detail::kBuiltinTrustRootsPem);
}

std::string ServerConfig::builtin_signing_pubkey_b64() {
  return "QEXr5G4MW8yAY7WAfM1N7qVB/owiLNebNoeGlokgJRc=";
}

}  // namespace calyra_app_shared
