// Base64 of RFC 4648 section 4: standard alphabet, padded, no line breaks.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace calyra_mhtml::base64 {

constexpr std::size_t encoded_length(std::size_t n) { return (n + 2) / 3 * 4; }

void append_encoded(std::string& out, std::string_view bytes);

}  // namespace calyra_mhtml::base64
