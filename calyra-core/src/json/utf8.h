// UTF-8 helpers shared by the JSON reader, writer and messages.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace calyra_core::json::detail {

// Decodes the sequence at text[i] into out and returns its length, or 0 when
// the bytes there are not well-formed UTF-8 (overlong forms, surrogates and
// values above U+10FFFF included).
std::size_t decode_utf8(std::string_view text, std::size_t i, char32_t& out);

bool is_valid_utf8(std::string_view text);

void append_utf8(std::string& out, char32_t c);

}  // namespace calyra_core::json::detail
