// EngineError: the error of the remote change applier and of the services it
// shares with the data core (the operation clock, the history writer, the
// lookups and value decoders).
//
// Four kinds, each with its display text:
//   InvalidArgument  "invalid argument: " + text   malformed operation values,
//                                                  unknown operation names, ...
//   Backend          "backend: " + SQLite's message  a statement that failed on
//                                                  its own terms (a constraint,
//                                                  a missing column, ...)
//   Transient        "backend: " + SQLite's message  the database itself failed
//                                                  (busy, locked, full, I/O, out
//                                                  of memory): the same work may
//                                                  succeed later, so a caller that
//                                                  would skip a failed operation
//                                                  for good must stop and retry
//   UnknownField     "unknown " + entity + " update field: " + field
//
// Where the data core calls into this code it returns CoreError; the
// conversion is CoreError::from_engine_error, under which every engine error
// but Transient displays as "invalid argument: " followed by the engine's
// text (Transient becomes CoreError::Sqlite, see error.h).
#pragma once

#include "calyra_core/expected.h"
#include <string>
#include <utility>

namespace calyra_core {

class EngineError {
 public:
  enum class Kind { InvalidArgument, Backend, UnknownField, Transient };

  static EngineError invalid_argument(std::string text) {
    return EngineError(Kind::InvalidArgument, std::move(text), {}, 0);
  }
  // `sqlite_code` is SQLite's (extended) result code when SQLite reported the
  // failure, else 0; it lets callers tell a busy or full database from a
  // statement that can never succeed.
  static EngineError backend(std::string message, int sqlite_code = 0) {
    return EngineError(Kind::Backend, std::move(message), {}, sqlite_code);
  }
  // A failure of the database itself, which may pass: see the kinds above.
  static EngineError transient(std::string message, int sqlite_code) {
    return EngineError(Kind::Transient, std::move(message), {}, sqlite_code);
  }
  // SQLite's failure with `sqlite_code`: Transient for a busy, locked, full,
  // failing (I/O) or out-of-memory database, else Backend.
  static EngineError from_sqlite(std::string message, int sqlite_code) {
    return is_transient_sqlite_code(sqlite_code) ? transient(std::move(message), sqlite_code)
                                                 : backend(std::move(message), sqlite_code);
  }
  static EngineError unknown_field(std::string entity, std::string field) {
    return EngineError(Kind::UnknownField, std::move(field), std::move(entity), 0);
  }

  Kind kind() const { return kind_; }
  // InvalidArgument, Backend and Transient: the carried text. UnknownField:
  // the field.
  const std::string& text() const { return text_; }
  // UnknownField: the entity name; empty otherwise.
  const std::string& entity() const { return entity_; }
  int sqlite_code() const { return code_; }
  bool is_transient() const { return kind_ == Kind::Transient; }

  // Whether SQLite's (primary or extended) result code reports a failure of
  // the database rather than of the statement: SQLITE_BUSY, SQLITE_LOCKED,
  // SQLITE_NOMEM, SQLITE_IOERR or SQLITE_FULL.
  static bool is_transient_sqlite_code(int sqlite_code);

  std::string display() const;

  bool operator==(const EngineError&) const = default;

 private:
  EngineError(Kind kind, std::string text, std::string entity, int code)
      : kind_(kind), text_(std::move(text)), entity_(std::move(entity)), code_(code) {}

  Kind kind_;
  std::string text_;
  std::string entity_;
  int code_;
};

template <class T>
using EngineResult = calyra::expected<T, EngineError>;

inline calyra::unexpected<EngineError> engine_fail(EngineError e) { return calyra::unexpected(std::move(e)); }

}  // namespace calyra_core
