// The fully migrated schema, pinned table by table as data. Comparing an
// upgraded database with a fresh one cannot catch a mistake that both roads
// share; this test states the intended shape independently of the migration
// texts and reads the database back into the same notation:
//
//   columns  "name TYPE [PK | PRIMARY KEY] [NN] [U] [-> table(id) [C]] [dt | DEFAULT v]"
//            PK is INTEGER PRIMARY KEY AUTOINCREMENT, NN is NOT NULL, U a
//            UNIQUE constraint on the column alone, C ON DELETE CASCADE (an
//            arrow without C has no action), dt DEFAULT (datetime('now')).
//   indexes  "[UNIQUE ]name (col[ DESC], ...)[ WHERE condition]"
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "calyra_core/db.h"
#include "support/temp_db.h"

using namespace calyra_core;
using calyra_core::testing::open_at_version;
using calyra_core::testing::TempDb;
using calyra_core::testing::TempDir;

namespace {

// One expected table, written in the notation above. Column order is compared as it stands, so a
// column added by a later migration belongs where the database stores it, which may be after the
// stamps. Index order is ignored, because both sides are sorted first.
struct TableSpec {
  std::string_view name;
  std::string_view columns;  // ';'-separated, in stored order
  std::string_view indexes;  // ';'-separated, any order
};

// The synced columns nearly every table ends with.
#define STAMPS "created_at TEXT NN dt; updated_at TEXT NN dt; deleted_at TEXT"

// STAMPS is joined to its neighbours by literal concatenation, so the text before it must end in
// "; " and the text after it must begin with "; ". Without the separator two columns would fuse
// into one entry. Each entry feeds several checks: the list of table names, the list of index
// names and the comparison of columns and indexes.
const TableSpec kTables[] = {
    {"tasks",
     "id INTEGER PK; list_id INTEGER NN -> lists(id) C; title TEXT NN; completed INTEGER NN DEFAULT 0; "
     "created_at TEXT NN dt; updated_at TEXT NN dt; position INTEGER NN DEFAULT 0; due_date TEXT; "
     "completed_at TEXT; notes TEXT NN DEFAULT ''; uuid TEXT; deleted_at TEXT; archived_at TEXT; "
     "section_id INTEGER -> sections(id); recurrence TEXT; parent_id INTEGER -> tasks(id) C; "
     "auto_completed INTEGER NN DEFAULT 0",
     "idx_tasks_completed (completed); idx_tasks_list_id (list_id); idx_tasks_list_position (list_id, position); "
     "UNIQUE idx_tasks_uuid (uuid); idx_tasks_archived_at (archived_at) WHERE archived_at IS NOT NULL; "
     "idx_tasks_section (section_id) WHERE section_id IS NOT NULL; "
     "idx_tasks_parent (parent_id, position) WHERE deleted_at IS NULL; idx_tasks_parent_ref (parent_id)"},
    {"lists",
     "id INTEGER PK; name TEXT NN; created_at TEXT NN dt; parent_id INTEGER -> lists(id) C; "
     "position INTEGER NN DEFAULT 0; uuid TEXT; deleted_at TEXT; kind TEXT NN DEFAULT 'list'; updated_at TEXT",
     "idx_lists_parent_id (parent_id); idx_lists_parent_position (parent_id, position); "
     "UNIQUE idx_lists_uuid (uuid)"},
    {"sections",
     "id INTEGER PK; uuid TEXT NN U; list_id INTEGER NN -> lists(id) C; name TEXT NN; "
     "position INTEGER NN DEFAULT 0; " STAMPS "; archived_at TEXT",
     "idx_sections_list (list_id, position) WHERE deleted_at IS NULL; "
     "idx_sections_archived_at (archived_at) WHERE archived_at IS NOT NULL"},
    {"calendars",
     "id INTEGER PK; uuid TEXT NN U; name TEXT NN; color TEXT NN DEFAULT '#1a73e8'; position INTEGER NN DEFAULT 0; "
     "deleted_at TEXT; created_at TEXT NN dt; updated_at TEXT",
     ""},
    {"events",
     "id INTEGER PK; uuid TEXT NN U; calendar_id INTEGER NN -> calendars(id) C; title TEXT NN; start_at TEXT NN; "
     "end_at TEXT NN; all_day INTEGER NN DEFAULT 0; notes TEXT NN DEFAULT ''; " STAMPS,
     "idx_events_calendar_id_start (calendar_id, start_at) WHERE deleted_at IS NULL"},
    {"projects",
     "id INTEGER PK; uuid TEXT NN U; name TEXT NN; description TEXT NN DEFAULT ''; "
     "status TEXT NN DEFAULT 'active'; position INTEGER NN DEFAULT 0; " STAMPS,
     ""},
    {"project_items",
     "id INTEGER PK; uuid TEXT NN U; project_id INTEGER NN -> projects(id) C; "
     "parent_id INTEGER -> project_items(id) C; name TEXT NN DEFAULT ''; start_date TEXT; end_date TEXT; "
     "is_milestone INTEGER NN DEFAULT 0; percent_complete INTEGER NN DEFAULT 0; position INTEGER NN DEFAULT 0; " STAMPS
     "; notes TEXT NN DEFAULT ''; not_applicable INTEGER NN DEFAULT 0",
     "idx_project_items_project (project_id, position) WHERE deleted_at IS NULL; "
     "idx_project_items_parent (parent_id, position) WHERE deleted_at IS NULL; "
     "idx_project_items_parent_ref (parent_id)"},
    {"project_links",
     "id INTEGER PK; uuid TEXT NN U; pred_id INTEGER NN -> project_items(id) C; "
     "succ_id INTEGER NN -> project_items(id) C; lag_days INTEGER NN DEFAULT 0; " STAMPS,
     "idx_project_links_succ (succ_id) WHERE deleted_at IS NULL; "
     "idx_project_links_pred (pred_id) WHERE deleted_at IS NULL; "
     "idx_project_links_succ_ref (succ_id); idx_project_links_pred_ref (pred_id)"},
    {"reading_lists", "id INTEGER PK; uuid TEXT NN U; name TEXT NN; position INTEGER NN DEFAULT 0; " STAMPS, ""},
    {"saved_pages",
     "id INTEGER PK; uuid TEXT NN U; reading_list_id INTEGER NN -> reading_lists(id) C; url TEXT NN; title TEXT NN; "
     "excerpt TEXT NN DEFAULT ''; completed INTEGER NN DEFAULT 0; completed_at TEXT; "
     "content_status TEXT NN DEFAULT 'pending'; content_size_bytes INTEGER; " STAMPS
     "; archived_at TEXT; favicon TEXT",
     "idx_saved_pages_list_id (reading_list_id) WHERE deleted_at IS NULL; "
     "idx_saved_pages_created_at (created_at DESC) WHERE deleted_at IS NULL; "
     "idx_saved_pages_archived_at (archived_at) WHERE archived_at IS NOT NULL; "
     "idx_saved_pages_favicon_missing (id) WHERE favicon IS NULL"},
    {"note_pages",
     "id INTEGER PK; uuid TEXT NN U; parent_id INTEGER -> note_pages(id) C; title TEXT NN DEFAULT ''; icon TEXT; "
     "favorite INTEGER NN DEFAULT 0; position INTEGER NN DEFAULT 0; " STAMPS "; kind TEXT NN DEFAULT 'page'",
     "idx_note_pages_parent (parent_id, position) WHERE deleted_at IS NULL; "
     "idx_note_pages_favorite (favorite) WHERE favorite = 1 AND deleted_at IS NULL; "
     "idx_note_pages_parent_ref (parent_id)"},
    {"note_blocks",
     "id INTEGER PK; uuid TEXT NN U; page_id INTEGER NN -> note_pages(id) C; "
     "block_type TEXT NN DEFAULT 'paragraph'; content TEXT NN DEFAULT '{}'; plain_text TEXT NN DEFAULT ''; "
     "position INTEGER NN DEFAULT 0; " STAMPS,
     "idx_note_blocks_page (page_id, position) WHERE deleted_at IS NULL"},
    {"note_attachments",
     "id INTEGER PK; uuid TEXT NN U; page_id INTEGER NN -> note_pages(id) C; mime TEXT NN; "
     "filename TEXT NN DEFAULT ''; size_bytes INTEGER NN DEFAULT 0; data BLOB NN; " STAMPS,
     "idx_note_attachments_page (page_id) WHERE deleted_at IS NULL"},
    {"note_tags",
     "id INTEGER PK; uuid TEXT NN U; name TEXT NN DEFAULT ''; color TEXT; position INTEGER NN DEFAULT 0; " STAMPS,
     "idx_note_tags_live (position) WHERE deleted_at IS NULL"},
    {"note_page_tags",
     "id INTEGER PK; uuid TEXT NN U; page_id INTEGER NN -> note_pages(id) C; "
     "tag_id INTEGER NN -> note_tags(id) C; " STAMPS,
     "idx_note_page_tags_page (page_id) WHERE deleted_at IS NULL; "
     "idx_note_page_tags_tag (tag_id) WHERE deleted_at IS NULL"},
    {"entity_tags",
     "id INTEGER PK; uuid TEXT NN U; entity_kind TEXT NN; entity_uuid TEXT NN; "
     "tag_id INTEGER NN -> note_tags(id) C; " STAMPS,
     "idx_entity_tags_entity (entity_kind, entity_uuid) WHERE deleted_at IS NULL; "
     "idx_entity_tags_tag (tag_id) WHERE deleted_at IS NULL"},
    {"note_db_tables",
     "id INTEGER PK; uuid TEXT NN U; page_id INTEGER NN -> note_pages(id) C; name TEXT NN DEFAULT ''; "
     "visible INTEGER NN DEFAULT 1; position INTEGER NN DEFAULT 0; " STAMPS,
     "idx_note_db_tables_page (page_id, position) WHERE deleted_at IS NULL"},
    {"note_db_fields",
     "id INTEGER PK; uuid TEXT NN U; table_id INTEGER NN -> note_db_tables(id) C; name TEXT NN DEFAULT ''; "
     "field_type TEXT NN DEFAULT 'text'; config TEXT NN DEFAULT '{}'; position INTEGER NN DEFAULT 0; " STAMPS,
     "idx_note_db_fields_table (table_id, position) WHERE deleted_at IS NULL"},
    {"note_db_rows",
     "id INTEGER PK; uuid TEXT NN U; table_id INTEGER NN -> note_db_tables(id) C; data TEXT NN DEFAULT '{}'; "
     "position INTEGER NN DEFAULT 0; " STAMPS,
     "idx_note_db_rows_table (table_id, position) WHERE deleted_at IS NULL"},
    {"note_db_views",
     "id INTEGER PK; uuid TEXT NN U; page_id INTEGER NN -> note_pages(id) C; name TEXT NN DEFAULT ''; "
     "view_type TEXT NN DEFAULT 'table'; config TEXT NN DEFAULT '{}'; visible INTEGER NN DEFAULT 1; "
     "is_default INTEGER NN DEFAULT 0; position INTEGER NN DEFAULT 0; " STAMPS,
     "idx_note_db_views_page (page_id, position) WHERE deleted_at IS NULL"},
    {"email_accounts",
     "id INTEGER PK; uuid TEXT NN U; provider TEXT NN; email_address TEXT NN; display_name TEXT NN DEFAULT ''; "
     "status TEXT NN DEFAULT 'connected'; position INTEGER NN DEFAULT 0; " STAMPS,
     ""},
    {"email_folders",
     "id INTEGER PK; uuid TEXT NN U; account_id INTEGER NN -> email_accounts(id) C; provider_folder_id TEXT NN; "
     "name TEXT NN; kind TEXT NN DEFAULT 'user'; offline_policy TEXT NN DEFAULT 'online'; offline_limit INTEGER; "
     "position INTEGER NN DEFAULT 0; unread_count INTEGER NN DEFAULT 0; total_count INTEGER NN DEFAULT 0; " STAMPS,
     "idx_email_folders_account (account_id) WHERE deleted_at IS NULL"},
    {"email_messages",
     "id INTEGER PK; uuid TEXT NN U; account_id INTEGER NN -> email_accounts(id) C; "
     "folder_id INTEGER NN -> email_folders(id) C; provider_message_id TEXT NN; "
     "provider_thread_id TEXT NN DEFAULT ''; subject TEXT NN DEFAULT ''; from_name TEXT NN DEFAULT ''; "
     "from_addr TEXT NN DEFAULT ''; to_addrs TEXT NN DEFAULT '[]'; cc_addrs TEXT NN DEFAULT '[]'; "
     "sent_at TEXT NN DEFAULT ''; snippet TEXT NN DEFAULT ''; is_read INTEGER NN DEFAULT 0; "
     "is_starred INTEGER NN DEFAULT 0; has_attachments INTEGER NN DEFAULT 0; "
     "body_status TEXT NN DEFAULT 'pending'; body_size_bytes INTEGER; " STAMPS,
     "UNIQUE idx_email_messages_provider (account_id, provider_message_id) WHERE deleted_at IS NULL; "
     "idx_email_messages_folder_date (account_id, folder_id, sent_at DESC) WHERE deleted_at IS NULL; "
     "idx_email_messages_folder_sent (folder_id, sent_at DESC, id DESC) WHERE deleted_at IS NULL"},
    {"email_attachments",
     "id INTEGER PK; uuid TEXT NN U; message_id INTEGER NN -> email_messages(id) C; "
     "provider_attachment_id TEXT NN; filename TEXT NN DEFAULT ''; mime TEXT NN DEFAULT ''; "
     "size_bytes INTEGER NN DEFAULT 0; " STAMPS,
     "idx_email_attachments_message (message_id) WHERE deleted_at IS NULL"},
    {"email_drafts",
     "id INTEGER PK; uuid TEXT NN U; account_id INTEGER NN -> email_accounts(id) C; "
     "to_addrs TEXT NN DEFAULT '[]'; cc_addrs TEXT NN DEFAULT '[]'; bcc_addrs TEXT NN DEFAULT '[]'; "
     "subject TEXT NN DEFAULT ''; body_text TEXT NN DEFAULT ''; body_html TEXT NN DEFAULT ''; "
     "reply_kind TEXT NN DEFAULT 'new'; in_reply_to_provider_message_id TEXT; in_reply_to_thread_id TEXT; "
     "status TEXT NN DEFAULT 'draft'; send_error TEXT; " STAMPS,
     "idx_email_drafts_account (account_id) WHERE deleted_at IS NULL"},
    {"vaults",
     "id INTEGER PK; uuid TEXT NN U; name TEXT NN DEFAULT ''; kdf_params TEXT NN DEFAULT '{}'; "
     "salt_pw TEXT NN DEFAULT ''; wrapped_key_pw TEXT NN DEFAULT ''; salt_rc TEXT NN DEFAULT ''; "
     "wrapped_key_rc TEXT NN DEFAULT ''; auto_relock_secs INTEGER NN DEFAULT 300; apps TEXT NN DEFAULT '[]'; "
     "position INTEGER NN DEFAULT 0; " STAMPS,
     ""},
    {"vault_blobs",
     "id INTEGER PK; uuid TEXT NN U; vault_id INTEGER NN -> vaults(id) C; ciphertext BLOB NN; " STAMPS,
     "idx_vault_blobs_vault (vault_id) WHERE deleted_at IS NULL"},
    {"sync_log",
     "id INTEGER PK; entity_type TEXT NN; entity_uuid TEXT NN; operation TEXT NN; field TEXT; value TEXT; "
     "timestamp TEXT NN dt; synced INTEGER NN DEFAULT 0",
     "idx_sync_log_unsynced (synced) WHERE synced = 0"},
    {"sync_state", "key TEXT PRIMARY KEY; value TEXT NN", ""},
    {"history_log",
     "id INTEGER PK; entity_type TEXT NN; entity_uuid TEXT NN; operation TEXT NN; field TEXT; value TEXT; "
     "op_timestamp TEXT NN; recorded_at TEXT NN DEFAULT (strftime('%Y-%m-%d %H:%M:%f', 'now')); origin TEXT NN; "
     "device_id TEXT; server_seq INTEGER; scope_uuid TEXT",
     "idx_history_entity (entity_uuid, id); idx_history_scope (scope_uuid, id); "
     "idx_history_recorded (recorded_at); idx_history_server_seq (server_seq) WHERE server_seq IS NOT NULL"},
};

#undef STAMPS

// One full-text index, the table whose text it covers, and the indexed columns. The column order
// matters, since it is compared with the index itself and also spelled out in the update trigger.
struct FtsSpec {
  std::string_view fts;
  std::string_view table;
  std::vector<std::string> columns;
};

// The order matters too: the trigger test deletes rows by walking this list backwards, so a table
// whose rows cascade from another listed table must come after it, as project_items comes after
// projects.
const FtsSpec kFts[] = {
    {"note_page_fts", "note_pages", {"title"}},
    {"note_block_fts", "note_blocks", {"plain_text"}},
    {"task_fts", "tasks", {"title", "notes"}},
    {"list_fts", "lists", {"name"}},
    {"event_fts", "events", {"title", "notes"}},
    {"saved_page_fts", "saved_pages", {"title", "url", "excerpt"}},
    {"project_fts", "projects", {"name", "description"}},
    {"project_item_fts", "project_items", {"name"}},
    {"email_message_fts", "email_messages", {"subject", "from_addr", "snippet"}},
};

// The shadow tables FTS5 keeps for an external-content index: no _content
// table, since the text lives in the content table.
constexpr std::string_view kFtsShadows[] = {"_data", "_idx", "_docsize", "_config"};

// --- small text helpers ----------------------------------------------------

std::string trim(std::string_view s) {
  const auto b = s.find_first_not_of(" \t\n");
  // Blank input ends here, which is why the search from the back below is sure to find a
  // character.
  if (b == std::string_view::npos) return {};
  const auto e = s.find_last_not_of(" \t\n");
  return std::string(s.substr(b, e - b + 1));
}

// Cuts at sep outside single quotes, trims each part and drops the empty ones. The empty index
// list of a table such as projects therefore gives no entries instead of one blank entry.
std::vector<std::string> split(std::string_view s, char sep) {
  std::vector<std::string> out;
  std::size_t start = 0;
  bool quoted = false;
  // The loop runs one step past the end so that the last part, which has no separator after it, is
  // also stored.
  for (std::size_t i = 0; i <= s.size(); ++i) {
    // A doubled quote, SQL's escape inside a literal, flips the flag twice and so leaves the state
    // as it was.
    if (i < s.size() && s[i] == '\'') quoted = !quoted;
    if (i == s.size() || (s[i] == sep && !quoted)) {
      if (auto part = trim(s.substr(start, i - start)); !part.empty()) out.push_back(part);
      start = i + 1;
    }
  }
  return out;
}

// Runs of white space become one space; a space before ',' or ')' and after
// '(' goes, so that layout choices in the SQL texts do not matter.
std::string normalise(std::string_view sql) {
  std::string out;
  for (char c : sql) {
    const bool space = c == ' ' || c == '\n' || c == '\t' || c == '\r';
    if (space) {
      // Leading space, repeated space and space after '(' are dropped here; any other run leaves a
      // single blank. For example, "( a ,  b )" becomes "(a, b)".
      if (!out.empty() && out.back() != ' ' && out.back() != '(') out += ' ';
      continue;
    }
    // One pop_back is enough, because out can hold no more than one blank in a row.
    if ((c == ',' || c == ')') && !out.empty() && out.back() == ' ') out.pop_back();
    out += c;
  }
  return trim(out);
}

std::string joined(const std::vector<std::string>& parts, std::string_view sep = ", ") {
  std::string out;
  for (const auto& p : parts) {
    if (!out.empty()) out += sep;
    out += p;
  }
  return out;
}

// Takes its argument by value, so the caller's list keeps its order. The byte order of std::sort
// agrees with SQLite's default ORDER BY on text, which lets a sorted list be compared directly
// with names the database has ordered.
std::vector<std::string> sorted(std::vector<std::string> v) {
  std::sort(v.begin(), v.end());
  return v;
}

// --- reading the database back into the notation ---------------------------

std::vector<std::string> strings(const sql::Connection& c, std::string_view query, sql::Params params = {}) {
  auto rows = c.query_map(query, params, [](const sql::Row& r) { return r.get<std::string>(0); });
  // EXPECT is used because the ASSERT macros can't be used in a function that returns a value. The
  // failure is recorded and the caller goes on with an empty list.
  EXPECT_TRUE(rows) << query << ": " << rows.error().display();
  return rows.value_or(std::vector<std::string>{});
}

// Gives an object's CREATE text in normalised form. SQLite stores NULL as the text of the indexes
// it makes for constraints, and coalesce turns that into an empty string; a name that does not
// exist ends up the same way.
std::string schema_sql(const sql::Connection& c, std::string_view name) {
  return normalise(
      c.query_row<std::string>("SELECT coalesce(sql, '') FROM sqlite_schema WHERE name = ?1", {name}).value_or(""));
}

// A row of SQLite's index listing. The origin tells how the index came about: "c" from CREATE
// INDEX, "u" from a UNIQUE constraint, "pk" from a PRIMARY KEY.
struct IndexInfo {
  std::string name;
  bool unique;
  std::string origin;
  bool partial;
};

std::vector<IndexInfo> indexes_of(const sql::Connection& c, std::string_view table) {
  return c
      .query_map("SELECT name, \"unique\", origin, partial FROM pragma_index_list(?1)", {table},
                 [](const sql::Row& r) {
                   return IndexInfo{r.get<std::string>(0), r.get<bool>(1), r.get<std::string>(2), r.get<bool>(3)};
                 })
      .value_or(std::vector<IndexInfo>{});
}

// Lists the key columns in index order, such as "created_at DESC". The filter on key leaves out
// the rowid that SQLite appends to each entry, and a key part that is an expression has no name,
// so it shows as <expr>.
std::vector<std::string> index_columns(const sql::Connection& c, std::string_view index) {
  return strings(c,
                 "SELECT coalesce(name, '<expr>') || CASE WHEN \"desc\" THEN ' DESC' ELSE '' END "
                 "FROM pragma_index_xinfo(?1) WHERE key = 1 ORDER BY seqno",
                 {index});
}

// The columns that carry a UNIQUE constraint of their own.
std::set<std::string> unique_columns(const sql::Connection& c, std::string_view table) {
  std::set<std::string> out;
  for (const auto& ix : indexes_of(c, table)) {
    // An index from CREATE UNIQUE INDEX is not a constraint. That is why tasks.uuid carries no U
    // in the table above, while its index is listed there as "UNIQUE idx_tasks_uuid (uuid)".
    if (ix.origin != "u") continue;
    auto cols = index_columns(c, ix.name);
    // A constraint over several columns says nothing about one column alone, so it is left for
    // indexes_in_notation to list.
    if (cols.size() == 1) out.insert(cols[0]);
  }
  return out;
}

// The database reports an expression default without its outer parentheses, so they are put back
// here: 0 gives "DEFAULT 0", while a strftime call gives "DEFAULT (strftime(...))". The first
// character decides: a quote, a minus sign or a digit means a literal. The value must not be
// empty, because front() reads its first character.
std::string default_notation(const std::string& value) {
  if (value == "datetime('now')") return "dt";
  const char first = value.front();
  const bool literal = first == '\'' || first == '-' || (first >= '0' && first <= '9');
  return "DEFAULT " + (literal ? value : "(" + value + ")");
}

// A table's columns, in stored order, in the notation above.
std::vector<std::string> columns_of(const sql::Connection& c, std::string_view table) {
  // The column listing does not tell whether a key is AUTOINCREMENT, so the CREATE text is kept at
  // hand for that one question.
  const auto create = schema_sql(c, table);
  const auto uniques = unique_columns(c, table);
  std::map<std::string, std::string> references;
  // Foreign keys come from a listing of their own, so they are gathered by column name first and
  // attached when the columns are read. An action other than the two that the notation knows is
  // spelled out in full; the text then differs from the expected one and the comparison fails.
  auto fks = c.query_map(
      "SELECT \"from\", \"table\", \"to\", on_update, on_delete FROM pragma_foreign_key_list(?1)", {table},
      [](const sql::Row& r) {
        std::string ref = "-> " + r.get<std::string>(1) + "(" + r.get<std::string>(2) + ")";
        const auto on_delete = r.get<std::string>(4);
        if (on_delete == "CASCADE") {
          ref += " C";
        } else if (on_delete != "NO ACTION") {
          ref += " ON DELETE " + on_delete;
        }
        if (r.get<std::string>(3) != "NO ACTION") ref += " ON UPDATE " + r.get<std::string>(3);
        return std::pair(r.get<std::string>(0), ref);
      });
  EXPECT_TRUE(fks);
  for (auto& [from, ref] : fks.value_or(std::vector<std::pair<std::string, std::string>>{})) {
    // The notation has room for one arrow per column. A second reference would overwrite the first
    // in the map, so it is reported here before it can be lost.
    EXPECT_FALSE(references.contains(from)) << table << "." << from << " has two references";
    references[from] = ref;
  }

  // This listing, unlike table_info, includes hidden and generated columns. They get a "(hidden)"
  // mark that no expected entry has, so one cannot slip in unnoticed.
  auto cols = c.query_map(
      "SELECT name, type, \"notnull\", dflt_value, pk, hidden FROM pragma_table_xinfo(?1) ORDER BY cid", {table},
      [&](const sql::Row& r) {
        const auto name = r.get<std::string>(0);
        std::string out = name + " " + r.get<std::string>(1);
        // The value is the column's place within the primary key, counted from 1, and 0 means it
        // is not part of it.
        if (r.get<int>(4) != 0) {
          // The search relies on normalised text with single spaces and on the keywords being in
          // capitals. When it finds nothing the key is written out, as in "key TEXT PRIMARY KEY"
          // for sync_state.
          const bool autoincrement = create.find(name + " INTEGER PRIMARY KEY AUTOINCREMENT") != std::string::npos;
          out += autoincrement ? " PK" : " PRIMARY KEY";
        }
        // The suffixes must be added in the order the notation gives, because the result is
        // compared as plain text. For tasks.list_id the steps give "list_id INTEGER", then " NN",
        // then " -> lists(id) C".
        if (r.get<bool>(2)) out += " NN";
        if (uniques.contains(name)) out += " U";
        if (auto ref = references.find(name); ref != references.end()) out += " " + ref->second;
        if (auto dflt = r.get<std::optional<std::string>>(3)) out += " " + default_notation(*dflt);
        if (r.get<int>(5) != 0) out += " (hidden)";
        return out;
      });
  EXPECT_TRUE(cols) << table;
  return cols.value_or(std::vector<std::string>{});
}

// The partial condition of an index, from its CREATE text.
std::string where_of(const sql::Connection& c, std::string_view index) {
  const auto create = schema_sql(c, index);
  const auto at = create.find(" WHERE ");
  if (at == std::string::npos) return {};
  // The 7 is the length of " WHERE " with both of its spaces, so the condition starts right after
  // it.
  auto cond = create.substr(at + 7);
  while (!cond.empty() && cond.back() == ';') cond.pop_back();
  return trim(cond);
}

// A table's indexes in the notation above, leaving out those that only
// carry a PRIMARY KEY or a single-column UNIQUE (shown with the column).
std::vector<std::string> indexes_in_notation(const sql::Connection& c, std::string_view table) {
  std::vector<std::string> out;
  for (const auto& ix : indexes_of(c, table)) {
    const auto cols = index_columns(c, ix.name);
    // The skipped indexes already appear as PK, PRIMARY KEY or U on their column. A UNIQUE
    // constraint over several columns has no such mark, so it stays in the list.
    if (ix.origin == "pk" || (ix.origin == "u" && cols.size() == 1)) continue;
    std::string line = (ix.unique ? "UNIQUE " : "") + ix.name + " (" + joined(cols) + ")";
    const auto where = where_of(c, ix.name);
    // Compares the database's own partial flag with the outcome of the text search. If the keyword
    // were written in a way where_of does not find, the condition would go missing from the line,
    // and this check would say so.
    EXPECT_EQ(ix.partial, !where.empty()) << ix.name;
    if (!where.empty()) line += " WHERE " + where;
    out.push_back(line);
  }
  return sorted(out);
}

// The arguments of an FTS5 table's CREATE VIRTUAL TABLE statement: the
// indexed columns in order, and the options by name.
struct FtsArgs {
  std::vector<std::string> columns;
  // Keyed by name, so the order in which the options are written does not matter, while the
  // columns above keep theirs.
  std::map<std::string, std::string> options;
};

FtsArgs fts_args(const sql::Connection& c, std::string_view fts) {
  const auto create = schema_sql(c, fts);
  EXPECT_NE(create.find("USING fts5("), std::string::npos) << create;
  const auto open = create.find('(');
  const auto close = create.rfind(')');
  FtsArgs out;
  // Text without a proper pair of parentheses gives empty arguments. The caller's comparison then
  // fails in the normal way, and no substr call is made with a bad range.
  if (open == std::string::npos || close == std::string::npos || close < open) return out;
  // Splits the outermost parentheses at commas outside quotes, and the '=' then tells options from
  // columns. "fts5(title, notes, content='tasks')" gives the columns title and notes and the
  // option content with the value 'tasks', its quotes kept.
  for (const auto& arg : split(std::string_view(create).substr(open + 1, close - open - 1), ',')) {
    const auto eq = arg.find('=');
    if (eq == std::string::npos) {
      out.columns.push_back(arg);
    } else {
      out.options[trim(arg.substr(0, eq))] = trim(arg.substr(eq + 1));
    }
  }
  return out;
}

// The head of a trigger's CREATE text, up to its body.
std::string trigger_head(const sql::Connection& c, std::string_view trigger) {
  const auto create = schema_sql(c, trigger);
  // If there is no " BEGIN", find returns npos and the whole text is kept, which then fails to
  // match the expected head.
  return create.substr(0, create.find(" BEGIN"));
}

// --- what the schema must be ------------------------------------------------

std::vector<std::string> expected_tables() {
  // SQLite itself creates sqlite_sequence once a table uses AUTOINCREMENT, so it belongs to the
  // exact list although no specification names it. Each full-text index adds five names: the
  // virtual table and its four shadow tables.
  std::vector<std::string> out{"sqlite_sequence"};
  for (const auto& t : kTables) out.emplace_back(t.name);
  for (const auto& f : kFts) {
    out.emplace_back(f.fts);
    for (auto shadow : kFtsShadows) out.push_back(std::string(f.fts) + std::string(shadow));
  }
  return sorted(out);
}

std::vector<std::string> expected_index_names() {
  std::vector<std::string> out;
  for (const auto& t : kTables) {
    for (const auto& ix : split(t.indexes, ';')) {
      // The 7 is the length of "UNIQUE ". What remains is cut at the first blank, so "UNIQUE
      // idx_tasks_uuid (uuid)" gives "idx_tasks_uuid".
      auto name = ix.starts_with("UNIQUE ") ? ix.substr(7) : ix;
      out.push_back(name.substr(0, name.find(' ')));
    }
  }
  return sorted(out);
}

// A trigger's name, the table it must be attached to, and its normalised CREATE text up to the
// body. What the bodies do is tested by running them.
struct TriggerSpec {
  std::string name;
  std::string table;
  std::string head;
};

// Three per index, named after the content table; the update trigger fires
// on the indexed columns only.
std::vector<TriggerSpec> expected_triggers() {
  std::vector<TriggerSpec> out;
  for (const auto& f : kFts) {
    const std::string t(f.table);
    out.push_back({t + "_fts_ai", t, "CREATE TRIGGER " + t + "_fts_ai AFTER INSERT ON " + t});
    out.push_back({t + "_fts_ad", t, "CREATE TRIGGER " + t + "_fts_ad AFTER DELETE ON " + t});
    // For tasks this gives "AFTER UPDATE OF title, notes ON tasks". The columns follow the order
    // in kFts, so the trigger's SQL has to list them in that same order.
    out.push_back(
        {t + "_fts_au", t, "CREATE TRIGGER " + t + "_fts_au AFTER UPDATE OF " + joined(f.columns) + " ON " + t});
  }
  return out;
}

// One row per content table, with the word "zebra" in every indexed column,
// under parents that exist for it (list 1 is the seeded Inbox).
constexpr std::string_view kIndexedRows = R"sql(
INSERT INTO note_pages (id, uuid, title) VALUES (100, 'p100', 'zebra');
INSERT INTO note_blocks (id, uuid, page_id, plain_text) VALUES (100, 'b100', 100, 'zebra');
INSERT INTO tasks (id, list_id, title, notes) VALUES (100, 1, 'zebra', 'zebra');
INSERT INTO lists (id, name) VALUES (100, 'zebra');
INSERT INTO calendars (id, uuid, name) VALUES (100, 'c100', 'Home');
INSERT INTO events (id, uuid, calendar_id, title, start_at, end_at, notes)
  VALUES (100, 'e100', 100, 'zebra', '2024-01-01', '2024-01-01', 'zebra');
INSERT INTO reading_lists (id, uuid, name) VALUES (100, 'r100', 'Later');
INSERT INTO saved_pages (id, uuid, reading_list_id, url, title, excerpt)
  VALUES (100, 's100', 100, 'zebra', 'zebra', 'zebra');
INSERT INTO projects (id, uuid, name, description) VALUES (100, 'j100', 'zebra', 'zebra');
INSERT INTO project_items (id, uuid, project_id, name) VALUES (100, 'i100', 100, 'zebra');
INSERT INTO email_accounts (id, uuid, provider, email_address) VALUES (100, 'a100', 'gmail', 'me@example.org');
INSERT INTO email_folders (id, uuid, account_id, provider_folder_id, name) VALUES (100, 'f100', 100, 'INBOX', 'Inbox');
INSERT INTO email_messages (id, uuid, account_id, folder_id, provider_message_id, subject, from_addr, snippet)
  VALUES (100, 'm100', 100, 100, 'x', 'zebra', 'zebra', 'zebra');
)sql";

