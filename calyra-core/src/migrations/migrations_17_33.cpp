// Migrations 17 to 33. Like the first half they run inside the runner's
// catch-up transaction with foreign keys off.
#include <string>

#include "migrations/fts.h"
#include "migrations/migrations.h"

namespace calyra_core::db::migrations {
namespace {

// 17: the first projects domain is retired and the outline tables take its
// names, with their data. The old operations go first: the entity name
// `project` is reused for the outline's container, and an old `project`
// operation left in the log would replay as a new project. With the legacy
// rename off (migration 10 switched it back) the renames rewrite the child
// tables' references, so items and links keep pointing at the right tables.
constexpr std::string_view k17 = R"sql(
DELETE FROM sync_log WHERE entity_type IN ('project', 'project_phase', 'project_milestone', 'project_note');
-- SQLite refuses to drop an indexed column.
DROP INDEX IF EXISTS idx_lists_project;
ALTER TABLE lists DROP COLUMN project_id;
DROP TABLE IF EXISTS project_notes;
DROP TABLE IF EXISTS project_milestones;
DROP TABLE IF EXISTS project_phases;
DROP TABLE IF EXISTS projects;
ALTER TABLE p2_projects RENAME TO projects;
ALTER TABLE p2_items RENAME TO project_items;
ALTER TABLE p2_links RENAME TO project_links;
UPDATE sync_log SET entity_type = 'project' WHERE entity_type = 'p2_project';
UPDATE sync_log SET entity_type = 'project_item' WHERE entity_type = 'p2_item';
UPDATE sync_log SET entity_type = 'project_link' WHERE entity_type = 'p2_link';
DROP INDEX IF EXISTS idx_p2_items_project;
DROP INDEX IF EXISTS idx_p2_items_parent;
DROP INDEX IF EXISTS idx_p2_links_succ;
DROP INDEX IF EXISTS idx_p2_links_pred;
CREATE INDEX idx_project_items_project ON project_items (project_id, position) WHERE deleted_at IS NULL;
CREATE INDEX idx_project_items_parent ON project_items (parent_id, position) WHERE deleted_at IS NULL;
CREATE INDEX idx_project_links_succ ON project_links (succ_id) WHERE deleted_at IS NULL;
CREATE INDEX idx_project_links_pred ON project_links (pred_id) WHERE deleted_at IS NULL;
)sql";

// 18: archived saved pages.
constexpr std::string_view k18 = R"sql(
ALTER TABLE saved_pages ADD COLUMN archived_at TEXT;
CREATE INDEX idx_saved_pages_archived_at ON saved_pages (archived_at) WHERE archived_at IS NOT NULL;
)sql";

// 19: a list is a task-holding 'list' or a 'group' of child lists; the kind
// is fixed at creation.
constexpr std::string_view k19 = R"sql(
ALTER TABLE lists ADD COLUMN kind TEXT NOT NULL DEFAULT 'list';
)sql";

// 20: recurring tasks; the rule is JSON that only the interface reads.
constexpr std::string_view k20 = R"sql(
ALTER TABLE tasks ADD COLUMN recurrence TEXT;
)sql";

// 21: archived sections.
constexpr std::string_view k21 = R"sql(
ALTER TABLE sections ADD COLUMN archived_at TEXT;
CREATE INDEX idx_sections_archived_at ON sections (archived_at) WHERE archived_at IS NOT NULL;
)sql";

