// UTF-8 helpers shared by the reader: decoding, repair of invalid input, and
// Unicode White_Space trimming and splitting.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace calyra_mhtml::utf8 {

// The code point at s[i] and its length in bytes; nothing when s[i] does not
// start a well-formed UTF-8 sequence.
struct Decoded {
  char32_t code_point;
  std::size_t length;
};
std::optional<Decoded> decode_at(std::string_view s, std::size_t i);

// All code points of s; nothing when s is not well-formed UTF-8.
std::optional<std::u32string> decode(std::string_view s);

void append(std::string& out, char32_t code_point);

// The length of the longest well-formed UTF-8 prefix of s.
std::size_t well_formed_length(std::string_view s);

// s itself when it is well-formed UTF-8; otherwise s with every ill-formed
// sequence replaced by U+FFFD, as a UTF-8 decoder with replacement does.
std::string repair(std::string s);

// Whether c has the Unicode White_Space property.
bool is_white_space(char32_t c);

// The length in bytes of the white-space character at s[i], 0 when there is
// none there.
std::size_t white_space_at(std::string_view s, std::size_t i);

// s without the white space at both ends.
std::string_view trim(std::string_view s);

}  // namespace calyra_mhtml::utf8
