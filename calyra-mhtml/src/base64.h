// Base64 of RFC 4648 section 4: standard alphabet, padded, no line breaks.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace calyra_mhtml::base64 {

constexpr std::size_t encoded_length(std::size_t n) { return (n + 2) / 3 * 4; }

void append_encoded(std::string& out, std::string_view bytes);

// Appends text without its line breaks (LF or CRLF) to store when what is
// left is exactly the base64 of some bytes (only the alphabet, padding only
// at the end, the unused bits of the last character zero) and answers true;
// otherwise leaves store as it was and answers false. A body carried in this
// form can be inlined as it stands: decoding and encoding it again gives the
// same text. Room beyond store's capacity is taken as reserve_for_writing
// does.
bool append_canonical_without_line_breaks(std::string& store, std::string_view text);

}  // namespace calyra_mhtml::base64
