/*
 * Links tags to entities, which are named by a kind and a uuid instead of a row id. A link counts
 * as present while its deleted_at is NULL; add checks for such a row and remove marks it deleted.
 */
#include "calyra_core/models/entity_tag.h"

#include "models/model_support.h"

// A macro, because the queries join it to the literals around it at compile time, which a constant
// could not do.
#define ENTITY_TAG_COLUMNS "id, uuid, entity_kind, entity_uuid, tag_id, created_at, updated_at, deleted_at"

namespace calyra_core::models::entity_tag {

EntityTag EntityTag::from_row(const sql::Row& row) {
  return EntityTag{
      .id = row.get<std::int64_t>("id"),
      .uuid = row.get<std::string>("uuid"),
      .entity_kind = row.get<std::string>("entity_kind"),
      .entity_uuid = row.get<std::string>("entity_uuid"),
      .tag_id = row.get<std::int64_t>("tag_id"),
      .created_at = row.get<std::string>("created_at"),
      .updated_at = row.get<std::string>("updated_at"),
      .deleted_at = row.get<std::optional<std::string>>("deleted_at"),
  };
}

// The check looks at live rows only, so a link removed earlier does not count as present. The two
// statements number their values differently: in the INSERT ?1 is the uuid, which moves kind,
// entity and tag to ?2 to ?4.
CoreResult<std::optional<std::int64_t>> add(const sql::Connection& conn, std::string_view entity_kind,
                                            std::string_view entity_uuid, std::int64_t tag_id) {
  return detail::link_once(conn,
                          "SELECT EXISTS(SELECT 1 FROM entity_tags WHERE entity_kind = ?1 AND entity_uuid = ?2 "
                          "AND tag_id = ?3 AND deleted_at IS NULL)",
                          "INSERT INTO entity_tags (uuid, entity_kind, entity_uuid, tag_id) VALUES (?1, ?2, ?3, ?4)",
                          {entity_kind, entity_uuid, tag_id});
}

CoreResult<EntityTag> get(const sql::Connection& conn, std::int64_t id) {
  return conn.query_one("SELECT " ENTITY_TAG_COLUMNS " FROM entity_tags WHERE id = ?1", {id}, EntityTag::from_row);
}

CoreResult<std::vector<EntityTag>> list(const sql::Connection& conn) {
  return conn.query_map("SELECT " ENTITY_TAG_COLUMNS " FROM entity_tags WHERE deleted_at IS NULL ORDER BY uuid ASC",
                        {}, EntityTag::from_row);
}

// The SELECT picks the lowest uuid among the live matches, while the UPDATE marks every one of
// them, so duplicates of a link go together. MAX keeps updated_at from moving back: a row updated
// at 10:05 and removed with ts 10:03 gets deleted_at 10:03 but keeps updated_at 10:05.
CoreResult<std::optional<std::string>> remove(const sql::Connection& conn, std::string_view entity_kind,
                                              std::string_view entity_uuid, std::int64_t tag_id, std::string_view ts) {
  return detail::unlink_all(conn,
                           "SELECT uuid FROM entity_tags WHERE entity_kind = ?1 AND entity_uuid = ?2 AND tag_id = ?3 "
                           "AND deleted_at IS NULL ORDER BY uuid LIMIT 1",
                           "UPDATE entity_tags SET deleted_at = ?4, updated_at = MAX(updated_at, ?4) "
                           "WHERE entity_kind = ?1 AND entity_uuid = ?2 AND tag_id = ?3 AND deleted_at IS NULL",
                           {entity_kind, entity_uuid, tag_id}, ts);
}

}  // namespace calyra_core::models::entity_tag
