// Remote operations as the order tests write them: one operation of the
// wire, its field and value as the server hands them on.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "support/apply_fixture.h"

namespace calyra_sync_engine::testing {

struct Op {
  std::string type, uuid, op;
  std::optional<std::string> field, value;
  std::string ts;
};

inline Op create(std::string type, std::string uuid, std::string value, std::string_view ts = kT0) {
  return {std::move(type), std::move(uuid), "create", std::nullopt, std::move(value), std::string(ts)};
}
inline Op update(std::string type, std::string uuid, std::string field, std::string value, std::string_view ts) {
  return {std::move(type), std::move(uuid), "update", std::move(field), std::move(value), std::string(ts)};
}
inline Op deletion(std::string type, std::string uuid, std::string_view ts) {
  return {std::move(type), std::move(uuid), "delete", std::nullopt, std::nullopt, std::string(ts)};
}

}  // namespace calyra_sync_engine::testing