// The roads to the latest version that the pin is checked on.
enum class Road { Fresh, FromVersion0 };

// Runs every test below once per road, each on its own database file in a temporary directory.
// Both roads end in the same db::open call and differ only in what it finds at the path: nothing
// at all, or a database left at version 0.
class FinalSchema : public ::testing::TestWithParam<Road> {
 protected:
  void SetUp() override {
    const auto path = (dir_.path() / "user.db").string();
    // The result is dropped on the spot, since all that matters is the file left at path for
    // db::open to bring up to date.
    if (GetParam() == Road::FromVersion0) (void)open_at_version(path, 0);
    auto c = db::open(path);
    ASSERT_TRUE(c) << c.error().display();
    conn_.emplace(std::move(*c));
  }
  // Valid once SetUp has succeeded. When the open fails, the fatal assertion there keeps the test
  // body from running, so the empty optional is not dereferenced.
  const sql::Connection& conn() const { return *conn_; }

 private:
  // Declared before the connection, so it is destroyed after it: the database is closed before the
  // object that holds its directory goes away.
  TempDir dir_;
  std::optional<sql::Connection> conn_;
};

}  // namespace

// Compares whole lists of names in both directions, so an extra object fails the test just as a
// missing one does. A migration that adds a table or an index therefore has to extend the
// specifications as well.
TEST_P(FinalSchema, HoldsExactlyTheseTablesIndexesAndTriggers) {
  const auto& c = conn();
  EXPECT_EQ(strings(c, "SELECT name FROM sqlite_schema WHERE type = 'table' ORDER BY name"), expected_tables());
  // Indexes that SQLite names itself for constraints are left out here; the table test checks them
  // through the U and PRIMARY KEY marks.
  EXPECT_EQ(strings(c, "SELECT name FROM sqlite_schema WHERE type = 'index' AND name NOT LIKE 'sqlite_autoindex_%' "
                       "ORDER BY name"),
            expected_index_names());
  EXPECT_EQ(strings(c, "SELECT name FROM sqlite_schema WHERE type = 'view'"), std::vector<std::string>{});

  const auto triggers = expected_triggers();
  // Nine full-text indexes with three triggers each. The expected list is generated from kFts, so
  // the fixed number notices an entry dropped from there by mistake.
  ASSERT_EQ(triggers.size(), 27u);
  std::vector<std::string> names;
  for (const auto& t : triggers) names.push_back(t.name);
  EXPECT_EQ(strings(c, "SELECT name FROM sqlite_schema WHERE type = 'trigger' ORDER BY name"), sorted(names));
}