// 22: the local mail store: accounts, folders, messages, attachments and
// drafts (which are also the outbox). No provider tokens or cursors and no
// message bodies are kept here.
constexpr std::string_view k22 = R"sql(
CREATE TABLE email_accounts (
  id            INTEGER PRIMARY KEY AUTOINCREMENT,
  uuid          TEXT NOT NULL UNIQUE,
  provider      TEXT NOT NULL,
  email_address TEXT NOT NULL,
  display_name  TEXT NOT NULL DEFAULT '',
  status        TEXT NOT NULL DEFAULT 'connected',
  position      INTEGER NOT NULL DEFAULT 0,
  created_at    TEXT NOT NULL DEFAULT (datetime('now')),
  updated_at    TEXT NOT NULL DEFAULT (datetime('now')),
  deleted_at    TEXT
);
CREATE TABLE email_folders (
  id                 INTEGER PRIMARY KEY AUTOINCREMENT,
  uuid               TEXT NOT NULL UNIQUE,
  account_id         INTEGER NOT NULL REFERENCES email_accounts(id) ON DELETE CASCADE,
  provider_folder_id TEXT NOT NULL,
  name               TEXT NOT NULL,
  kind               TEXT NOT NULL DEFAULT 'user',
  offline_policy     TEXT NOT NULL DEFAULT 'online',
  offline_limit      INTEGER,
  position           INTEGER NOT NULL DEFAULT 0,
  -- Kept by the server so that online-only folders still show badges.
  unread_count       INTEGER NOT NULL DEFAULT 0,
  total_count        INTEGER NOT NULL DEFAULT 0,
  created_at         TEXT NOT NULL DEFAULT (datetime('now')),
  updated_at         TEXT NOT NULL DEFAULT (datetime('now')),
  deleted_at         TEXT
);
CREATE INDEX idx_email_folders_account ON email_folders (account_id) WHERE deleted_at IS NULL;
CREATE TABLE email_messages (
  id                  INTEGER PRIMARY KEY AUTOINCREMENT,
  uuid                TEXT NOT NULL UNIQUE,
  account_id          INTEGER NOT NULL REFERENCES email_accounts(id) ON DELETE CASCADE,
  folder_id           INTEGER NOT NULL REFERENCES email_folders(id) ON DELETE CASCADE,
  provider_message_id TEXT NOT NULL,
  provider_thread_id  TEXT NOT NULL DEFAULT '',
  subject             TEXT NOT NULL DEFAULT '',
  from_name           TEXT NOT NULL DEFAULT '',
  from_addr           TEXT NOT NULL DEFAULT '',
  to_addrs            TEXT NOT NULL DEFAULT '[]',
  cc_addrs            TEXT NOT NULL DEFAULT '[]',
  sent_at             TEXT NOT NULL DEFAULT '',
  snippet             TEXT NOT NULL DEFAULT '',
  is_read             INTEGER NOT NULL DEFAULT 0,
  is_starred          INTEGER NOT NULL DEFAULT 0,
  has_attachments     INTEGER NOT NULL DEFAULT 0,
  body_status         TEXT NOT NULL DEFAULT 'pending',
  body_size_bytes     INTEGER,
  created_at          TEXT NOT NULL DEFAULT (datetime('now')),
  updated_at          TEXT NOT NULL DEFAULT (datetime('now')),
  deleted_at          TEXT
);
-- Partial, so that an evicted (soft-deleted) message can come back under a
-- new uuid.
CREATE UNIQUE INDEX idx_email_messages_provider ON email_messages (account_id, provider_message_id)
  WHERE deleted_at IS NULL;
CREATE INDEX idx_email_messages_folder_date ON email_messages (account_id, folder_id, sent_at DESC)
  WHERE deleted_at IS NULL;
