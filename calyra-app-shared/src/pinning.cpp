/*
 * Checks a server certificate against the pinned public keys and gives failed pin checks an error
 * of their own. A pin covers only the key information, so a renewed certificate with the same key
 * still matches. A failed request carries the mismatch only as text, so it is recognised
 * afterwards by searching the failure for a marker.
 */
#include "calyra_app_shared/pinning.h"

#include <openssl/sha.h>
#include <openssl/x509.h>

#include <algorithm>
#include <array>
#include <memory>

#include "calyra_core/base64.h"
#include "calyra_app_shared/ascii.h"

namespace calyra_app_shared::pinning {
namespace {

// SHA-256 of the certificate's whole DER SubjectPublicKeyInfo (algorithm
// identifier and key bit string), or none when the bytes are no certificate.
std::optional<std::array<std::uint8_t, SHA256_DIGEST_LENGTH>> spki_digest(std::string_view der) {
  const auto* p = reinterpret_cast<const unsigned char*>(der.data());
  std::unique_ptr<X509, decltype(&X509_free)> cert(d2i_X509(nullptr, &p, static_cast<long>(der.size())),
                                                  &X509_free);
  if (!cert) return std::nullopt;
  // A null pointer makes i2d_X509_PUBKEY allocate the buffer itself, so it has to be released with
  // OPENSSL_free.
  unsigned char* spki = nullptr;
  const int length = i2d_X509_PUBKEY(X509_get_X509_PUBKEY(cert.get()), &spki);
  if (length <= 0) return std::nullopt;
  std::array<std::uint8_t, SHA256_DIGEST_LENGTH> digest;
  SHA256(spki, static_cast<std::size_t>(length), digest.data());
  OPENSSL_free(spki);
  return digest;
}

}  // namespace

http::Client pinned_http_client(const ServerConfig& config) { return http::Client(config); }

bool is_pinned_host(std::string_view host, std::span<const std::string> pinned_hosts) {
  for (const auto& pinned : pinned_hosts) {
    if (equals_ignoring_ascii_case(host, pinned)) return true;
  }
  return false;
}

bool spki_pin_matches(std::string_view certificate_der, std::span<const std::string> pins) {
  const auto digest = spki_digest(certificate_der);
  if (!digest) return false;
  // One match is enough. A pin that is not base64 or not 32 bytes long is passed over, and the
  // size is checked first because std::equal reads as many digest bytes as the pin has.
  for (const auto& pin : pins) {
    const auto expected = calyra_core::base64::decode(pin);
    if (expected && expected->size() == 32 && std::equal(expected->begin(), expected->end(), digest->begin())) {
      return true;
    }
  }
  return false;
}

bool is_pin_mismatch(std::string_view text) { return text.find(kPinMismatchMarker) != std::string_view::npos; }

api::ApiError pin_mismatch_message(const api::Failure& failure) {
  const api::ApiError error = api::ApiError::of(failure);
  // The marker may sit in the failure's text, in one of its causes or in the error's debug form,
  // so all three are searched.
  bool mismatch = is_pin_mismatch(failure.text);
  for (const auto& cause : failure.causes) mismatch = mismatch || is_pin_mismatch(cause);
  mismatch = mismatch || is_pin_mismatch(error.debug());
  if (mismatch) return api::ApiError::of(api::ServerAuthFailure{std::string(kPinMismatchDetail)});
  return error;
}

}  // namespace calyra_app_shared::pinning
