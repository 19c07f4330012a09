#include "calyra_core/engine_error.h"

#include "calyra_core/error.h"

namespace calyra_core {

std::string EngineError::display() const {
  switch (kind_) {
    case Kind::InvalidArgument:
      return "invalid argument: " + text_;
    case Kind::Backend:
      return "backend: " + text_;
    case Kind::UnknownField:
      return "unknown " + entity_ + " update field: " + text_;
  }
  return text_;
}

CoreError CoreError::from_engine_error(const EngineError& e) {
  // The engine's own prefix is dropped, so a database failure reads
  // "invalid argument: " + SQLite's message rather than "... backend: ...".
  if (e.kind() == EngineError::Kind::UnknownField) return invalid_arg(e.display());
  return invalid_arg(e.text());
}

}  // namespace calyra_core
