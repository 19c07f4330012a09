/*
 * Writes one operation into a JSON writer and reads it back from an object or an array. The push
 * and pull records reuse write_operation and read_operation for their lists, while to_json and
 * parse_operation wrap the same pair for a single operation, so a change here alters those bodies
 * too.
 */
#include "calyra_sync/sync_operation.h"

namespace calyra_sync {

namespace json = calyra_core::json;

void write_operation(json::Writer& out, const SyncOperation& op) {
  out.begin_object();
  if (op.seq) out.key("seq").integer(*op.seq);
  out.member("device_id", op.device_id)
      .member("entity_type", to_text(op.entity_type))
      .member("entity_uuid", op.entity_uuid)
      .member("operation", to_text(op.operation))
      .member("field", op.field);
  // Tests whether the optional is filled, not what it holds, so a stored JSON null is still
  // written.
  if (op.value) out.key("value").value(*op.value);
  out.member("timestamp", op.timestamp).end_object();
}

std::string to_json(const SyncOperation& op) {
  json::Writer out;
  write_operation(out, op);
  return out.take();
}

namespace {

// read_field switches on these positions, and the array form lists its elements in the same order,
// so reordering changes what is accepted.
constexpr json::Field kFields[] = {
    {"seq", json::Need::Optional},         {"device_id", json::Need::Required},
    {"entity_type", json::Need::Required}, {"entity_uuid", json::Need::Required},
    {"operation", json::Need::Required},   {"field", json::Need::Optional},
    {"value", json::Need::Optional},       {"timestamp", json::Need::Required},
};

json::Result<void> read_field(SyncOperation& op, std::size_t index, json::Reader& in) {
  switch (index) {
    case 0: return json::assign_optional(op.seq, in, &json::Reader::read_i64);
    case 1: return json::assign(op.device_id, in.read_string());
    case 2: {
      // The second argument is the index used for a text not in the table: "gadget" gives 27,
      // Unknown. The original text is not kept, so writing the operation again gives "unknown".
      auto kind = in.read_variant(kEntityTypeTexts, kEntityTypeTexts.size() - 1);
      if (!kind) return calyra::unexpected(kind.error());
      op.entity_type = static_cast<EntityType>(*kind);
      return {};
    }
    case 3: return json::assign(op.entity_uuid, in.read_string());
    case 4: {
      // No fallback index here, so an unlisted operation is an error.
      auto kind = in.read_variant(kOpKindTexts);
      if (!kind) return calyra::unexpected(kind.error());
      op.operation = static_cast<OpKind>(*kind);
      return {};
    }
    case 5: return json::assign_optional(op.field, in, &json::Reader::read_string);
    case 6: return json::assign_optional(op.value, in, &json::Reader::read_value);
    default: return json::assign(op.timestamp, in.read_string());
  }
}

}  // namespace

json::Result<SyncOperation> read_operation(json::Reader& in) {
  SyncOperation op;
  auto done = in.read_struct({"SyncOperation", kFields}, [&](std::size_t i, json::Reader& r) {
    return read_field(op, i, r);
  });
  if (!done) return calyra::unexpected(done.error());
  return op;
}

json::Result<SyncOperation> parse_operation(std::string_view body) {
  return json::parse(body, [](json::Reader& in) { return read_operation(in); });
}

}  // namespace calyra_sync