CREATE TABLE email_attachments (
  id                     INTEGER PRIMARY KEY AUTOINCREMENT,
  uuid                   TEXT NOT NULL UNIQUE,
  message_id             INTEGER NOT NULL REFERENCES email_messages(id) ON DELETE CASCADE,
  provider_attachment_id TEXT NOT NULL,
  filename               TEXT NOT NULL DEFAULT '',
  mime                   TEXT NOT NULL DEFAULT '',
  size_bytes             INTEGER NOT NULL DEFAULT 0,
  created_at             TEXT NOT NULL DEFAULT (datetime('now')),
  updated_at             TEXT NOT NULL DEFAULT (datetime('now')),
  deleted_at             TEXT
);
CREATE INDEX idx_email_attachments_message ON email_attachments (message_id) WHERE deleted_at IS NULL;
CREATE TABLE email_drafts (
  id                              INTEGER PRIMARY KEY AUTOINCREMENT,
  uuid                            TEXT NOT NULL UNIQUE,
  account_id                      INTEGER NOT NULL REFERENCES email_accounts(id) ON DELETE CASCADE,
  to_addrs                        TEXT NOT NULL DEFAULT '[]',
  cc_addrs                        TEXT NOT NULL DEFAULT '[]',
  bcc_addrs                       TEXT NOT NULL DEFAULT '[]',
  subject                         TEXT NOT NULL DEFAULT '',
  body_text                       TEXT NOT NULL DEFAULT '',
  body_html                       TEXT NOT NULL DEFAULT '',
  reply_kind                      TEXT NOT NULL DEFAULT 'new',
  in_reply_to_provider_message_id TEXT,
  in_reply_to_thread_id           TEXT,
  status                          TEXT NOT NULL DEFAULT 'draft',
  send_error                      TEXT,
  created_at                      TEXT NOT NULL DEFAULT (datetime('now')),
  updated_at                      TEXT NOT NULL DEFAULT (datetime('now')),
  deleted_at                      TEXT
);
CREATE INDEX idx_email_drafts_account ON email_drafts (account_id) WHERE deleted_at IS NULL;
)sql";

// 23: saved-page icons, as data: URLs; NULL means not resolved yet.
constexpr std::string_view k23 = R"sql(
ALTER TABLE saved_pages ADD COLUMN favicon TEXT;
CREATE INDEX idx_saved_pages_favicon_missing ON saved_pages (id) WHERE favicon IS NULL;
)sql";

// 24: vaults. A vault row holds only metadata that may be public; a locked
// member exists only as a vault_blobs row under the member's own uuid.
constexpr std::string_view k24 = R"sql(
CREATE TABLE vaults (
  id               INTEGER PRIMARY KEY AUTOINCREMENT,
  uuid             TEXT NOT NULL UNIQUE,
  name             TEXT NOT NULL DEFAULT '',
  kdf_params       TEXT NOT NULL DEFAULT '{}',
  salt_pw          TEXT NOT NULL DEFAULT '',
  wrapped_key_pw   TEXT NOT NULL DEFAULT '',
  salt_rc          TEXT NOT NULL DEFAULT '',
  wrapped_key_rc   TEXT NOT NULL DEFAULT '',
  auto_relock_secs INTEGER NOT NULL DEFAULT 300,
  apps             TEXT NOT NULL DEFAULT '[]',
  position         INTEGER NOT NULL DEFAULT 0,
  created_at       TEXT NOT NULL DEFAULT (datetime('now')),
  updated_at       TEXT NOT NULL DEFAULT (datetime('now')),
  deleted_at       TEXT
);
CREATE TABLE vault_blobs (
  id         INTEGER PRIMARY KEY AUTOINCREMENT,
  uuid       TEXT NOT NULL UNIQUE,
  vault_id   INTEGER NOT NULL REFERENCES vaults(id) ON DELETE CASCADE,
  ciphertext BLOB NOT NULL,
  created_at TEXT NOT NULL DEFAULT (datetime('now')),
  updated_at TEXT NOT NULL DEFAULT (datetime('now')),
  deleted_at TEXT
);
CREATE INDEX idx_vault_blobs_vault ON vault_blobs (vault_id) WHERE deleted_at IS NULL;
)sql";

// 25: tags on any entity, named by (kind, uuid) without a foreign key: a tag
// on an entity this device lacks is inert.
constexpr std::string_view k25 = R"sql(
CREATE TABLE entity_tags (
  id          INTEGER PRIMARY KEY AUTOINCREMENT,
  uuid        TEXT NOT NULL UNIQUE,
  entity_kind TEXT NOT NULL,
  entity_uuid TEXT NOT NULL,
  tag_id      INTEGER NOT NULL REFERENCES note_tags(id) ON DELETE CASCADE,
  created_at  TEXT NOT NULL DEFAULT (datetime('now')),
  updated_at  TEXT NOT NULL DEFAULT (datetime('now')),
  deleted_at  TEXT
);
CREATE INDEX idx_entity_tags_entity ON entity_tags (entity_kind, entity_uuid) WHERE deleted_at IS NULL;
CREATE INDEX idx_entity_tags_tag ON entity_tags (tag_id) WHERE deleted_at IS NULL;
)sql";

