// CoreError: the error value every data-core operation returns.
//
// Four kinds, each with a fixed display prefix:
//   Sqlite     "sqlite: "            + SQLite's own message
//   Migration  "migration: "         + the runner's description
//   Path       "path: "              + a fixed phrase or the OS error text
//   InvalidArg "invalid argument: "  + a model rule text
// The command layer hands display() to the web interface unchanged, so the
// texts are part of the interface.
#pragma once

#include "calyra_core/expected.h"
#include <optional>
#include <string>
#include <utility>

namespace calyra_core {

class EngineError;

class CoreError {
 public:
  enum class Kind { Sqlite, Migration, Path, InvalidArg };

  // SQLite's result code reported for a single-row lookup that found nothing.
  static constexpr int kNoRowsCode = -1;

  static CoreError sqlite(int code, std::string message) {
    return CoreError(Kind::Sqlite, std::move(message), code);
  }
  // The lookup-without-a-row error: "sqlite: Query returned no rows".
  static CoreError no_rows() { return sqlite(kNoRowsCode, "Query returned no rows"); }
  static CoreError migration(std::string description) {
    return CoreError(Kind::Migration, std::move(description), 0);
  }
  static CoreError path(std::string text) { return CoreError(Kind::Path, std::move(text), 0); }
  static CoreError invalid_arg(std::string text) {
    return CoreError(Kind::InvalidArg, std::move(text), 0);
  }
  // An error of the change applier's services, as the data core reports it:
  // InvalidArg, carrying the engine's text without its "backend: " or
  // "invalid argument: " prefix (an unknown field carries its whole display);
  // only a transient failure of the database itself (EngineError::Transient)
  // stays Sqlite with SQLite's code and message, so is_transient() holds.
  static CoreError from_engine_error(const EngineError& e);

  Kind kind() const { return kind_; }
  // The message without its prefix.
  const std::string& message() const { return message_; }
  // SQLite's primary or extended result code for Kind::Sqlite, else 0.
  int sqlite_code() const { return code_; }
  bool is_no_rows() const { return kind_ == Kind::Sqlite && code_ == kNoRowsCode; }
  // A failure of the database itself (busy, locked, full, I/O, out of
  // memory) rather than of the request: the same request may succeed later.
  bool is_transient() const;

  // The text shown to the user, prefix included.
  std::string display() const;

  bool operator==(const CoreError&) const = default;

 private:
  CoreError(Kind kind, std::string message, int code)
      : kind_(kind), message_(std::move(message)), code_(code) {}

  Kind kind_;
  std::string message_;
  int code_;
};

template <class T>
using CoreResult = calyra::expected<T, CoreError>;

// Shorthand for returning an error from a CoreResult function.
inline calyra::unexpected<CoreError> fail(CoreError e) { return calyra::unexpected(std::move(e)); }

// A read of one row as an optional: none when it found no row, any other
// error kept. A failed read must never pass for a missing row: SQLite may
// have rolled back the caller's whole transaction with it.
template <class T>
CoreResult<std::optional<T>> none_if_no_rows(CoreResult<T> r) {
  if (r) return std::optional<T>(std::move(*r));
  if (r.error().is_no_rows()) return std::optional<T>();
  return fail(r.error());
}

}  // namespace calyra_core
