#include "calyra_core/engine_error.h"

#include <sqlite3.h>

#include "calyra_core/error.h"

namespace calyra_core {

std::string EngineError::display() const {
  switch (kind_) {
    case Kind::InvalidArgument:
      return "invalid argument: " + text_;
    case Kind::Backend:
    case Kind::Transient:
      return "backend: " + text_;
    case Kind::UnknownField:
      return "unknown " + entity_ + " update field: " + text_;
  }
  return text_;
}

bool EngineError::is_transient_sqlite_code(int sqlite_code) {
  switch (sqlite_code & 0xff) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
    case SQLITE_NOMEM:
    case SQLITE_IOERR:
    case SQLITE_FULL:
      return true;
    default:
      return false;
  }
}

CoreError CoreError::from_engine_error(const EngineError& e) {
  // A failure of the database itself stays a database error, so that the
  // caller can tell it from an operation that can never apply.
  if (e.kind() == EngineError::Kind::Transient) return sqlite(e.sqlite_code(), e.text());
  // The engine's own prefix is dropped, so a database failure reads
  // "invalid argument: " + SQLite's message rather than "... backend: ...".
  if (e.kind() == EngineError::Kind::UnknownField) return invalid_arg(e.display());
  return invalid_arg(e.text());
}

}  // namespace calyra_core
