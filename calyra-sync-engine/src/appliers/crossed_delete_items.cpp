#include "crossed_delete_items.h"

#include <string>

#include <fmt/format.h>

#include "calyra_sync_engine/appliers/project.h"
#include "calyra_sync_engine/link_key.h"
#include "try.h"

namespace calyra_sync_engine::crossed_delete {
namespace {

constexpr std::array<Blanked, 1> kItemTexts{{{"project_items", "project_item", "name", "''", ""}}};
constexpr std::array<Table, 2> kItemTables{{{"project_items", "project_item"}, {"project_links", "project_link"}}};

// An item reaches its parent and its project; a link, the items it joins.
constexpr std::string_view kItemReaching = REACHING(
    "SELECT uuid FROM project_items WHERE deleted_at IN (?1, ?2) UNION SELECT uuid FROM project_links WHERE "
    "deleted_at IN (?1, ?2)",
    " UNION SELECT p.uuid FROM named n JOIN project_items i ON i.uuid = n.uuid JOIN project_items p ON p.id = "
    "i.parent_id UNION SELECT r.uuid FROM named n JOIN project_items i ON i.uuid = n.uuid JOIN projects r ON r.id = "
    "i.project_id UNION SELECT i.uuid FROM named n JOIN project_links k ON k.uuid = n.uuid JOIN project_items i ON "
    "i.id IN (k.pred_id, k.succ_id)");

Applier item_applier(std::string_view entity) {
  return entity == "project"        ? project::apply_project
         : entity == "project_item" ? project::apply_project_item
                                    : project::apply_project_link;
}

// A date is written by the create's key and by a dates update that names
// it; any value but a text clears it.
constexpr std::string_view kRestoreDate =
    "UPDATE project_items SET {0} = (SELECT CASE WHEN json_type(h.value, '$.{0}') = 'text' THEN "
    "json_extract(h.value, '$.{0}') END FROM history_log h WHERE h.entity_uuid = project_items.uuid AND "
    "h.entity_type = 'project_item' AND json_valid(h.value) AND ((h.operation = 'create' AND h.field IS NULL) OR "
    "(h.operation = 'update' AND h.field = 'dates' AND json_type(h.value, '$.{0}') IS NOT NULL)) ORDER BY "
    "h.op_timestamp DESC, h.id DESC LIMIT 1) WHERE deleted_at = ?1";

EngineResult<void> restore_dates(SqlConn& conn, std::string_view ts) {
  static const std::string kStart = fmt::format(fmt::runtime(kRestoreDate), "start_date");
  static const std::string kEnd = fmt::format(fmt::runtime(kRestoreDate), "end_date");
  TRY(run(conn, kStart, {SqlValue(ts)}));
  return run(conn, kEnd, {SqlValue(ts)});
}

// Every link among the reaching rows holds its key again by the links'
// own rule: two links of one key may both have come back, and a link's
// own removal counts again. A key whose items are deleted stays as it is.
EngineResult<void> settle_links(SqlConn& conn, const SqlValue& reached) {
  LET(row, conn.query_opt("SELECT group_concat(uuid, char(30)) FROM project_links WHERE uuid IN (SELECT value FROM "
                          "json_each(?1))",
                          {reached}));
  const std::string joined = row && !row->empty() && (*row)[0].text() ? *(*row)[0].text() : std::string();
  for (std::size_t at = 0; at < joined.size();) {
    std::size_t end = joined.find('\x1e', at);
    if (end == std::string::npos) end = joined.size();
    TRY(link_key::settle(conn, link_key::Family::ProjectLink, std::string_view(joined).substr(at, end - at)));
    at = end + 1;
  }
  return {};
}

constexpr Family kItems{kItemTexts,
                        kItemTables,
                        kItemReaching,
                        R"(["project", "project_item", "project_link"])",
                        item_applier,
                        restore_dates,
                        settle_links};

}  // namespace

const Family& project_items() { return kItems; }

}  // namespace calyra_sync_engine::crossed_delete
