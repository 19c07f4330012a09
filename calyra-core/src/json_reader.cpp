#include "json_reader.h"

#include <cmath>
#include <limits>

#include "calyra_core/json/reader.h"

namespace calyra_core::parse::detail {

calyra::expected<Json, std::string> read_json(std::string_view text) {
  auto v = json::parse_value(text);
  if (!v) return calyra::unexpected(v.error().display());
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
  // Other clients may write a whole number as 1000.0 or 1e3; it still names
  // that integer. A real fraction, or a value beyond the range, names none.
  if (v.is_number_float()) {
    const double d = v.get<double>();
    // Beyond 2^53 a double no longer names one integer (and an integer
    // literal past the 64-bit range arrives as a double too), so only whole
    // numbers up to there count.
    constexpr double kExact = 9007199254740992.0;
    if (std::isfinite(d) && d == std::trunc(d) && d >= -kExact && d <= kExact) {
      return static_cast<std::int64_t>(d);
    }
  }
  return std::nullopt;
}

}  // namespace calyra_core::parse::detail
