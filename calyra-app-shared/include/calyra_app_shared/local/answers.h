// What the command bodies share when they turn a service's answer into
// theirs.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "calyra_core/expected.h"

namespace calyra_app_shared::local::detail {

// A change that answers nothing answers null, whatever the service returned.
template <class T, class E>
calyra::expected<std::monostate, E> as_null(calyra::expected<T, E> result) {
  if (!result) return calyra::unexpected(std::move(result.error()));
  return std::monostate{};
}

// One row as its interface record: Dto::from(row) where the record has
// one, else the record made of the row (a record that extends the row).
template <class Dto, class Row>
Dto record_of(Row&& row) {
  if constexpr (requires { Dto::from(std::forward<Row>(row)); }) {
    return Dto::from(std::forward<Row>(row));
  } else {
    return Dto{std::forward<Row>(row)};
  }
}

// The rows of a read as interface records, in the read's order; a record
// that takes its row by value takes over the row's texts.
template <class Dto, class Row, class E>
calyra::expected<std::vector<Dto>, E> as_records(calyra::expected<std::vector<Row>, E> rows) {
  if (!rows) return calyra::unexpected(std::move(rows.error()));
  std::vector<Dto> out;
  out.reserve(rows->size());
  for (Row& row : *rows) out.push_back(record_of<Dto>(std::move(row)));
  return out;
}

// An optional argument as the optional view the services take.
inline std::optional<std::string_view> view_of(const std::optional<std::string>& text) {
  if (!text) return std::nullopt;
  return std::string_view(*text);
}

}  // namespace calyra_app_shared::local::detail
