#include "calyra_core/error.h"

namespace calyra_core {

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
