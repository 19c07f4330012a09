// Standard base64 ("+", "/", "=" padding required), strict: every byte must
// belong to the alphabet and padding and last character must be canonical.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace calyra_app_shared::detail {

std::optional<std::string> decode_base64(std::string_view text);

std::string encode_base64(std::string_view bytes);

}  // namespace calyra_app_shared::detail
