/*
 * Reads one live entity row as a JSON object plus its update time. The entity type picks an entry
 * of a fixed table, which pairs a SELECT with a list giving the JSON key and conversion of each
 * result column. The row is then walked in step with that list, so a change to either half of an
 * entry needs the same change in the other. References come out as uuids, not as the row ids they
 * are stored as.
 */
#include "calyra_sync_engine/vault/snapshot.h"

#include <array>
#include <vector>

#include "appliers/try.h"
#include "calyra_core/base64.h"

namespace calyra_sync_engine::vault {
namespace {

enum class Kind { T, I, F, B, Updated };

struct Column {
  std::string_view key;  // empty for the update time
  Kind kind;
};

// The views point at string literals, so they stay valid for the whole run.
struct SnapshotQuery {
  std::string_view type;
  std::string_view sql;
  std::vector<Column> columns;  // in the statement's column order
};

// A macro because it is pasted between adjacent string literals. It gives UTC with milliseconds,
// for rows whose updated_at may be NULL.
#define NOW "strftime('%Y-%m-%d %H:%M:%f','now')"

// Containers are inner joined, so a row whose container row is gone yields nothing, while a
// container merely marked deleted still matches. Optional references are left joined and come out
// as null. A task's parent must also be live: under a deleted parent, parent_uuid is null.
const std::vector<SnapshotQuery>& queries() {
  using enum Kind;
  // Built on the first call and shared by later ones.
  static const std::vector<SnapshotQuery> kQueries = {
      {"task",
       "SELECT l.uuid, t.title, t.position, t.completed, t.due_date, t.completed_at, t.archived_at, t.notes, "
       "t.recurrence, sec.uuid, p.uuid, t.auto_completed, t.updated_at FROM tasks t JOIN lists l ON l.id = t.list_id "
       "LEFT JOIN sections sec ON sec.id = t.section_id LEFT JOIN tasks p ON p.id = t.parent_id AND p.deleted_at IS "
       "NULL WHERE t.uuid = ?1 AND t.deleted_at IS NULL",
       {{"list_uuid", T}, {"title", T}, {"position", I}, {"completed", F}, {"due_date", T}, {"completed_at", T},
        {"archived_at", T}, {"notes", T}, {"recurrence", T}, {"section_uuid", T}, {"parent_uuid", T},
        {"auto_completed", F}, {"", Updated}}},
      {"section",
       "SELECT l.uuid, sec.name, sec.position, sec.archived_at, sec.updated_at FROM sections sec JOIN lists l ON "
       "l.id = sec.list_id WHERE sec.uuid = ?1 AND sec.deleted_at IS NULL",
       {{"list_uuid", T}, {"name", T}, {"position", I}, {"archived_at", T}, {"", Updated}}},
      {"list",
       "SELECT l.name, p.uuid, l.position, l.kind, COALESCE(l.updated_at, " NOW
       ") FROM lists l LEFT JOIN lists p ON p.id = l.parent_id WHERE l.uuid = ?1 AND l.deleted_at IS NULL",
       {{"name", T}, {"parent_uuid", T}, {"position", I}, {"kind", T}, {"", Updated}}},
      {"saved_page",
       "SELECT rl.uuid, p.url, p.title, p.excerpt, p.completed, p.completed_at, p.content_status, "
       "p.content_size_bytes, p.favicon, p.created_at, p.archived_at, p.updated_at FROM saved_pages p JOIN "
       "reading_lists rl ON rl.id = p.reading_list_id WHERE p.uuid = ?1 AND p.deleted_at IS NULL",
       {{"reading_list_uuid", T}, {"url", T}, {"title", T}, {"excerpt", T}, {"completed", F}, {"completed_at", T},
        {"content_status", T}, {"content_size_bytes", I}, {"favicon", T}, {"created_at", T}, {"archived_at", T},
        {"", Updated}}},
      {"reading_list", "SELECT name, position, updated_at FROM reading_lists WHERE uuid = ?1 AND deleted_at IS NULL",
       {{"name", T}, {"position", I}, {"", Updated}}},
      {"event",
       "SELECT c.uuid, e.title, e.start_at, e.end_at, e.all_day, e.notes, e.updated_at FROM events e JOIN calendars "
       "c ON c.id = e.calendar_id WHERE e.uuid = ?1 AND e.deleted_at IS NULL",
       {{"calendar_uuid", T}, {"title", T}, {"start_at", T}, {"end_at", T}, {"all_day", F}, {"notes", T},
        {"", Updated}}},
      {"calendar",
       "SELECT name, color, position, COALESCE(updated_at, " NOW
       ") FROM calendars WHERE uuid = ?1 AND deleted_at IS NULL",
       {{"name", T}, {"color", T}, {"position", I}, {"", Updated}}},
      {"project_link",
       "SELECT pr.uuid, su.uuid, lk.lag_days, lk.updated_at FROM project_links lk JOIN project_items pr ON pr.id = "
       "lk.pred_id JOIN project_items su ON su.id = lk.succ_id WHERE lk.uuid = ?1 AND lk.deleted_at IS NULL",
       {{"pred_uuid", T}, {"succ_uuid", T}, {"lag_days", I}, {"", Updated}}},
      {"project_item",
       "SELECT p.uuid, par.uuid, it.name, it.start_date, it.end_date, it.is_milestone, it.percent_complete, "
       "it.position, it.updated_at, it.notes, it.not_applicable FROM project_items it JOIN projects p ON p.id = "
       "it.project_id LEFT JOIN project_items par ON par.id = it.parent_id WHERE it.uuid = ?1 AND it.deleted_at IS "
       "NULL",
       {{"project_uuid", T}, {"parent_uuid", T}, {"name", T}, {"start_date", T}, {"end_date", T},
        {"is_milestone", F}, {"percent_complete", I}, {"position", I}, {"", Updated}, {"notes", T},
        {"not_applicable", F}}},
      {"project",
       "SELECT name, description, status, position, updated_at FROM projects WHERE uuid = ?1 AND deleted_at IS NULL",
       {{"name", T}, {"description", T}, {"status", T}, {"position", I}, {"", Updated}}},
      {"note_page_tag",
       "SELECT np.uuid, tg.uuid, pt.updated_at FROM note_page_tags pt JOIN note_pages np ON np.id = pt.page_id JOIN "
       "note_tags tg ON tg.id = pt.tag_id WHERE pt.uuid = ?1 AND pt.deleted_at IS NULL",
       {{"page_uuid", T}, {"tag_uuid", T}, {"", Updated}}},
      {"note_attachment",
       "SELECT np.uuid, a.mime, a.filename, a.data, a.updated_at FROM note_attachments a JOIN note_pages np ON np.id "
       "= a.page_id WHERE a.uuid = ?1 AND a.deleted_at IS NULL",
       {{"page_uuid", T}, {"mime", T}, {"filename", T}, {"data_base64", B}, {"", Updated}}},
      {"note_block",
       "SELECT np.uuid, b.block_type, b.content, b.plain_text, b.position, b.updated_at FROM note_blocks b JOIN "
       "note_pages np ON np.id = b.page_id WHERE b.uuid = ?1 AND b.deleted_at IS NULL",
       {{"page_uuid", T}, {"block_type", T}, {"content", T}, {"plain_text", T}, {"position", I}, {"", Updated}}},
      {"note_page",
       "SELECT par.uuid, np.title, np.icon, np.favorite, np.position, np.kind, np.updated_at FROM note_pages np LEFT "
       "JOIN note_pages par ON par.id = np.parent_id WHERE np.uuid = ?1 AND np.deleted_at IS NULL",
       {{"parent_uuid", T}, {"title", T}, {"icon", T}, {"favorite", F}, {"position", I}, {"kind", T},
        {"", Updated}}},
  };
  return kQueries;
}

#undef NOW

Json to_json(const SqlValue& v, Kind kind) {
  switch (kind) {
    case Kind::T:
    case Kind::Updated:
      return v.text() ? Json(*v.text()) : Json();
    case Kind::I:
      return v.integer() ? Json(*v.integer()) : Json();
    case Kind::F:
      // NULL reads as false, so a flag is never null in the JSON.
      return v.integer() && *v.integer() != 0;
    case Kind::B:
      // A NULL blob becomes an empty string, not null, and so looks the same as an empty one.
      return v.blob() ? calyra_core::base64::encode(*v.blob()) : std::string();
  }
  return Json();
}

}  // namespace

// An empty optional is not an error: it means the type has no query, or the query found no live
// row. A failed query is returned as an error.
EngineResult<std::optional<MemberSnapshot>> snapshot_entity_json(SqlConn& conn, std::string_view entity_type,
                                                                 std::string_view uuid) {
  const SnapshotQuery* query = nullptr;
  for (const SnapshotQuery& q : queries()) {
    if (q.type == entity_type) query = &q;
  }
  if (!query) return std::optional<MemberSnapshot>();
  LET(row, conn.query_opt(query->sql, {uuid}));
  if (!row) return std::optional<MemberSnapshot>();
  // This time stays when updated_at is NULL, and as text it sorts before any later date. Lists and
  // calendars do not reach it through a NULL, since their queries put the current time there.
  MemberSnapshot snap{Json::object(), "1970-01-01 00:00:00"};
  // Stops at the shorter of the two, so a mismatch in length cannot index past either.
  for (std::size_t i = 0; i < query->columns.size() && i < row->size(); ++i) {
    const Column& c = query->columns[i];
    const SqlValue& v = (*row)[i];
    // Told by kind, not by place: in project_item two more data columns follow the update time.
    if (c.kind == Kind::Updated) {
      if (v.text()) snap.updated_at = *v.text();
    } else {
      // The key is written even for a NULL cell. A task with position 1000, completed 1 and no due
      // date gives "position":1000, "completed":true and "due_date":null.
      snap.data[std::string(c.key)] = to_json(v, c.kind);
    }
  }
  return std::optional<MemberSnapshot>(std::move(snap));
}

}  // namespace calyra_sync_engine::vault
