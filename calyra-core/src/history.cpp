/*
 * Records operations in history_log, each with a scope: the uuid of the container whose activity
 * should show it. The scope comes first from the current rows, by the static tables below, and
 * only when they give none from the operation's own JSON value. Remote operations enter through
 * record_remote_history, which wraps the connection in an adapter and hands a filled record to
 * record_history. Scrubbing relies on the stored scope too, since it removes entries by entity or
 * by container.
 */
#include "calyra_core/history.h"

#include <array>

#include <fmt/format.h>

#include "calyra_core/parse.h"
#include "json_reader.h"

namespace calyra_core::history {
namespace {

struct EntityTable {
  std::string_view type;
  std::string_view table;
};

// The size must match the entries: a larger number would leave empty pairs at the end, and an
// empty type would then match one of them instead of finding nothing.
constexpr std::array<EntityTable, 27> kEntityTables{{
    {"task", "tasks"},
    {"list", "lists"},
    {"section", "sections"},
    {"event", "events"},
    {"calendar", "calendars"},
    {"saved_page", "saved_pages"},
    {"reading_list", "reading_lists"},
    {"project", "projects"},
    {"project_item", "project_items"},
    {"project_link", "project_links"},
    {"note_page", "note_pages"},
    {"note_block", "note_blocks"},
    {"note_tag", "note_tags"},
    {"note_page_tag", "note_page_tags"},
    {"note_attachment", "note_attachments"},
    {"entity_tag", "entity_tags"},
    {"note_db_table", "note_db_tables"},
    {"note_db_field", "note_db_fields"},
    {"note_db_row", "note_db_rows"},
    {"note_db_view", "note_db_views"},
    {"email_account", "email_accounts"},
    {"email_folder", "email_folders"},
    {"email_message", "email_messages"},
    {"email_attachment", "email_attachments"},
    {"email_draft", "email_drafts"},
    {"vault", "vaults"},
    {"vault_blob", "vault_blobs"},
}};

// Containers show their own activity.
constexpr std::array<std::string_view, 7> kContainers{
    "list", "note_page", "calendar", "reading_list", "project", "note_tag", "email_account"};

// How a child finds its container: a query over the current rows (?1 = the
// child's uuid; deleted rows resolve too), and the key of a create value that
// names the container when the row is not (yet) here.
struct ChildScope {
  // Types are compared exactly, and the first match wins, so each type appears once.
  std::string_view type;
  std::string_view sql;
  std::string_view value_key;  // empty: none
};

// Serves twice: for a note_db_table itself, and in scope_from_value for a row or field whose value
// names only its table.
constexpr std::string_view kPageOfTable =
    "SELECT p.uuid FROM note_db_tables t JOIN note_pages p ON p.id = t.page_id WHERE t.uuid = ?1";

// The inner joins give no row when the child or its container is missing, which sends the caller
// on to the operation's value. A project link belongs to the project of its pred_id item. An
// entity_tag has no entry because its container depends on what it tags; scope_from_value handles
// it.
constexpr std::array<ChildScope, 17> kChildScopes{{
    {"task", "SELECT l.uuid FROM tasks t JOIN lists l ON l.id = t.list_id WHERE t.uuid = ?1", "list_uuid"},
    {"section", "SELECT l.uuid FROM sections s JOIN lists l ON l.id = s.list_id WHERE s.uuid = ?1",
     "list_uuid"},
    {"event", "SELECT c.uuid FROM events e JOIN calendars c ON c.id = e.calendar_id WHERE e.uuid = ?1",
     "calendar_uuid"},
    {"saved_page",
     "SELECT r.uuid FROM saved_pages s JOIN reading_lists r ON r.id = s.reading_list_id WHERE s.uuid = ?1",
     "reading_list_uuid"},
    {"project_item",
     "SELECT p.uuid FROM project_items i JOIN projects p ON p.id = i.project_id WHERE i.uuid = ?1",
     "project_uuid"},
    {"project_link",
     "SELECT p.uuid FROM project_links k JOIN project_items i ON i.id = k.pred_id "
     "JOIN projects p ON p.id = i.project_id WHERE k.uuid = ?1",
     ""},
    {"note_block", "SELECT p.uuid FROM note_blocks b JOIN note_pages p ON p.id = b.page_id WHERE b.uuid = ?1",
     "page_uuid"},
    {"note_attachment",
     "SELECT p.uuid FROM note_attachments a JOIN note_pages p ON p.id = a.page_id WHERE a.uuid = ?1",
     "page_uuid"},
    {"note_page_tag",
     "SELECT p.uuid FROM note_page_tags g JOIN note_pages p ON p.id = g.page_id WHERE g.uuid = ?1",
     "page_uuid"},
    {"note_db_table", kPageOfTable, "page_uuid"},
    {"note_db_view", "SELECT p.uuid FROM note_db_views v JOIN note_pages p ON p.id = v.page_id WHERE v.uuid = ?1",
     "page_uuid"},
    {"note_db_field",
     "SELECT p.uuid FROM note_db_fields f JOIN note_db_tables t ON t.id = f.table_id "
     "JOIN note_pages p ON p.id = t.page_id WHERE f.uuid = ?1",
     ""},
    {"note_db_row",
     "SELECT p.uuid FROM note_db_rows r JOIN note_db_tables t ON t.id = r.table_id "
     "JOIN note_pages p ON p.id = t.page_id WHERE r.uuid = ?1",
     ""},
    {"email_folder",
     "SELECT a.uuid FROM email_folders f JOIN email_accounts a ON a.id = f.account_id WHERE f.uuid = ?1",
     "account_uuid"},
    {"email_message",
     "SELECT a.uuid FROM email_messages m JOIN email_accounts a ON a.id = m.account_id WHERE m.uuid = ?1", ""},
    {"email_draft",
     "SELECT a.uuid FROM email_drafts d JOIN email_accounts a ON a.id = d.account_id WHERE d.uuid = ?1",
     "account_uuid"},
    {"email_attachment",
     "SELECT a.uuid FROM email_attachments x JOIN email_messages m ON m.id = x.message_id "
     "JOIN email_accounts a ON a.id = m.account_id WHERE x.uuid = ?1",
     ""},
}};

// The pointer leads into the static table, so it stays valid; null means the type has no container
// query, as for containers themselves and entity_tag.
const ChildScope* child_scope(std::string_view type) {
  for (const ChildScope& c : kChildScopes) {
    if (c.type == type) return &c;
  }
  return nullptr;
}

bool is_container(std::string_view type) {
  for (std::string_view c : kContainers) {
    if (c == type) return true;
  }
  return false;
}

// The text of the first column of `sql`'s first row (?1 = key), else nothing.
EngineResult<std::optional<std::string>> lookup_text(SqlConn& conn, std::string_view sql, std::string_view key) {
  auto row = conn.query_opt(sql, {SqlValue(key)});
  if (!row) return engine_fail(row.error());
  // No row and a row without columns both read as nothing, and so does a first column that isn't
  // text, below. Only a failed query is an error.
  if (!*row || (*row)->empty()) return std::optional<std::string>();
  const std::string* text = (**row)[0].text();
  return text ? std::optional<std::string>(*text) : std::nullopt;
}

// The scope the type and the current rows give, without the operation's value.
EngineResult<std::optional<std::string>> scope_from_rows(SqlConn& conn, std::string_view type,
                                                         std::string_view uuid) {
  // A container is its own scope and needs no query, so this answers even when its row isn't here.
  if (is_container(type)) return std::optional<std::string>(uuid);
  if (const ChildScope* child = child_scope(type)) return lookup_text(conn, child->sql, uuid);
  // Types that are neither container nor listed child, such as entity_tag, end here without a
  // scope, which is not an error.
  return std::optional<std::string>();
}

// The copy is needed because the pointer refers into a parsed value that is destroyed when the
// caller returns.
std::optional<std::string> copy_of(const std::string* text) {
  return text ? std::optional<std::string>(*text) : std::nullopt;
}

// The scope the operation's own value names, for a row not found locally.
EngineResult<std::optional<std::string>> scope_from_value(SqlConn& conn, std::string_view type,
                                                          std::optional<std::string_view> field,
                                                          std::optional<std::string_view> value) {
  using parse::Json;
  // An unparsable value counts as none: the row is still recorded.
  std::optional<Json> parsed;
  if (value) {
    if (auto v = parse::detail::read_json(*value)) parsed = std::move(*v);
  }
  if (!parsed) return std::optional<std::string>();

  // A saved page or an event moved to another container.
  if ((field == "reading_list_uuid" || field == "calendar_uuid") && parsed->is_string()) {
    // A move carries the new container as a bare JSON string, not an object: field "calendar_uuid"
    // with the value "c1" in quotes gives the scope c1.
    return std::optional<std::string>(parsed->get_ref<const std::string&>());
  }
  // The lookups below read members by name, so numbers, arrays and other strings give no scope.
  if (!parsed->is_object()) return std::optional<std::string>();

  if (type == "entity_tag") {
    const std::string* kind = parse::string_member(*parsed, "entity_kind");
    const std::string* tagged = parse::string_member(*parsed, "entity_uuid");
    if (!kind || !tagged) return std::optional<std::string>();
    // The tag takes the scope of what it tags: a tagged list gives the list's own uuid, a tagged
    // task the uuid of its list. Only rows are consulted for the tagged entity, so this can't
    // recurse.
    return scope_from_rows(conn, *kind, *tagged);
  }
  // Such a value names the table rather than the page, so one more query leads from the table to
  // its page; it finds nothing if the table isn't here either.
  if (type == "note_db_row" || type == "note_db_field") {
    const std::string* table = parse::string_member(*parsed, "table_uuid");
    if (!table) return std::optional<std::string>();
    return lookup_text(conn, kPageOfTable, *table);
  }
  const ChildScope* child = child_scope(type);
  // An empty key marks types whose create value doesn't name the container directly, such as
  // project_link or email_message.
  if (!child || child->value_key.empty()) return std::optional<std::string>();
  return copy_of(parse::string_member(*parsed, child->value_key));
}

}  // namespace

std::optional<std::string_view> table_for_entity_type(std::string_view entity_type) {
  for (const EntityTable& e : kEntityTables) {
    if (e.type == entity_type) return e.table;
  }
  return std::nullopt;
}

EngineResult<std::optional<std::string>> history_scope_uuid(SqlConn& conn, std::string_view entity_type,
                                                            std::string_view entity_uuid,
                                                            std::optional<std::string_view> field,
                                                            std::optional<std::string_view> value) {
  auto from_rows = scope_from_rows(conn, entity_type, entity_uuid);
  // Returns early both for a database error and for a scope found. A task already stored under
  // list A therefore scopes to A, even if the value names list B.
  if (!from_rows || *from_rows) return from_rows;
  return scope_from_value(conn, entity_type, field, value);
}

EngineResult<void> record_history(SqlConn& conn, const HistoryRecord& r) {
  // Vault operations succeed without leaving an entry, so callers need not filter them out.
  if (r.entity_type == "vault" || r.entity_type == "vault_blob") return {};
  auto scope = history_scope_uuid(conn, r.entity_type, r.entity_uuid, r.field, r.value);
  if (!scope) return engine_fail(scope.error());
  // A pulled operation already recorded (by its server sequence number) is
  // not recorded twice. The test runs before a plain insert: an insert that
  // selects from its own table first copies the selection to a temporary
  // table, which the pull paid for on every operation.
  if (r.server_seq) {
    // Operations without a server sequence number skip this test and are always inserted.
    auto seen = conn.query_opt("SELECT 1 FROM history_log WHERE server_seq = ?1", {SqlValue(*r.server_seq)});
    if (!seen) return engine_fail(seen.error());
    if (*seen) return {};
  }
  static constexpr std::string_view kInsert =
      "INSERT INTO history_log (entity_type, entity_uuid, operation, field, value, op_timestamp, origin, "
      "device_id, server_seq, scope_uuid) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10)";
  // The values must stay in the order of the columns in kInsert. The scope is stored as found now;
  // moving the entity later doesn't change entries already written.
  auto done = conn.execute(kInsert, {SqlValue(r.entity_type), SqlValue(r.entity_uuid), SqlValue(r.operation),
                                     value::opt_text(r.field), value::opt_text(r.value),
                                     SqlValue(r.op_timestamp), SqlValue(r.origin), value::opt_text(r.device_id),
                                     r.server_seq ? SqlValue(*r.server_seq) : SqlValue(),
                                     value::opt_text(*scope)});
  if (!done) return engine_fail(done.error());
  return {};
}

CoreResult<void> record_remote_history(const sql::Connection& conn, std::string_view entity_type,
                                       std::string_view entity_uuid, std::string_view operation,
                                       std::optional<std::string_view> field,
                                       std::optional<std::string_view> value, std::string_view op_timestamp,
                                       std::optional<std::string_view> device_id,
                                       std::optional<std::int64_t> server_seq) {
  SqlConnAdapter engine(conn);
  auto done = record_history(engine, HistoryRecord{entity_type, entity_uuid, operation, field, value,
                                                   op_timestamp, "remote", device_id, server_seq});
  // The conversion keeps a transient database failure a database error with its SQLite code, so
  // the caller can still tell it from an operation that can't apply.
  if (!done) return fail(CoreError::from_engine_error(done.error()));
  return {};
}

CoreResult<void> scrub_history(const sql::Connection& conn, std::span<const std::string> uuids) {
  // Keeps each statement below SQLite's limit on bound parameters: 900 uuids run as batches of
  // 400, 400 and 100. An empty span runs no statement.
  static constexpr std::size_t kBatch = 400;
  SqlConnAdapter engine(conn);
  for (std::size_t start = 0; start < uuids.size(); start += kBatch) {
    const auto batch = uuids.subspan(start, std::min(kBatch, uuids.size() - start));
    // Numbered placeholders let both lists share one binding per uuid.
    std::string list;
    std::vector<SqlValue> params;
    params.reserve(batch.size());
    for (std::size_t i = 0; i < batch.size(); ++i) {
      // Numbering starts at 1 in every batch, matching the fresh params: two uuids give "?1, ?2".
      list += fmt::format("{}?{}", i ? ", " : "", i + 1);
      params.emplace_back(batch[i]);
    }
    // Matching scope_uuid as well removes the entries of a container's children, even when only
    // the container's uuid is passed.
    const std::string sql =
        fmt::format("DELETE FROM history_log WHERE entity_uuid IN ({0}) OR scope_uuid IN ({0})", list);
    auto done = engine.execute(sql, params);
    // Stops at the first failing batch. No transaction is opened here, so undoing the earlier
    // batches is up to a transaction the caller holds.
    if (!done) return fail(CoreError::from_engine_error(done.error()));
  }
  return {};
}

}  // namespace calyra_core::history
