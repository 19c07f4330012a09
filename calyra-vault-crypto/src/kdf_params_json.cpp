#include "calyra_vault_crypto/kdf_params_json.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

namespace calyra_vault_crypto {

std::string kdf_params_to_json(const KdfParams& params) {
  // The keys keep field order, which a JSON object writer would sort, so the
  // text is assembled here; only the algorithm name needs escaping.
  const std::string algo =
      nlohmann::json(params.algo).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  return fmt::format(R"({{"algo":{},"m_kib":{},"t":{},"p":{}}})", algo, params.m_kib, params.t, params.p);
}

}  // namespace calyra_vault_crypto