TEST_P(FinalSchema, EveryTableHasItsColumnsKeysAndIndexes) {
  const auto& c = conn();
  for (const auto& t : kTables) {
    SCOPED_TRACE(std::string(t.name));
    EXPECT_EQ(columns_of(c, t.name), split(t.columns, ';'));
    // Both sides are sorted, so the order in which the indexes were created plays no part, unlike
    // the column order on the line before.
    EXPECT_EQ(indexes_in_notation(c, t.name), sorted(split(t.indexes, ';')));
  }
}

TEST_P(FinalSchema, EveryFullTextIndexIsExternalContentOverItsColumns) {
  const auto& c = conn();
  for (const auto& f : kFts) {
    SCOPED_TRACE(std::string(f.fts));
    const auto args = fts_args(c, f.fts);
    EXPECT_EQ(args.columns, f.columns);
    // The whole map is compared, so an additional option fails as well as a changed one. The
    // single quotes are part of the values because fts_args keeps them.
    EXPECT_EQ(args.options, (std::map<std::string, std::string>{
                                {"content", "'" + std::string(f.table) + "'"},
                                {"content_rowid", "'id'"},
                                {"tokenize", "'unicode61 remove_diacritics 2'"},
                            }));
    // Reads the columns a second time, from the table as SQLite sees it and not from its text.
    // FTS5's own hidden columns do not show up in this listing.
    EXPECT_EQ(strings(c, "SELECT name FROM pragma_table_info(?1) ORDER BY cid", {f.fts}), f.columns);
  }
  for (const auto& t : expected_triggers()) {
    SCOPED_TRACE(t.name);
    EXPECT_EQ(strings(c, "SELECT tbl_name FROM sqlite_schema WHERE type = 'trigger' AND name = ?1", {t.name}),
              std::vector<std::string>{t.table});
    EXPECT_EQ(trigger_head(c, t.name), t.head);
  }
}

