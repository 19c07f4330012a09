/*
 * Builds the shared mutation error from a database failure and turns whichever alternative it
 * holds into text: the two wrapped error types format themselves, while a Database gives back its
 * stored message.
 */
#include "calyra_app_shared/mutations/error.h"

namespace calyra_app_shared::mutations {

MutationError MutationError::database(const calyra_core::CoreError& e) {
  return MutationError(Database{e.sqlite_code(), e.message()});
}

std::string MutationError::display() const {
  struct Display {
    std::string operator()(const calyra_core::CoreError& e) const { return e.display(); }
    std::string operator()(const Database& e) const { return e.message; }
    std::string operator()(const vaults::ResealError& e) const { return e.display(); }
  };
  return std::visit(Display{}, held_);
}

}  // namespace calyra_app_shared::mutations
