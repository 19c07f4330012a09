// Punycode (RFC 3492), for the ASCII form of internationalised domain labels.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace calyra_mhtml::punycode {

// The Punycode of a label's code points (without the "xn--" prefix); nothing
// when the label is too long to encode.
std::optional<std::string> encode(std::u32string_view label);

// The code points that an encoded label (without "xn--") stands for; nothing
// when it is not valid Punycode.
std::optional<std::u32string> decode(std::string_view encoded);

}  // namespace calyra_mhtml::punycode
