// What the client trusts about the product's server: the host names whose TLS
// key is pinned, the pins, the root authorities of the certificate check and
// the key that signs the server's answers.
//
// `ServerConfig{}` holds the values built into the program; tests and a
// deployment of their own server replace any of them.
#pragma once

#include <string>
#include <vector>

namespace calyra_app_shared {

struct ServerConfig {
  // DNS names of the product's server hosts. A TLS connection to one of them
  // must present a key from `pinned_spki_sha256_b64`.
  std::vector<std::string> pinned_hosts = builtin_pinned_hosts();

  // Standard base64 (with padding) of SHA-256 digests of DER-encoded
  // SubjectPublicKeyInfo structures, tried in order.
  std::vector<std::string> pinned_spki_sha256_b64 = builtin_pins();

  // PEM bundle of the root authorities the certificate chain must lead to.
  // Nothing else is trusted: the system's own store is not consulted.
  std::string trust_roots_pem = builtin_trust_roots_pem();

  // Standard base64 (with padding) of the 32-byte Ed25519 public key that
  // signs every answer of a pinned host.
  std::string signing_pubkey_b64 = builtin_signing_pubkey_b64();

  // Entries "host:port:address" that send connections for a host name to a
  // fixed address instead of resolving it (libcurl's resolve list). Empty in
  // the built-in configuration.
  std::vector<std::string> resolve_overrides;

  // The server's base URL when the environment names none: "https://" and
  // one of the pinned hosts, without a trailing "/".
  static std::string builtin_base_url();
  static std::vector<std::string> builtin_pinned_hosts();
  static std::vector<std::string> builtin_pins();
  static std::string builtin_trust_roots_pem();
  static std::string builtin_signing_pubkey_b64();
};

}  // namespace calyra_app_shared
