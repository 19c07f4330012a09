// SyncOperation: one operation as the server and every device exchange it.
//
// Written compact with the members in this order, absent optionals left out:
//   "seq", "device_id", "entity_type", "entity_uuid", "operation", "field",
//   "value", "timestamp".
// "value" is the operation value itself (an object stays an object), never a
// string holding JSON text. A present value that is JSON null is written as
// null; reading cannot tell that from an absent value.
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "calyra_core/json/reader.h"
#include "calyra_core/json/writer.h"
#include "calyra_sync/entity_type.h"

namespace calyra_sync {

struct SyncOperation {
  std::optional<std::int64_t> seq;  // the server's sequence number
  std::string device_id;
  EntityType entity_type = EntityType::Unknown;
  std::string entity_uuid;
  OpKind operation = OpKind::Create;
  std::optional<std::string> field;
  std::optional<nlohmann::json> value;
  std::string timestamp;

  bool operator==(const SyncOperation&) const = default;
};

void write_operation(calyra_core::json::Writer& out, const SyncOperation& op);
std::string to_json(const SyncOperation& op);

// Reads one operation at the reader's place (object or 8-element array).
// An unknown entity type reads as Unknown; an unknown operation fails with
// "unknown variant".
calyra_core::json::Result<SyncOperation> read_operation(calyra_core::json::Reader& in);

// A whole body holding one operation.
calyra_core::json::Result<SyncOperation> parse_operation(std::string_view body);

}  // namespace calyra_sync