// 26: subtasks, and completion by an ancestor's cascade. The parent index is
// not filtered on parent_id, since root queries (parent_id IS NULL) use it too.
constexpr std::string_view k26 = R"sql(
ALTER TABLE tasks ADD COLUMN parent_id INTEGER REFERENCES tasks(id) ON DELETE CASCADE;
CREATE INDEX idx_tasks_parent ON tasks (parent_id, position) WHERE deleted_at IS NULL;
ALTER TABLE tasks ADD COLUMN auto_completed INTEGER NOT NULL DEFAULT 0;
)sql";

// 27: note databases: tables and views belong to a page, fields and rows to
// a table.
constexpr std::string_view k27 = R"sql(
CREATE TABLE note_db_tables (
  id         INTEGER PRIMARY KEY AUTOINCREMENT,
  uuid       TEXT NOT NULL UNIQUE,
  page_id    INTEGER NOT NULL REFERENCES note_pages(id) ON DELETE CASCADE,
  name       TEXT NOT NULL DEFAULT '',
  visible    INTEGER NOT NULL DEFAULT 1,
  position   INTEGER NOT NULL DEFAULT 0,
  created_at TEXT NOT NULL DEFAULT (datetime('now')),
  updated_at TEXT NOT NULL DEFAULT (datetime('now')),
  deleted_at TEXT
);
CREATE INDEX idx_note_db_tables_page ON note_db_tables (page_id, position) WHERE deleted_at IS NULL;
CREATE TABLE note_db_fields (
  id         INTEGER PRIMARY KEY AUTOINCREMENT,
  uuid       TEXT NOT NULL UNIQUE,
  table_id   INTEGER NOT NULL REFERENCES note_db_tables(id) ON DELETE CASCADE,
  name       TEXT NOT NULL DEFAULT '',
  field_type TEXT NOT NULL DEFAULT 'text',
  config     TEXT NOT NULL DEFAULT '{}',
  position   INTEGER NOT NULL DEFAULT 0,
  created_at TEXT NOT NULL DEFAULT (datetime('now')),
  updated_at TEXT NOT NULL DEFAULT (datetime('now')),
  deleted_at TEXT
);
CREATE INDEX idx_note_db_fields_table ON note_db_fields (table_id, position) WHERE deleted_at IS NULL;
CREATE TABLE note_db_rows (
  id         INTEGER PRIMARY KEY AUTOINCREMENT,
  uuid       TEXT NOT NULL UNIQUE,
  table_id   INTEGER NOT NULL REFERENCES note_db_tables(id) ON DELETE CASCADE,
  data       TEXT NOT NULL DEFAULT '{}',
  position   INTEGER NOT NULL DEFAULT 0,
  created_at TEXT NOT NULL DEFAULT (datetime('now')),
  updated_at TEXT NOT NULL DEFAULT (datetime('now')),
  deleted_at TEXT
);
CREATE INDEX idx_note_db_rows_table ON note_db_rows (table_id, position) WHERE deleted_at IS NULL;
CREATE TABLE note_db_views (
  id         INTEGER PRIMARY KEY AUTOINCREMENT,
  uuid       TEXT NOT NULL UNIQUE,
  page_id    INTEGER NOT NULL REFERENCES note_pages(id) ON DELETE CASCADE,
  name       TEXT NOT NULL DEFAULT '',
  view_type  TEXT NOT NULL DEFAULT 'table',
  config     TEXT NOT NULL DEFAULT '{}',
  visible    INTEGER NOT NULL DEFAULT 1,
  is_default INTEGER NOT NULL DEFAULT 0,
  position   INTEGER NOT NULL DEFAULT 0,
  created_at TEXT NOT NULL DEFAULT (datetime('now')),
  updated_at TEXT NOT NULL DEFAULT (datetime('now')),
  deleted_at TEXT
);
CREATE INDEX idx_note_db_views_page ON note_db_views (page_id, position) WHERE deleted_at IS NULL;
)sql";

