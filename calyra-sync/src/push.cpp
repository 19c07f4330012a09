/*
 * Writes a batch of operations as one push request and reads the server's answer, with the
 * operations it refused. Each record read here pairs a field table with a switch on the position
 * in that table, and an error in one list entry fails the whole response.
 */
#include "calyra_sync/push.h"

#include "calyra_core/json/writer.h"

namespace calyra_sync {

namespace json = calyra_core::json;

std::string to_json(const PushRequest& request) {
  json::Writer out;
  out.begin_object().member("device_id", request.device_id).key("operations").begin_array();
  // All operations go into the one open writer, so each becomes a nested object in batch order; an
  // empty batch leaves "operations":[].
  for (const auto& op : request.operations) write_operation(out, op);
  out.end_array().end_object();
  return out.take();
}

namespace {

// Positions match the cases in read_rejected: [4,"v","worse"] gives index 4, entity_uuid "v" and
// error "worse".
constexpr json::Field kRejectedFields[] = {
    {"index", json::Need::Required},
    {"entity_uuid", json::Need::Required},
    {"error", json::Need::Required},
};

json::Result<RejectedOp> read_rejected(json::Reader& in) {
  RejectedOp op;
  auto done = in.read_struct({"RejectedOp", kRejectedFields},
                             [&](std::size_t i, json::Reader& r) -> json::Result<void> {
                               switch (i) {
                                 case 0: return json::assign(op.index, r.read_u64());
                                 case 1: return json::assign(op.entity_uuid, r.read_string());
                                 default: return json::assign(op.error, r.read_string());
                               }
                             });
  if (!done) return calyra::unexpected(done.error());
  return op;
}

// Kept in step with the switch in parse_push_response. Only latest_seq is required, so [7] is a
// complete response while [] is refused.
constexpr json::Field kResponseFields[] = {
    {"latest_seq", json::Need::Required},
    {"rejected", json::Need::Defaulted},
    {"usage_bytes", json::Need::Defaulted},
    {"quota_bytes", json::Need::Defaulted},
};

}  // namespace

json::Result<PushResponse> parse_push_response(std::string_view body) {
  return json::parse_struct<PushResponse>(
      body, {"PushResponse", kResponseFields},
      [](PushResponse& response, std::size_t i, json::Reader& r) -> json::Result<void> {
        switch (i) {
          case 0: return json::assign(response.latest_seq, r.read_i64());
          case 1: return json::assign_list(response.rejected, r, read_rejected);
          case 2: return json::assign_optional(response.usage_bytes, r, &json::Reader::read_u64);
          default: return json::assign_optional(response.quota_bytes, r, &json::Reader::read_u64);
        }
      });
}

}  // namespace calyra_sync
