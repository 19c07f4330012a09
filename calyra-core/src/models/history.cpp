/*
 * Reads the change log, highest id first, and gives each row a readable label for its entity and
 * its scope. The labels are looked up in the current tables at read time, so they show present
 * names, not those at the time of the change. One query serves the whole feed with an optional
 * type filter, the other the history of a single entity. Both extend the same SELECT and page
 * alike: passing the last id of one page as `before` yields the next.
 */
#include "calyra_core/models/history.h"

#include <algorithm>
#include <limits>

namespace calyra_core::models::history {
namespace {

// The shared column list: the history row under alias h and its two labels.
// Label lookups go by uuid and ignore deleted_at, so a deleted, blanked row
// gives '' or NULL, which NULLIF turns into NULL.
constexpr std::string_view kSelect = R"sql(SELECT h.id, h.entity_type, h.entity_uuid, h.operation, h.field, h.value,
       h.op_timestamp, h.recorded_at, h.origin, h.device_id, h.scope_uuid,
       NULLIF(CASE h.entity_type
         WHEN 'task' THEN (SELECT title FROM tasks WHERE uuid = h.entity_uuid)
         WHEN 'list' THEN (SELECT name FROM lists WHERE uuid = h.entity_uuid)
         WHEN 'section' THEN (SELECT name FROM sections WHERE uuid = h.entity_uuid)
         WHEN 'event' THEN (SELECT title FROM events WHERE uuid = h.entity_uuid)
         WHEN 'calendar' THEN (SELECT name FROM calendars WHERE uuid = h.entity_uuid)
         WHEN 'reading_list' THEN (SELECT name FROM reading_lists WHERE uuid = h.entity_uuid)
         WHEN 'saved_page' THEN (SELECT title FROM saved_pages WHERE uuid = h.entity_uuid)
         WHEN 'project' THEN (SELECT name FROM projects WHERE uuid = h.entity_uuid)
         WHEN 'project_item' THEN (SELECT name FROM project_items WHERE uuid = h.entity_uuid)
         WHEN 'note_page' THEN (SELECT title FROM note_pages WHERE uuid = h.entity_uuid)
         WHEN 'note_block' THEN (SELECT title FROM note_pages WHERE uuid = h.scope_uuid)
         WHEN 'note_attachment' THEN (SELECT filename FROM note_attachments WHERE uuid = h.entity_uuid)
         WHEN 'note_tag' THEN (SELECT name FROM note_tags WHERE uuid = h.entity_uuid)
         WHEN 'note_db_table' THEN (SELECT name FROM note_db_tables WHERE uuid = h.entity_uuid)
         WHEN 'note_db_field' THEN (SELECT name FROM note_db_fields WHERE uuid = h.entity_uuid)
         WHEN 'note_db_view' THEN (SELECT name FROM note_db_views WHERE uuid = h.entity_uuid)
         WHEN 'email_account' THEN (SELECT email_address FROM email_accounts WHERE uuid = h.entity_uuid)
         WHEN 'email_folder' THEN (SELECT name FROM email_folders WHERE uuid = h.entity_uuid)
         WHEN 'email_message' THEN (SELECT subject FROM email_messages WHERE uuid = h.entity_uuid)
         WHEN 'email_draft' THEN (SELECT subject FROM email_drafts WHERE uuid = h.entity_uuid)
         ELSE NULL END, '') AS entity_label,
       NULLIF(CASE WHEN h.scope_uuid IS NULL THEN NULL ELSE COALESCE(
         (SELECT name FROM lists WHERE uuid = h.scope_uuid),
         (SELECT title FROM note_pages WHERE uuid = h.scope_uuid),
         (SELECT name FROM calendars WHERE uuid = h.scope_uuid),
         (SELECT name FROM reading_lists WHERE uuid = h.scope_uuid),
         (SELECT name FROM projects WHERE uuid = h.scope_uuid),
         (SELECT name FROM note_tags WHERE uuid = h.scope_uuid),
         (SELECT email_address FROM email_accounts WHERE uuid = h.scope_uuid)) END, '') AS scope_label
FROM history_log h
)sql";

// The lower bound matters because SQLite takes a negative LIMIT as no limit at all. So -5 and 0
// both become 1, and values above kMaxLimit become kMaxLimit.
std::int64_t clamp_limit(std::int64_t limit) { return std::clamp<std::int64_t>(limit, 1, kMaxLimit); }

// Without a starting id the largest 64-bit value stands in, so the first page can use the same "id
// less than" condition as later pages.
std::int64_t before_or_max(std::optional<std::int64_t> before) {
  return before.value_or(std::numeric_limits<std::int64_t>::max());
}

// Positions follow the column list in kSelect, so a column added in its middle shifts the numbers
// after it. Both labels are optional because the row they name may be gone or blanked.
HistoryEntry read_entry(const sql::Row& r) {
  return HistoryEntry{
      .id = r.get<std::int64_t>(0),
      .entity_type = r.get<std::string>(1),
      .entity_uuid = r.get<std::string>(2),
      .operation = r.get<std::string>(3),
      .field = r.get<std::optional<std::string>>(4),
      .value = r.get<std::optional<std::string>>(5),
      .op_timestamp = r.get<std::string>(6),
      .recorded_at = r.get<std::string>(7),
      .origin = r.get<std::string>(8),
      .device_id = r.get<std::optional<std::string>>(9),
      .scope_uuid = r.get<std::optional<std::string>>(10),
      .entity_label = r.get<std::optional<std::string>>(11),
      .scope_label = r.get<std::optional<std::string>>(12),
  };
}

}  // namespace

