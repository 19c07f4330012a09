/*
 * Writes a pull request as one compact JSON object and reads the server's response back into a
 * record. Reading hands each member to a switch by its position in kFields, and each listed
 * operation goes through read_operation, so one bad operation fails the whole response.
 */
#include "calyra_sync/pull.h"

#include "calyra_core/json/writer.h"

namespace calyra_sync {

namespace json = calyra_core::json;

std::string to_json(const PullRequest& request) {
  json::Writer out;
  out.begin_object()
      .member("device_id", request.device_id)
      .key("last_seq").integer(request.last_seq)
      .member("client_version", request.client_version)
      .member("platform", request.platform)
      .member("device_name", request.device_name)
      .end_object();
  return out.take();
}

namespace {

// The switch below relies on this order, as does the array form: [[],3,5,6] gives latest_seq 3,
// usage_bytes 5 and quota_bytes 6.
constexpr json::Field kFields[] = {
    {"operations", json::Need::Required},
    {"latest_seq", json::Need::Required},
    {"usage_bytes", json::Need::Defaulted},
    {"quota_bytes", json::Need::Defaulted},
};

}  // namespace

json::Result<PullResponse> parse_pull_response(std::string_view body) {
  return json::parse_struct<PullResponse>(
      body, {"PullResponse", kFields},
      [](PullResponse& response, std::size_t i, json::Reader& r) -> json::Result<void> {
        switch (i) {
          case 0: return json::assign_list(response.operations, r, read_operation);
          case 1: return json::assign(response.latest_seq, r.read_i64());
          case 2: return json::assign_optional(response.usage_bytes, r, &json::Reader::read_u64);
          default: return json::assign_optional(response.quota_bytes, r, &json::Reader::read_u64);
        }
      });
}

}  // namespace calyra_sync
