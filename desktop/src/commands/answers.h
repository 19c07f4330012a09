// What the command bodies share when they turn a service's answer into
// theirs.
#pragma once

#include <algorithm>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace app_lib::commands::detail {

// A change that answers nothing answers null, whatever the service returned.
template <class T, class E>
std::expected<std::monostate, E> as_null(std::expected<T, E> result) {
  if (!result) return std::unexpected(std::move(result.error()));
  return std::monostate{};
}

// The rows of a read as interface records, in the read's order.
template <class Dto, class Row, class E>
std::expected<std::vector<Dto>, E> as_records(std::expected<std::vector<Row>, E> rows) {
  if (!rows) return std::unexpected(std::move(rows.error()));
  std::vector<Dto> out;
  out.reserve(rows->size());
  for (auto& row : *rows) out.push_back(Dto::from(std::move(row)));
  return out;
}

// An optional argument as the optional view the services take.
inline std::optional<std::string_view> view_of(const std::optional<std::string>& text) {
  if (!text) return std::nullopt;
  return std::string_view(*text);
}

}  // namespace app_lib::commands::detail
