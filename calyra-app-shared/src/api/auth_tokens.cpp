/*
 * Reads the user id out of an access token's payload, without looking at its signature. The
 * payload is cut out, decoded from unpadded base64url and parsed as JSON, and a failure at any
 * step gives nullopt.
 */
#include "calyra_app_shared/api/auth_tokens.h"

#include "calyra_core/base64.h"
#include "calyra_core/json/reader.h"

namespace calyra_app_shared::api {

std::optional<std::string> decode_token_user_id(std::string_view access_token) {
  // header "." payload [ "." signature, which keeps any further dots ]
  const auto first_dot = access_token.find('.');
  if (first_dot == std::string_view::npos) return std::nullopt;
  std::string_view payload = access_token.substr(first_dot + 1);
  // For "h.p.s" the payload is "p"; for "h.p", with no second dot, it is the whole rest.
  if (const auto second_dot = payload.find('.'); second_dot != std::string_view::npos) {
    payload = payload.substr(0, second_dot);
  }
  const auto bytes = calyra_core::base64::decode_url_unpadded(payload);
  if (!bytes) return std::nullopt;
  const std::string_view text(reinterpret_cast<const char*>(bytes->data()), bytes->size());
  const auto value = calyra_core::json::parse_value(text);
  if (!value || !value->is_object()) return std::nullopt;
  const auto sub = value->find("sub");
  if (sub == value->end() || !sub->is_string()) return std::nullopt;
  // The id is returned as found; adopt_session checks whether it can serve as a file name.
  return sub->get<std::string>();
}

}  // namespace calyra_app_shared::api
