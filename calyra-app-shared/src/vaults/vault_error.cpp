/*
 * Turns whichever cause a VaultError holds into text: overload choice sends base64 decode errors
 * to message() and the other causes to display().
 */
#include "calyra_app_shared/vaults/vault_error.h"

namespace calyra_app_shared::vaults {
namespace {

std::string display_of(const calyra_core::base64::DecodeError& e) { return e.message(); }
template <class E>
std::string display_of(const E& e) {
  return e.display();
}

}  // namespace

std::string VaultError::display() const {
  return std::visit([](const auto& e) { return display_of(e); }, cause_);
}

}  // namespace calyra_app_shared::vaults
