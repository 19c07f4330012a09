/*
 * Applies creates and deletes of the links that tie an entity, given by kind and uuid, to a row of
 * note_tags. Each writes its own row first and then has link_key::settle work out all links with
 * the same kind, entity and tag, so that at most one stays live. Updates are ignored.
 */
#include "calyra_sync_engine/appliers/entity_tag.h"

#include "try.h"
#include "calyra_sync_engine/link_key.h"

namespace calyra_sync_engine::entity_tag {
namespace {

using calyra_core::parse::parse_obj;
using calyra_core::parse::string_member;

EngineResult<void> create(SqlConn& conn, std::string_view uuid, OptText value, std::string_view ts) {
  LET(obj, parse_obj(value));
  LET(found, calyra_core::util::exists(conn, "SELECT 1 FROM entity_tags WHERE uuid = ?1", uuid));
  if (found) return {};
  const std::string* kind = string_member(obj, "entity_kind");
  const std::string* entity = string_member(obj, "entity_uuid");
  const std::string* tag = string_member(obj, "tag_uuid");
  if (!kind || !entity || !tag) return {};
  // Stored under a tag deleted meanwhile too, as on the devices where it
  // came first: settling the key then ends it with the tag.
  LET(tag_id, resolve_id(conn, "SELECT id FROM note_tags WHERE uuid = ?1", tag));
  if (!tag_id) return {};
  TRY(run(conn,
          "INSERT INTO entity_tags (uuid, entity_kind, entity_uuid, tag_id, created_at, updated_at) "
          "VALUES (?1, ?2, ?3, ?4, ?5, ?5)",
          {uuid, *kind, *entity, *tag_id, ts}));
  return link_key::settle(conn, link_key::Family::EntityTag, uuid);
}

EngineResult<void> delete_entity_tag(SqlConn& conn, std::string_view uuid, std::string_view ts) {
  TRY(run(conn, "UPDATE entity_tags SET " TOMBSTONE_TIMES("entity_tags", "entity_tag", "?1") " WHERE uuid = ?2 AND (deleted_at IS NULL OR deleted_at > ?1)",
          {ts, uuid}));
  // This delete is not in the history yet, so settle needs its ts. With links a and b of one key
  // created at times 1 and 2, deleting a at 3 ends b at 3 too, as b was not created after the
  // removal.
  return link_key::settle(conn, link_key::Family::EntityTag, uuid, ts);
}

}  // namespace

EngineResult<void> apply_entity_tag(SqlConn& conn, std::string_view uuid, std::string_view op, OptText field,
                                    OptText value, std::string_view ts) {
  return apply_op(conn, "entity_tag", {create, ignore_update, delete_entity_tag}, uuid, op, field, value, ts);
}

}  // namespace calyra_sync_engine::entity_tag
