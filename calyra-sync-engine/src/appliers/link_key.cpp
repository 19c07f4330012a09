#include "calyra_sync_engine/link_key.h"

#include "try.h"

namespace calyra_sync_engine::link_key {
namespace {

// The deletes of the key's link x, as the history holds them, with ?2 the
// delete of the settled link ?1 being applied now (not recorded yet).
#define OWN_DELETES(entity)                                                                                \
  "SELECT h.op_timestamp AS t FROM history_log h WHERE h.entity_uuid = x.uuid AND h.entity_type = '" entity \
  "' AND h.operation = 'delete' UNION ALL SELECT ?2 WHERE ?2 IS NOT NULL AND x.uuid = ?1"

// One statement sets every link of the key as the header says, from its
// links (x), the removal time, the live link, the settled end of each link
// without its parents, and that end capped by the parents' earliest delete.
// The key's links are read first and their deletes through the history's
// uuid index: the planner otherwise read every delete in the history.
#define LINK_KEY_SETTLE(table, entity, same_key, parents_removed)                                              \
  "WITH x AS (SELECT x.id, x.uuid, x.created_at AS c, (SELECT MIN(t) FROM (" OWN_DELETES(entity) ")) AS first, " \
  "(SELECT MAX(t) FROM (" OWN_DELETES(entity) ")) AS last FROM " table " k CROSS JOIN " table " x ON " same_key  \
  " WHERE k.uuid = ?1), removal AS (SELECT COALESCE(MAX(MAX(last, c)), '') AS r FROM x WHERE last IS NOT NULL), " \
  "winner AS (SELECT x.uuid, x.c FROM x, removal WHERE x.c > removal.r ORDER BY x.uuid LIMIT 1), "              \
  "parents AS (SELECT " parents_removed " AS p FROM " table " k WHERE k.uuid = ?1), "                         \
  "settled AS (SELECT x.id, CASE WHEN x.uuid = w.uuid THEN NULL WHEN x.first IS NOT NULL THEN MAX(x.c, x.first) " \
  "WHEN w.uuid IS NOT NULL THEN MAX(x.c, w.c) ELSE MAX(x.c, removal.r) END AS d FROM x CROSS JOIN removal "       \
  "LEFT JOIN winner w), ends AS (SELECT s.id, CASE WHEN p.p IS NULL THEN s.d WHEN s.d IS NULL THEN p.p "         \
  "ELSE MIN(s.d, p.p) END AS d FROM settled s CROSS JOIN parents p) "                                           \
  "UPDATE " table " SET deleted_at = ends.d, updated_at = CASE WHEN ends.d IS NOT NULL THEN "                   \
  "MAX(" OWN_WRITES_OF(table, entity) ", ends.d) WHEN " table ".deleted_at IS NULL THEN " table ".updated_at "  \
  "ELSE " OWN_WRITES_OF(table, entity) " END FROM ends WHERE " table ".id = ends.id"

// The earliest delete time among the named parent rows (NULL while all are
// live).
#define EARLIEST_DELETE_OF(rows) "(SELECT MIN(deleted_at) FROM (" rows "))"

constexpr std::string_view kPageTags = LINK_KEY_SETTLE(
    "note_page_tags", "note_page_tag", "x.page_id = k.page_id AND x.tag_id = k.tag_id",
    EARLIEST_DELETE_OF("SELECT deleted_at FROM note_pages WHERE id = k.page_id UNION ALL SELECT deleted_at FROM "
                       "note_tags WHERE id = k.tag_id"));
constexpr std::string_view kEntityTags = LINK_KEY_SETTLE(
    "entity_tags", "entity_tag",
    "x.entity_kind = k.entity_kind AND x.entity_uuid = k.entity_uuid AND x.tag_id = k.tag_id",
    EARLIEST_DELETE_OF("SELECT deleted_at FROM note_tags WHERE id = k.tag_id"));
constexpr std::string_view kProjectLinks = LINK_KEY_SETTLE(
    "project_links", "project_link", "x.pred_id = k.pred_id AND x.succ_id = k.succ_id",
    EARLIEST_DELETE_OF("SELECT deleted_at FROM project_items WHERE id IN (k.pred_id, k.succ_id)"));

#undef EARLIEST_DELETE_OF
#undef LINK_KEY_SETTLE
#undef OWN_DELETES

std::string_view statement_of(Family family) {
  switch (family) {
    case Family::PageTag:
      return kPageTags;
    case Family::EntityTag:
      return kEntityTags;
    case Family::ProjectLink:
      break;
  }
  return kProjectLinks;
}

}  // namespace

EngineResult<void> settle(SqlConn& conn, Family family, std::string_view uuid, OptText removed_at) {
  return run(conn, statement_of(family), {SqlValue(uuid), removed_at ? SqlValue(*removed_at) : SqlValue()});
}

}  // namespace calyra_sync_engine::link_key