// Removes characters outside a-z, 0-9 and underscore instead of rejecting the type. "task; "
// becomes "task", but capitals are dropped and not lowered, so "Task" becomes "ask".
std::string reduce_type_filter(std::string_view type) {
  std::string out;
  for (char c : type) {
    if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_') out.push_back(c);
  }
  return out;
}

std::string feed_statement(std::size_t type_count) {
  std::string statement(kSelect);
  statement += " WHERE h.id < ?1";
  // Without types the condition is left out, which selects all of them; an empty IN list would
  // match nothing.
  if (type_count > 0) {
    statement += " AND h.entity_type IN (";
    // Parameters 1 and 2 belong to the id bound and the limit, so types start at 3. Two types give
    // IN (?3, ?4).
    for (std::size_t i = 0; i < type_count; ++i) statement += (i ? ", ?" : "?") + std::to_string(i + 3);
    statement += ")";
  }
  statement += " ORDER BY h.id DESC LIMIT ?2";
  return statement;
}

CoreResult<std::vector<HistoryEntry>> feed(const sql::Connection& conn, std::optional<std::int64_t> before,
                                           std::int64_t limit, const std::vector<std::string>& entity_types) {
  // The types are bound as parameters; the reduction keeps the feed's
  // meaning for requests with stray characters.
  std::vector<std::string> types;
  for (const auto& t : entity_types) {
    // Types with nothing left after the reduction are skipped. If that happens to all of them, the
    // feed is unfiltered.
    if (auto reduced = reduce_type_filter(t); !reduced.empty()) types.push_back(std::move(reduced));
  }
  // The order has to agree with the numbers in feed_statement: id bound, limit, then the types.
  // The statement is built from the size of the reduced list, so placeholders and values stay
  // equal in number.
  std::vector<sql::Param> params{before_or_max(before), clamp_limit(limit)};
  for (const auto& t : types) params.emplace_back(t);
  return conn.query_map(feed_statement(types.size()), params, read_entry);
}

CoreResult<std::vector<HistoryEntry>> for_entity(const sql::Connection& conn, const std::string& uuid,
                                                 std::optional<std::int64_t> before, std::int64_t limit) {
  // The uuid is bound once and tested twice, so a list's history also holds changes recorded with
  // that list as their scope. The parentheses are needed because AND binds tighter than OR:
  // without them the id bound would not apply to the entity's own rows, and later pages would
  // repeat them.
  const std::string statement = std::string(kSelect) +
                                " WHERE (h.entity_uuid = ?1 OR h.scope_uuid = ?1) AND h.id < ?2"
                                " ORDER BY h.id DESC LIMIT ?3";
  return conn.query_map(statement, {uuid, before_or_max(before), clamp_limit(limit)}, read_entry);
}

}  // namespace calyra_core::models::history
