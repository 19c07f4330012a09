// An optional argument as the optional view the services take.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace app_lib::commands::detail {

inline std::optional<std::string_view> optional_view(const std::optional<std::string>& text) {
  if (!text) return std::nullopt;
  return std::string_view(*text);
}

}  // namespace app_lib::commands::detail
