/*
 * Attaches tags to entities and detaches them, recording an operation only when something really
 * changed. Each function changes the link row first, records the operation next and calls
 * settle_link_key last, all within one in_transaction call. If the link already exists, or there
 * is none to remove, it succeeds early without recording or settling.
 */
#include "calyra_app_shared/mutations/entity_tag.h"

#include "calyra_core/models/entity_tag.h"
#include "calyra_core/try.h"
#include "mutations/link_key.h"
#include "mutations/note_refs.h"

namespace calyra_app_shared::mutations {
namespace {

namespace entity_tag = calyra_core::models::entity_tag;
using calyra_core::sql::Connection;

constexpr EntityType kEntityTag = EntityType::EntityTag;
constexpr auto kEntityTagKey = calyra_sync_engine::link_key::Family::EntityTag;

}  // namespace

MutationResult<void> add_entity_tag(const Connection& conn, std::string_view entity_kind,
                                    std::string_view entity_uuid, std::int64_t tag_id, const ResealHook& hook) {
  return in_transaction(conn, [&]() -> MutationResult<void> {
    LET(id, entity_tag::add(conn, entity_kind, entity_uuid, tag_id));
    if (!id) return {};  // the entity carries the tag already
    LET(row, entity_tag::get(conn, *id));
    LET(tag_uuid, refs::tag_uuid(conn, tag_id));
    TRY(record_create_op(conn, kEntityTag, row.uuid,
                         {{"entity_kind", entity_kind}, {"entity_uuid", entity_uuid}, {"tag_uuid", tag_uuid}}, hook));
    // Settling uses the uuid of the row just recorded, so it has to follow the insert and the
    // read-back.
    return settle_link_key(conn, kEntityTagKey, row.uuid);
  });
}

MutationResult<void> remove_entity_tag(const Connection& conn, std::string_view entity_kind,
                                       std::string_view entity_uuid, std::int64_t tag_id, const ResealHook& hook) {
  return in_transaction(conn, [&]() -> MutationResult<void> {
    LET(ts, op_time(conn));
    // The removal yields the uuid under which the deletion is recorded and settled, so it has to
    // run before both.
    LET(smallest, entity_tag::remove(conn, entity_kind, entity_uuid, tag_id, ts));
    if (!smallest) return {};  // the entity does not carry the tag
    TRY(record_delete_op(conn, kEntityTag, *smallest, hook, ts));
    return settle_link_key(conn, kEntityTagKey, *smallest);
  });
}

}  // namespace calyra_app_shared::mutations
