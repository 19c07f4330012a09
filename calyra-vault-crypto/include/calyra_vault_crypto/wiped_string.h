// WipedString: a text that holds a secret (a password, a recovery code, a
// request body carrying one) and overwrites its whole buffer with zeros when
// it dies, is moved from or is given new content, so that the secret does
// not linger in freed memory. It is a std::string everywhere else.
//
// A text moved in from a plain std::string takes over its buffer, and the
// inline buffer of the source (where a short text sits) is wiped. Growing it
// may leave an earlier, shorter buffer behind: reserve first what it will
// hold.
#pragma once

#include <string>
#include <utility>

#include "calyra_vault_crypto/secret_key.h"

namespace calyra_vault_crypto {

// The whole buffer of `text`, up to its capacity, set to zeros; its length
// stays.
void wipe_text(std::string& text);

class WipedString : public std::string {
 public:
  WipedString() = default;
  WipedString(const char* text) : std::string(text) {}
  WipedString(std::string_view text) : std::string(text) {}
  WipedString(const std::string& text) : std::string(text) {}
  WipedString(std::string&& text) noexcept : std::string(std::move(text)) { wipe_text(text); }
  WipedString(const WipedString& other) = default;
  WipedString(WipedString&& other) noexcept : std::string(std::move(other)) { wipe_text(other); }
  WipedString& operator=(const WipedString& other) {
    if (this != &other) {
      wipe_text(*this);
      std::string::operator=(other);
    }
    return *this;
  }
  WipedString& operator=(WipedString&& other) noexcept {
    if (this != &other) {
      wipe_text(*this);
      std::string::operator=(std::move(other));
      wipe_text(other);
    }
    return *this;
  }
  WipedString& operator=(std::string&& text) noexcept {
    wipe_text(*this);
    std::string::operator=(std::move(text));
    wipe_text(text);
    return *this;
  }
  ~WipedString() { wipe_text(*this); }
};

}  // namespace calyra_vault_crypto
