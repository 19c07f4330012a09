// What a client needs to talk to a running stand-in server: its base URL
// and, for HTTPS, the pinned host name, the pin of its key, the root that
// issued its certificate, the key that signs its answers and the resolve
// entry that sends the host name to 127.0.0.1.
//
// The server writes it as "client.json" in its state folder (or where
// --client-config says) as one compact JSON object with these keys; a plain
// HTTP server writes "base_url" alone.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "calyra_app_shared/server_config.h"
#include "calyra_core/json/error.h"

namespace devserver {

struct ClientConfig {
  std::string base_url;                  // "http://127.0.0.1:PORT" or "https://HOST:PORT"
  std::optional<std::string> pinned_host;
  std::optional<std::string> spki_pin;   // standard base64 of SHA-256(SPKI)
  std::optional<std::string> trust_anchor_pem;
  std::optional<std::string> signing_pubkey_b64;
  std::optional<std::string> resolve;    // "HOST:PORT:127.0.0.1"

  bool https() const { return pinned_host.has_value(); }

  // The client's ServerConfig for this server: for HTTPS the host pinned
  // to the pin, the root as the only trust anchor, the signing key and the
  // resolve entry; for plain HTTP the built-in values (the client neither
  // pins nor checks signatures for a URL that names no pinned host).
  calyra_app_shared::ServerConfig server_config() const;
};

std::string to_json(const ClientConfig& config);
calyra_core::json::Result<ClientConfig> parse_client_config(std::string_view text);

// Writes the file (0600: it holds nothing secret, but nothing anyone else
// should swap either); the error is the system's message.
std::optional<std::string> write_client_config(const std::filesystem::path& file, const ClientConfig& config);

}  // namespace devserver
