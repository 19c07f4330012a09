// Bodies of the account endpoints, and StorageUsage, the storage record the
// web interface receives (it keeps its snake-case keys).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "calyra_core/json/error.h"

namespace calyra_app_shared::api {

// POST "/api/account/delete"
struct DeleteAccountRequest {
  std::string password;
};
std::string to_json(const DeleteAccountRequest& r);

// GET "/api/account/usage"; percent is read and not passed on.
struct StorageUsageResponse {
  std::uint64_t usage_bytes = 0;
  std::optional<std::uint64_t> quota_bytes;
  std::optional<double> percent;
};
calyra_core::json::Result<StorageUsageResponse> parse_storage_usage_response(std::string_view body);

// GET "/api/account/flags"; an absent list reads as empty, null is refused.
struct FeatureFlagsResponse {
  std::vector<std::string> flags;
};
calyra_core::json::Result<FeatureFlagsResponse> parse_feature_flags_response(std::string_view body);

// {"usage_bytes":N,"quota_bytes":N} with null for an unknown quota.
struct StorageUsage {
  std::uint64_t usage_bytes = 0;
  std::optional<std::uint64_t> quota_bytes;
};
std::string to_json(const StorageUsage& u);

}  // namespace calyra_app_shared::api
