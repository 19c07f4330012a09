// A minisign key pair made for one test, and the files it writes: the
// public-key file, signature files (plain or prehashed) and the standard
// base64 of either, as the updater's settings and the release feed carry
// them.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace app_lib::commands::testing {

class MinisignSigner {
 public:
  // A fresh Ed25519 pair with a random key id.
  MinisignSigner();

  // "untrusted comment: ..." and the key line.
  std::string public_key_file() const;
  // The signature file of `bytes` with `trusted_comment`.
  std::string signature_file(std::string_view bytes, bool prehashed = true,
                             std::string_view trusted_comment = "timestamp:1700000000\tfile:qiro.AppImage") const;

 private:
  std::array<std::uint8_t, 8> key_id_{};
  std::array<std::uint8_t, 32> public_key_{};
  std::array<std::uint8_t, 64> secret_key_{};
};

// Standard base64 of a text.
std::string base64_text(std::string_view text);

}  // namespace app_lib::commands::testing
