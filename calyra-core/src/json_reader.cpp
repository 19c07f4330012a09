#include "json_reader.h"

#include <limits>

#include "calyra_core/json/reader.h"

namespace calyra_core::parse::detail {

std::expected<Json, std::string> read_json(std::string_view text) {
  auto v = json::parse_value(text);
  if (!v) return std::unexpected(v.error().display());
  return std::move(*v);
}

std::optional<std::int64_t> as_i64(const Json& v) {
  if (v.is_number_unsigned()) {
    const auto u = v.get<std::uint64_t>();
    if (u <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
      return static_cast<std::int64_t>(u);
    }
    return std::nullopt;
  }
  if (v.is_number_integer()) return v.get<std::int64_t>();
  return std::nullopt;
}

}  // namespace calyra_core::parse::detail
