/*
 * Gives core errors a text prefixed by their kind, and counts as transient only database errors
 * whose SQLite code EngineError lists as such.
 */
#include "calyra_core/error.h"

#include "calyra_core/engine_error.h"

namespace calyra_core {

bool CoreError::is_transient() const {
  return kind_ == Kind::Sqlite && EngineError::is_transient_sqlite_code(code_);
}

std::string CoreError::display() const {
  switch (kind_) {
    case Kind::Sqlite:
      return "sqlite: " + message_;
    case Kind::Migration:
      return "migration: " + message_;
    case Kind::Path:
      return "path: " + message_;
    case Kind::InvalidArg:
      return "invalid argument: " + message_;
  }
  return message_;
}

}  // namespace calyra_core
