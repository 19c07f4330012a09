/*
 * Converts account requests and responses to and from JSON text. The two writers build their
 * objects member by member, and the two parsers hand parse_struct a field table with a callback
 * that stores each member as it is read.
 */
#include "calyra_app_shared/api/account_records.h"

#include "calyra_core/json/reader.h"
#include "calyra_core/json/writer.h"

namespace calyra_app_shared::api {

namespace json = calyra_core::json;

std::string to_json(const DeleteAccountRequest& r) {
  json::Writer out;
  out.begin_object().member("password", r.password).end_object();
  return out.take();
}

std::string to_json(const StorageUsage& u) {
  json::Writer out;
  out.begin_object().key("usage_bytes").unsigned_integer(u.usage_bytes).key("quota_bytes");
  // The key is already written at this point, so both branches must write a value: without a quota
  // the member is an explicit null, not left out.
  if (u.quota_bytes) {
    out.unsigned_integer(*u.quota_bytes);
  } else {
    out.null();
  }
  out.end_object();
  return out.take();
}

json::Result<StorageUsageResponse> parse_storage_usage_response(std::string_view body) {
  static constexpr json::Field kFields[] = {{"usage_bytes", json::Need::Required},
                                            {"quota_bytes", json::Need::Defaulted},
                                            {"percent", json::Need::Defaulted}};
  return json::parse_struct<StorageUsageResponse>(
      body, {"StorageUsageResponse", kFields},
      [](StorageUsageResponse& u, std::size_t i, json::Reader& r) -> json::Result<void> {
        // The index is a position in kFields, so the cases must follow that table's order;
        // reordering only one of them would store a value in the wrong member.
        switch (i) {
          case 0: return json::assign(u.usage_bytes, r.read_u64());
          case 1: return json::assign_optional(u.quota_bytes, r, &json::Reader::read_u64);
          default: return json::assign_optional(u.percent, r, &json::Reader::read_f64);
        }
      });
}

json::Result<FeatureFlagsResponse> parse_feature_flags_response(std::string_view body) {
  static constexpr json::Field kFields[] = {{"flags", json::Need::Defaulted}};
  return json::parse_struct<FeatureFlagsResponse>(
      body, {"FeatureFlagsResponse", kFields}, [](FeatureFlagsResponse& f, std::size_t, json::Reader& r) {
        // The index is ignored because the table has a single field.
        return json::assign_list(f.flags, r, &json::Reader::read_string);
      });
}

}  // namespace calyra_app_shared::api