// 28: global full-text search over the other searchable tables; each index
// is rebuilt at once so that existing rows are found without being edited.
std::string migration_28() {
  const FtsIndex indexes[] = {
      {"task_fts", "tasks", {"title", "notes"}},
      {"list_fts", "lists", {"name"}},
      {"event_fts", "events", {"title", "notes"}},
      {"saved_page_fts", "saved_pages", {"title", "url", "excerpt"}},
      {"project_fts", "projects", {"name", "description"}},
      {"project_item_fts", "project_items", {"name"}},
      {"email_message_fts", "email_messages", {"subject", "from_addr", "snippet"}},
  };
  std::string out;
  for (const auto& index : indexes) out += fts_index_sql(index);
  return out;
}

// 29: the history log, seeded from the operation log. Each seeded row is
// scoped to the container whose panel shows it; lookups go through live and
// soft-deleted rows alike and give NULL where a row is gone. Vault members
// keep no readable history.
constexpr std::string_view k29 = R"sql(
CREATE TABLE history_log (
  id           INTEGER PRIMARY KEY AUTOINCREMENT,
  entity_type  TEXT NOT NULL,
  entity_uuid  TEXT NOT NULL,
  operation    TEXT NOT NULL,
  field        TEXT,
  value        TEXT,
  op_timestamp TEXT NOT NULL,
  recorded_at  TEXT NOT NULL DEFAULT (strftime('%Y-%m-%d %H:%M:%f', 'now')),
  origin       TEXT NOT NULL,
  device_id    TEXT,
  server_seq   INTEGER,
  scope_uuid   TEXT
);
CREATE INDEX idx_history_entity ON history_log (entity_uuid, id);
CREATE INDEX idx_history_scope ON history_log (scope_uuid, id);
CREATE INDEX idx_history_recorded ON history_log (recorded_at);
INSERT INTO history_log (entity_type, entity_uuid, operation, field, value, op_timestamp, recorded_at,
                         origin, device_id, server_seq, scope_uuid)
SELECT s.entity_type, s.entity_uuid, s.operation, s.field, s.value, s.timestamp, s.timestamp,
       'seed', NULL, NULL,
       CASE
         WHEN s.entity_type IN ('list', 'note_page', 'calendar', 'reading_list', 'project', 'note_tag',
                                'email_account') THEN s.entity_uuid
         WHEN s.entity_type = 'task' THEN
           (SELECT l.uuid FROM tasks t JOIN lists l ON l.id = t.list_id WHERE t.uuid = s.entity_uuid)
         WHEN s.entity_type = 'section' THEN
           (SELECT l.uuid FROM sections x JOIN lists l ON l.id = x.list_id WHERE x.uuid = s.entity_uuid)
         WHEN s.entity_type = 'event' THEN
           (SELECT c.uuid FROM events e JOIN calendars c ON c.id = e.calendar_id WHERE e.uuid = s.entity_uuid)
         WHEN s.entity_type = 'saved_page' THEN
           (SELECT r.uuid FROM saved_pages p JOIN reading_lists r ON r.id = p.reading_list_id
            WHERE p.uuid = s.entity_uuid)
         WHEN s.entity_type = 'project_item' THEN
           (SELECT p.uuid FROM project_items i JOIN projects p ON p.id = i.project_id WHERE i.uuid = s.entity_uuid)
         WHEN s.entity_type = 'project_link' THEN
           (SELECT p.uuid FROM project_links k JOIN project_items i ON i.id = k.pred_id
            JOIN projects p ON p.id = i.project_id WHERE k.uuid = s.entity_uuid)
         WHEN s.entity_type = 'note_block' THEN
           (SELECT n.uuid FROM note_blocks x JOIN note_pages n ON n.id = x.page_id WHERE x.uuid = s.entity_uuid)
         WHEN s.entity_type = 'note_attachment' THEN
           (SELECT n.uuid FROM note_attachments x JOIN note_pages n ON n.id = x.page_id WHERE x.uuid = s.entity_uuid)
         WHEN s.entity_type = 'note_page_tag' THEN
           (SELECT n.uuid FROM note_page_tags x JOIN note_pages n ON n.id = x.page_id WHERE x.uuid = s.entity_uuid)
         WHEN s.entity_type = 'note_db_table' THEN
           (SELECT n.uuid FROM note_db_tables x JOIN note_pages n ON n.id = x.page_id WHERE x.uuid = s.entity_uuid)
         WHEN s.entity_type = 'note_db_view' THEN
           (SELECT n.uuid FROM note_db_views x JOIN note_pages n ON n.id = x.page_id WHERE x.uuid = s.entity_uuid)
         WHEN s.entity_type = 'note_db_field' THEN
           (SELECT n.uuid FROM note_db_fields x JOIN note_db_tables t ON t.id = x.table_id
            JOIN note_pages n ON n.id = t.page_id WHERE x.uuid = s.entity_uuid)
         WHEN s.entity_type = 'note_db_row' THEN
           (SELECT n.uuid FROM note_db_rows x JOIN note_db_tables t ON t.id = x.table_id
            JOIN note_pages n ON n.id = t.page_id WHERE x.uuid = s.entity_uuid)
         WHEN s.entity_type = 'email_folder' THEN
           (SELECT a.uuid FROM email_folders x JOIN email_accounts a ON a.id = x.account_id
            WHERE x.uuid = s.entity_uuid)
         WHEN s.entity_type = 'email_message' THEN
           (SELECT a.uuid FROM email_messages x JOIN email_accounts a ON a.id = x.account_id
            WHERE x.uuid = s.entity_uuid)
         WHEN s.entity_type = 'email_draft' THEN
           (SELECT a.uuid FROM email_drafts x JOIN email_accounts a ON a.id = x.account_id
            WHERE x.uuid = s.entity_uuid)
         WHEN s.entity_type = 'email_attachment' THEN
           (SELECT a.uuid FROM email_attachments x JOIN email_messages m ON m.id = x.message_id
            JOIN email_accounts a ON a.id = m.account_id WHERE x.uuid = s.entity_uuid)
       END
