// Any bytes into every server-record reader: a record or an error value
// comes out, never a crash. A pulled operation that reads must also read
// back unchanged from the text the writer makes of it.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "calyra_app_shared/api/account_records.h"
#include "calyra_app_shared/api/auth_records.h"
#include "calyra_app_shared/api/mail_records.h"
#include "calyra_core/json/reader.h"
#include "calyra_sync/pull.h"
#include "calyra_sync/push.h"

namespace {

void check_round_trip(const calyra_sync::SyncOperation& op) {
  std::string text = calyra_sync::to_json(op);
  auto again = calyra_sync::parse_operation(text);
  if (!again || calyra_sync::to_json(*again) != text) {
    std::fprintf(stderr, "operation does not read back: %s\n", text.c_str());
    std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view body(reinterpret_cast<const char*>(data), size);
  namespace api = calyra_app_shared::api;
  if (auto pull = calyra_sync::parse_pull_response(body)) {
    for (const auto& op : pull->operations) check_round_trip(op);
  }
  if (auto op = calyra_sync::parse_operation(body)) check_round_trip(*op);
  (void)calyra_sync::parse_push_response(body);
  (void)api::parse_auth_response(body);
  (void)api::parse_refresh_response(body);
  (void)api::parse_me_response(body);
  (void)api::parse_storage_usage_response(body);
  (void)api::parse_feature_flags_response(body);
  (void)api::parse_oauth_start_response(body);
  (void)api::parse_mail_token_response(body);
  if (auto v = calyra_core::json::parse_value(body)) (void)calyra_core::json::to_compact(*v);
  return 0;
}
