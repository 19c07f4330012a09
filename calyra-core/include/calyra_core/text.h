// Text helpers shared by the models.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace calyra_core {

// Strips leading and trailing characters with the Unicode White_Space
// property (tab, LF, VT, FF, CR, space, U+0085, U+00A0, U+1680,
// U+2000..U+200A, U+2028, U+2029, U+202F, U+205F, U+3000). White space inside
// is kept. Bytes that are not valid UTF-8 are never stripped.
std::string trim_ws(std::string_view text);

// Splits at runs of the same white space; no empty pieces.
std::vector<std::string> split_ws(std::string_view text);

// The bytes with every ill-formed UTF-8 sequence (its longest invalid
// prefix) replaced by U+FFFD; valid text comes back unchanged.
std::string utf8_lossy(std::string_view bytes);

}  // namespace calyra_core
