#include "calyra_app_shared/vaults/reseal_hook.h"

namespace calyra_app_shared::vaults {

ResealResult vault_reseal_hook(const calyra_core::sql::Connection&, std::string_view, std::string_view,
                               std::string_view, std::optional<std::string_view>,
                               std::optional<std::string_view>) {
  return false;
}

}  // namespace calyra_app_shared::vaults