FROM sync_log s
WHERE s.entity_type NOT IN ('vault', 'vault_blob')
ORDER BY s.id;
DELETE FROM history_log
WHERE entity_uuid IN (SELECT uuid FROM vault_blobs) OR scope_uuid IN (SELECT uuid FROM vault_blobs);
)sql";

// 30: the recorder checks once per pulled operation that no row has its
// server sequence number; without this index each check scans the table.
constexpr std::string_view k30 = R"sql(
CREATE INDEX idx_history_server_seq ON history_log (server_seq) WHERE server_seq IS NOT NULL;
)sql";

// 31: update times of lists and calendars, NULL with no backfill: a
// replica's own created_at is not the creator's clock, and stamping the
// current time would make legitimately older operations lose.
constexpr std::string_view k31 = R"sql(
ALTER TABLE lists ADD COLUMN updated_at TEXT;
ALTER TABLE calendars ADD COLUMN updated_at TEXT;
)sql";

// 32: free-form notes on outline items.
constexpr std::string_view k32 = R"sql(
ALTER TABLE project_items ADD COLUMN notes TEXT NOT NULL DEFAULT '';
)sql";

// 33: the "n/a" state of outline items (authoritative on leaves only).
constexpr std::string_view k33 = R"sql(
ALTER TABLE project_items ADD COLUMN not_applicable INTEGER NOT NULL DEFAULT 0;
)sql";

// 34: a folder's page of messages, newest first, straight from an index:
// the list asks by folder alone, which the account-first index cannot serve
// without sorting the whole folder.
constexpr std::string_view k34 = R"sql(
CREATE INDEX idx_email_messages_folder_sent ON email_messages (folder_id, sent_at DESC, id DESC)
  WHERE deleted_at IS NULL;
)sql";

}  // namespace

std::span<const std::string_view> second_half() {
  static const std::string k28 = migration_28();
  static const std::string_view texts[] = {k17, k18, k19, k20, k21, k22, k23, k24, k25,
                                           k26, k27, k28, k29, k30, k31, k32, k33, k34};
  return texts;
}

}  // namespace calyra_core::db::migrations
