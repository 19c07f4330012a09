// The pull records: PullRequest (sent to "/api/sync/pull") and PullResponse
// (read back).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "calyra_core/json/reader.h"
#include "calyra_sync/sync_operation.h"

namespace calyra_sync {

// {"device_id":…,"last_seq":…} followed by the optional members that are set.
struct PullRequest {
  std::string device_id;
  std::int64_t last_seq = 0;
  std::optional<std::string> client_version;
  std::optional<std::string> platform;  // platform_name() on this build
  std::optional<std::string> device_name;
};

std::string to_json(const PullRequest& request);

struct PullResponse {
  std::vector<SyncOperation> operations;  // required; null is refused
  std::int64_t latest_seq = 0;
  std::optional<std::uint64_t> usage_bytes;
  std::optional<std::uint64_t> quota_bytes;
};

// The whole response body; one operation that does not read fails it all.
calyra_core::json::Result<PullResponse> parse_pull_response(std::string_view body);

}  // namespace calyra_sync