// The trigger bodies: a row is found after its insert, found by its new
// words only after an update of the indexed columns, and gone after a
// delete, with FTS5's own check of the index passing at each step.
TEST_P(FinalSchema, TriggersKeepEveryIndexInStepWithItsTable) {
  // The three passes build on one another: the rows inserted first are changed by the second pass
  // and deleted by the third, so their order cannot be swapped.
  const auto& c = conn();
  ASSERT_TRUE(c.execute_batch(kIndexedRows));
  // Returns the ids of the rows that match a word in any indexed column. The rowid is cast because
  // strings reads text.
  auto hits = [&](const FtsSpec& f, std::string_view word) {
    return strings(c, "SELECT CAST(rowid AS TEXT) FROM " + std::string(f.fts) + " WHERE " + std::string(f.fts) +
                          " MATCH ?1",
                   {word});
  };
  auto sound = [&](const FtsSpec& f) {
    const std::string fts(f.fts);
    // An insert into the column named like the table is FTS5's way to pass a command. The rank of
    // 1 makes the check compare the index with the content table too, not just with itself.
    auto r = c.execute_batch("INSERT INTO " + fts + "(" + fts + ", rank) VALUES ('integrity-check', 1)");
    EXPECT_TRUE(r) << r.error().display();
  };
  const std::vector<std::string> row{"100"};
  for (const auto& f : kFts) {
    SCOPED_TRACE(std::string(f.fts) + " after insert");
    EXPECT_EQ(hits(f, "zebra"), row);
    sound(f);
  }
  for (const auto& f : kFts) {
    SCOPED_TRACE(std::string(f.fts) + " after update");
    std::vector<std::string> sets;
    // Every indexed column is changed, so a remaining "zebra" hit means that the trigger left old
    // words behind in the index.
    for (const auto& col : f.columns) sets.push_back(col + " = 'yak'");
    ASSERT_TRUE(c.execute("UPDATE " + std::string(f.table) + " SET " + joined(sets) + " WHERE id = 100"));
    EXPECT_EQ(hits(f, "zebra"), std::vector<std::string>{});
    EXPECT_EQ(hits(f, "yak"), row);
    sound(f);
  }
  // Children first, so that no cascade removes a row before its own turn.
  for (auto f = std::rbegin(kFts); f != std::rend(kFts); ++f) {
    SCOPED_TRACE(std::string(f->fts) + " after delete");
    // Task 100 sits in list 1, so deleting list 100 before the tasks have had their turn takes no
    // task with it.
    ASSERT_TRUE(c.execute("DELETE FROM " + std::string(f->table) + " WHERE id = 100"));
    EXPECT_EQ(hits(*f, "yak"), std::vector<std::string>{});
    sound(*f);
  }
}

// The names become part of the test names and must be unique. Any road other than Fresh is named
// FromVersion0 here, so a third road would need a name of its own.
INSTANTIATE_TEST_SUITE_P(Roads, FinalSchema, ::testing::Values(Road::Fresh, Road::FromVersion0),
                         [](const auto& info) { return info.param == Road::Fresh ? "Fresh" : "FromVersion0"; });
