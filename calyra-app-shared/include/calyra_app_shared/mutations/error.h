// MutationError: what a mutation fails with. It holds exactly one underlying
// error and displays that error's own text, unchanged:
//
//   held error                      display                        raised by
//   calyra_core::CoreError          "sqlite: ...", "invalid        the model write, a read-back,
//                                   argument: ...", ...            record_local_op, the transaction
//   a database error                SQLite's message alone         a sibling query (see
//                                   (no "sqlite: ")                record_sibling_positions)
//   vaults::ResealError             the hook's text ("vault '..'   the vault hook
//                                   is locked", ...)
//
// A CoreError or a ResealError converts implicitly, so TRY and LET pass
// either on inside a function that returns a MutationResult. The command
// body turns the error into text with display().
#pragma once

#include "calyra_core/expected.h"
#include <string>
#include <variant>

#include "calyra_app_shared/vaults/reseal_hook.h"
#include "calyra_core/error.h"

namespace calyra_app_shared::mutations {

class MutationError {
 public:
  MutationError(calyra_core::CoreError e) : held_(std::move(e)) {}
  MutationError(vaults::ResealError e) : held_(std::move(e)) {}
  // An error of the database itself, shown with SQLite's message alone.
  static MutationError database(const calyra_core::CoreError& e);

  std::string display() const;

  // The held model or log error, else null (also for a database error).
  const calyra_core::CoreError* core_error() const { return std::get_if<calyra_core::CoreError>(&held_); }
  // The held hook error, else null.
  const vaults::ResealError* hook_error() const { return std::get_if<vaults::ResealError>(&held_); }

  bool operator==(const MutationError&) const = default;

 private:
  struct Database {
    int code;
    std::string message;
    bool operator==(const Database&) const = default;
  };
  explicit MutationError(Database e) : held_(std::move(e)) {}

  std::variant<calyra_core::CoreError, Database, vaults::ResealError> held_;
};

template <class T>
using MutationResult = calyra::expected<T, MutationError>;

}  // namespace calyra_app_shared::mutations
