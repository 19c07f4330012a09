#include "calyra_sync_engine/link_key.h"

#include "try.h"

namespace calyra_sync_engine::link_key {
namespace {

// The statements of one family. Each names the settled link as k and the
// links of its key as x; ?1 is the settled link's uuid.
struct Statements {
  // Whether the key's parents are live, and its removal time ('' for none),
  // with ?2 the removal being applied now (NULL for none).
  std::string_view state;
  // The uuid and create time of the live link, with ?2 the removal time.
  std::string_view winner;
  // Retires every other live link of the key (?3 the winner, NULL for none)
  // at the later of its create and ?2: the winner's create, or the removal
  // time where none is left.
  std::string_view retire;
  // Makes the link ?1 live again, at the time of its latest own write.
  std::string_view revive;
};

// The statements of a family from its table, entity type, the test that x
// has k's key, and the test that the key's parents are live. The removal
// time reads the key's links first and their deletes through the history's
// uuid index (CROSS JOIN keeps that order): the planner otherwise read
// every delete in the history for each settle.
#define LINK_KEY_STATEMENTS(table, entity, same_key, parents_live)                                              \
  Statements {                                                                                                   \
    "SELECT " parents_live ", MAX(COALESCE((SELECT MAX(MAX(h.op_timestamp, x.created_at)) FROM " table " x "    \
    "CROSS JOIN history_log h ON h.entity_uuid = x.uuid AND h.entity_type = '" entity "' AND h.operation = "    \
    "'delete' WHERE " same_key "), ''), COALESCE(MAX(?2, k.created_at), '')) FROM " table " k WHERE k.uuid = ?1", \
        "SELECT x.uuid, x.created_at FROM " table " k JOIN " table " x ON " same_key " WHERE k.uuid = ?1 "      \
        "AND x.created_at > ?2 ORDER BY x.uuid LIMIT 1",                                                         \
        "UPDATE " table " SET deleted_at = MAX(created_at, ?2), updated_at = MAX(updated_at, created_at, ?2) "     \
        "WHERE deleted_at IS NULL AND uuid IS NOT ?3 AND id IN (SELECT x.id FROM " table " k JOIN " table        \
        " x ON " same_key " WHERE k.uuid = ?1)",                                                                 \
        "UPDATE " table " SET deleted_at = NULL, updated_at = " OWN_WRITES_OF(table, entity) " WHERE uuid = ?1 "  \
        "AND deleted_at IS NOT NULL",                                                                            \
  }

#define LIVE_TAG "EXISTS(SELECT 1 FROM note_tags t WHERE t.id = k.tag_id AND t.deleted_at IS NULL)"
#define LIVE_ITEM(column) \
  "EXISTS(SELECT 1 FROM project_items i WHERE i.id = k." column " AND i.deleted_at IS NULL)"

constexpr Statements kPageTags = LINK_KEY_STATEMENTS(
    "note_page_tags", "note_page_tag", "x.page_id = k.page_id AND x.tag_id = k.tag_id",
    "(EXISTS(SELECT 1 FROM note_pages p WHERE p.id = k.page_id AND p.deleted_at IS NULL) AND " LIVE_TAG ")");
constexpr Statements kEntityTags = LINK_KEY_STATEMENTS(
    "entity_tags", "entity_tag",
    "x.entity_kind = k.entity_kind AND x.entity_uuid = k.entity_uuid AND x.tag_id = k.tag_id", LIVE_TAG);
constexpr Statements kProjectLinks =
    LINK_KEY_STATEMENTS("project_links", "project_link", "x.pred_id = k.pred_id AND x.succ_id = k.succ_id",
                        "(" LIVE_ITEM("pred_id") " AND " LIVE_ITEM("succ_id") ")");

#undef LIVE_ITEM
#undef LIVE_TAG
#undef LINK_KEY_STATEMENTS

const Statements& statements_of(Family family) {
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
  const Statements& sql = statements_of(family);
  LET(state, conn.query_opt(sql.state, {SqlValue(uuid), removed_at ? SqlValue(*removed_at) : SqlValue()}));
  // A link not stored, or one whose page, tag or items went: their deletes
  // took every link of the key for good.
  const std::int64_t* parents_live = state && state->size() >= 2 ? state->at(0).integer() : nullptr;
  if (!parents_live || *parents_live == 0) return {};
  const std::string* removal = state->at(1).text();
  const SqlValue removed = SqlValue(removal ? *removal : std::string());
  LET(found, conn.query_opt(sql.winner, {SqlValue(uuid), removed}));
  const std::string* winner = found && found->size() >= 2 ? found->at(0).text() : nullptr;
  const SqlValue live = winner ? SqlValue(*winner) : SqlValue();
  TRY(run(conn, sql.retire, {SqlValue(uuid), winner ? found->at(1) : removed, live}));
  if (!winner) return {};
  return run(conn, sql.revive, {live});
}

}  // namespace calyra_sync_engine::link_key
