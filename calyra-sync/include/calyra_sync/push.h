// The push records: PushRequest (sent to "/api/sync/push") and PushResponse
// with its RejectedOp list (read back).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "calyra_core/json/reader.h"
#include "calyra_sync/sync_operation.h"

namespace calyra_sync {

// {"device_id":…,"operations":[…]}; no operation carries "seq".
struct PushRequest {
  std::string device_id;
  std::vector<SyncOperation> operations;
};

std::string to_json(const PushRequest& request);

// One operation of the batch that the server refused.
struct RejectedOp {
  std::uint64_t index = 0;
  std::string entity_uuid;
  std::string error;  // the server's reason

  bool operator==(const RejectedOp&) const = default;
};

struct PushResponse {
  std::int64_t latest_seq = 0;
  std::vector<RejectedOp> rejected;  // absent reads as empty; null is refused
  std::optional<std::uint64_t> usage_bytes;
  std::optional<std::uint64_t> quota_bytes;
};

// The whole response body; only white space may follow the document.
calyra_core::json::Result<PushResponse> parse_push_response(std::string_view body);

}  // namespace calyra_sync
