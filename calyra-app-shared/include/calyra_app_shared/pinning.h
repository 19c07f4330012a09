// The server's TLS key pin.
//
// A TLS connection to one of the product's server hosts is accepted only when
// its certificate chain passes the standard check and the end-entity
// certificate's key is one of the pinned keys: SHA-256 of its DER-encoded
// SubjectPublicKeyInfo, compared with each pin. Connections to other host
// names, and to IP addresses, get the standard check alone.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "calyra_app_shared/api/api_error.h"
#include "calyra_app_shared/http_client.h"
#include "calyra_app_shared/server_config.h"

namespace calyra_app_shared::pinning {

// Carried by the failure of a connection whose key is not pinned.
inline constexpr std::string_view kPinMismatchMarker = "qiro-spki-pin-mismatch";
// The certificate check's failure text: the marker and this reason.
inline constexpr std::string_view kPinMismatchText =
    "qiro-spki-pin-mismatch: server key is not in the pin set";
// The detail of the ServerAuthFailure that a pin mismatch becomes.
inline constexpr std::string_view kPinMismatchDetail =
    "the server's TLS key does not match the pinned key";

// The client for the server, with the built-in configuration unless given.
http::Client pinned_http_client(const ServerConfig& config = ServerConfig{});

// True when `host` equals one of `pinned_hosts`, ignoring ASCII case; no
// wildcards, subdomains or trailing dots.
bool is_pinned_host(std::string_view host, std::span<const std::string> pinned_hosts);

// Whether the SHA-256 of the certificate's SubjectPublicKeyInfo equals one of
// the pins (standard base64 of 32 bytes; pins that are not are skipped). A
// certificate that does not parse as X.509 DER matches none.
bool spki_pin_matches(std::string_view certificate_der, std::span<const std::string> pins);

// Whether the text contains the pin-mismatch marker.
bool is_pin_mismatch(std::string_view text);

// The error to report for a failed send: ServerAuthFailure when the failure
// or one of its causes is a pin mismatch, else the failure unchanged.
api::ApiError pin_mismatch_message(const api::Failure& failure);

}  // namespace calyra_app_shared::pinning
