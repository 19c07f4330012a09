// SecretKey: a 32-byte key (vault key or key-encryption key) that wipes its
// bytes when it is destroyed, moved from or overwritten, so that keys do not
// linger in freed memory.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace calyra_vault_crypto {

using Bytes = std::vector<std::uint8_t>;

// Overwrites `bytes` with zeros in a way the compiler cannot drop.
void wipe(std::span<std::uint8_t> bytes);

// Tests only: a function shown every buffer that wipe is about to zero
// (none: nothing is shown), so a test can see which secrets were wiped.
// Set while no other thread wipes.
using WipeObserver = void (*)(std::span<const std::uint8_t> bytes);
void set_wipe_observer(WipeObserver observer);

// The UTF-8 bytes of a text, as given to the key derivation.
inline std::span<const std::uint8_t> bytes_of(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

class SecretKey {
 public:
  static constexpr std::size_t kSize = 32;

  // All zero bytes; filled through mutable_bytes().
  SecretKey() = default;
  explicit SecretKey(std::span<const std::uint8_t, kSize> bytes);
  // The key held by `bytes`, or none unless it is exactly 32 bytes long.
  static std::optional<SecretKey> from_bytes(std::span<const std::uint8_t> bytes);

  SecretKey(const SecretKey&) = default;
  SecretKey& operator=(const SecretKey&) = default;
  SecretKey(SecretKey&& other) noexcept;
  SecretKey& operator=(SecretKey&& other) noexcept;
  ~SecretKey();

  std::span<const std::uint8_t, kSize> bytes() const { return bytes_; }
  std::span<std::uint8_t, kSize> mutable_bytes() { return bytes_; }

  // Compares in constant time.
  friend bool operator==(const SecretKey& a, const SecretKey& b);

 private:
  std::array<std::uint8_t, kSize> bytes_{};
};

}  // namespace calyra_vault_crypto
