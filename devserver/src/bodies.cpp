/*
 * Turns JSON request bodies into typed values for the route handlers. Each reader pairs a table of
 * fields with a callback that receives a field's position in that table and stores its value, so
 * table order and callback must agree. A body that cannot be read comes back as the error, without
 * partial results.
 */
#include "bodies.h"

namespace devserver {

namespace json = calyra_core::json;

json::Result<std::vector<std::optional<std::string>>> read_strings(std::string_view body, std::string_view record,
                                                                    std::span<const json::Field> fields) {
  // Starts with one empty entry per field, so an optional member that is absent stays none. With
  // the fields email, password and acquisition_source, a body giving password "p" before email "e"
  // still yields {"e", "p", none}.
  std::vector<std::optional<std::string>> out(fields.size());
  auto done = json::parse(body, [&](json::Reader& in) {
    return in.read_struct({record, fields}, [&](std::size_t index, json::Reader& r) {
      // A required member given as null is a wrong type, not an absent value:
      // the routes read required entries without looking.
      if (fields[index].need == json::Need::Required) return json::assign(out[index], r.read_string());
      return json::assign_optional(out[index], r, &json::Reader::read_string);
    });
  });
  if (!done) return std::unexpected(done.error());
  return out;
}

json::Result<calyra_sync::PushRequest> read_push_request(std::string_view body) {
  static constexpr json::Field kFields[] = {{"device_id", json::Need::Required},
                                            {"operations", json::Need::Required}};
  return json::parse_struct<calyra_sync::PushRequest>(
      body, {"PushRequest", kFields},
      [](calyra_sync::PushRequest& r, std::size_t index, json::Reader& in) -> json::Result<void> {
        if (index == 0) return json::assign(r.device_id, in.read_string());
        // Index 1 is the only one left here; a third field in the table would need its own branch.
        return json::assign_list(r.operations, in, calyra_sync::read_operation);
      });
}

json::Result<calyra_sync::PullRequest> read_pull_request(std::string_view body) {
  static constexpr json::Field kFields[] = {
      {"device_id", json::Need::Required},      {"last_seq", json::Need::Required},
      {"client_version", json::Need::Optional}, {"platform", json::Need::Optional},
      {"device_name", json::Need::Optional}};
  return json::parse_struct<calyra_sync::PullRequest>(
      body, {"PullRequest", kFields},
      [](calyra_sync::PullRequest& r, std::size_t index, json::Reader& in) -> json::Result<void> {
        switch (index) {
          case 0: return json::assign(r.device_id, in.read_string());
          case 1: return json::assign(r.last_seq, in.read_i64());
          case 2: return json::assign_optional(r.client_version, in, &json::Reader::read_string);
          case 3: return json::assign_optional(r.platform, in, &json::Reader::read_string);
          // Stands for index 4, device_name. A field appended to the table would land here too
          // unless it gets a case of its own.
          default: return json::assign_optional(r.device_name, in, &json::Reader::read_string);
        }
      });
}

}  // namespace devserver
