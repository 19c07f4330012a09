// Small shapes of command answers shared by the command bodies.
#pragma once

#include <expected>
#include <utility>
#include <variant>
#include <vector>

namespace app_lib::commands {

// The answer of a command without a value (JSON null) from a step that
// returns nothing: std::monostate on success, the step's error otherwise.
template <class E>
std::expected<std::monostate, E> null_answer(std::expected<void, E> result) {
  if (!result) return std::unexpected(std::move(result.error()));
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

// The rows of a model read as interface records, in the read's order.
template <class Dto, class Row, class E>
std::expected<std::vector<Dto>, E> records_of(std::expected<std::vector<Row>, E> rows) {
  if (!rows) return std::unexpected(std::move(rows.error()));
  std::vector<Dto> out;
  out.reserve(rows->size());
  for (auto& row : *rows) out.push_back(record_of<Dto>(std::move(row)));
  return out;
}

}  // namespace app_lib::commands
