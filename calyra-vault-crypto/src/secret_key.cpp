/*
 * Wipes secrets and implements SecretKey. The key's moves and destructor, and wipe_text for
 * strings, all end in wipe, which shows the buffer to the observer and then zeroes it.
 */
#include "calyra_vault_crypto/secret_key.h"

#include <algorithm>
#include <atomic>
#include <string>

#include "calyra_vault_crypto/wiped_string.h"

#include <sodium.h>

namespace calyra_vault_crypto {

namespace {

std::atomic<WipeObserver> observer{nullptr};

}  // namespace

void set_wipe_observer(WipeObserver next) { observer.store(next); }

void wipe(std::span<std::uint8_t> bytes) {
  if (bytes.empty()) return;
  // Loaded once, so the pointer tested is the pointer called.
  if (const WipeObserver show = observer.load(std::memory_order_relaxed)) show(bytes);
  sodium_memzero(bytes.data(), bytes.size());
}

void wipe_text(std::string& text) {
  // Uses the capacity, since characters of an earlier, longer content may lie past the current
  // end.
  wipe(std::span(reinterpret_cast<std::uint8_t*>(text.data()), text.capacity()));
}

SecretKey::SecretKey(std::span<const std::uint8_t, kSize> bytes) {
  std::copy(bytes.begin(), bytes.end(), bytes_.begin());
}

std::optional<SecretKey> SecretKey::from_bytes(std::span<const std::uint8_t> bytes) {
  if (bytes.size() != kSize) return std::nullopt;
  return SecretKey(bytes.first<kSize>());
}

// Moving an array only copies it, so the source has to be wiped explicitly.
SecretKey::SecretKey(SecretKey&& other) noexcept : bytes_(other.bytes_) { wipe(other.bytes_); }

SecretKey& SecretKey::operator=(SecretKey&& other) noexcept {
  // Without this test, moving a key onto itself would zero it.
  if (this != &other) {
    bytes_ = other.bytes_;
    wipe(other.bytes_);
  }
  return *this;
}

SecretKey::~SecretKey() { wipe(bytes_); }

bool operator==(const SecretKey& a, const SecretKey& b) {
  return sodium_memcmp(a.bytes_.data(), b.bytes_.data(), SecretKey::kSize) == 0;
}

}  // namespace calyra_vault_crypto
