// Migrations 0 to 16. They run inside the runner's catch-up transaction with
// foreign keys off, so the table rebuilds below never cascade to child rows.
#include <string>

#include "migrations/fts.h"
#include "migrations/migrations.h"
#include "migrations/note_indexes.h"

namespace calyra_core::db::migrations {
namespace {

// 0: the first task table.
constexpr std::string_view k0 = R"sql(
CREATE TABLE tasks (
  id         INTEGER PRIMARY KEY AUTOINCREMENT,
  title      TEXT NOT NULL,
  completed  INTEGER NOT NULL DEFAULT 0,
  created_at TEXT NOT NULL DEFAULT (datetime('now')),
  updated_at TEXT NOT NULL DEFAULT (datetime('now'))
);
CREATE INDEX idx_tasks_completed ON tasks (completed);
)sql";

// 1: lists; every existing task moves into the seeded "Inbox" with its id and
// timestamps kept.
constexpr std::string_view k1 = R"sql(
CREATE TABLE lists (
  id         INTEGER PRIMARY KEY AUTOINCREMENT,
  name       TEXT NOT NULL UNIQUE,
  created_at TEXT NOT NULL DEFAULT (datetime('now'))
);
INSERT INTO lists (id, name) VALUES (1, 'Inbox');
CREATE TABLE tasks_new (
  id         INTEGER PRIMARY KEY AUTOINCREMENT,
  list_id    INTEGER NOT NULL REFERENCES lists(id) ON DELETE CASCADE,
  title      TEXT NOT NULL,
  completed  INTEGER NOT NULL DEFAULT 0,
  created_at TEXT NOT NULL DEFAULT (datetime('now')),
  updated_at TEXT NOT NULL DEFAULT (datetime('now'))
);
INSERT INTO tasks_new (id, list_id, title, completed, created_at, updated_at)
  SELECT id, 1, title, completed, created_at, updated_at FROM tasks;
DROP TABLE tasks;
ALTER TABLE tasks_new RENAME TO tasks;
CREATE INDEX idx_tasks_completed ON tasks (completed);
CREATE INDEX idx_tasks_list_id ON tasks (list_id);
)sql";

// 2: nested lists.
constexpr std::string_view k2 = R"sql(
ALTER TABLE lists ADD COLUMN parent_id INTEGER REFERENCES lists(id) ON DELETE CASCADE;
CREATE INDEX idx_lists_parent_id ON lists (parent_id);
)sql";

// 3: manual order. Lists keep their age order; within a list open tasks come
// before completed ones, newest first.
constexpr std::string_view k3 = R"sql(
ALTER TABLE lists ADD COLUMN position INTEGER NOT NULL DEFAULT 0;
ALTER TABLE tasks ADD COLUMN position INTEGER NOT NULL DEFAULT 0;
UPDATE lists SET position = id * 1000;
WITH ranked AS (
  SELECT id, ROW_NUMBER() OVER (PARTITION BY list_id ORDER BY completed ASC, id DESC) * 1000 AS pos
  FROM tasks
)
UPDATE tasks SET position = (SELECT pos FROM ranked WHERE ranked.id = tasks.id);
CREATE INDEX idx_lists_parent_position ON lists (parent_id, position);
CREATE INDEX idx_tasks_list_position ON tasks (list_id, position);
)sql";

// 4: task details.
constexpr std::string_view k4 = R"sql(
ALTER TABLE tasks ADD COLUMN due_date TEXT;
ALTER TABLE tasks ADD COLUMN completed_at TEXT;
ALTER TABLE tasks ADD COLUMN notes TEXT NOT NULL DEFAULT '';
)sql";

// 5: sync identity, soft delete and the operation log. Existing rows get a
// random version-4 uuid made in SQL; later rows without one keep NULL, which
// the unique indexes allow.
constexpr std::string_view k5 = R"sql(
ALTER TABLE lists ADD COLUMN uuid TEXT;
ALTER TABLE tasks ADD COLUMN uuid TEXT;
UPDATE lists SET uuid = lower(hex(randomblob(4)) || '-' || hex(randomblob(2)) || '-4' ||
  substr(hex(randomblob(2)), 2) || '-' || substr('89ab', abs(random()) % 4 + 1, 1) ||
  substr(hex(randomblob(2)), 2) || '-' || hex(randomblob(6)));
UPDATE tasks SET uuid = lower(hex(randomblob(4)) || '-' || hex(randomblob(2)) || '-4' ||
  substr(hex(randomblob(2)), 2) || '-' || substr('89ab', abs(random()) % 4 + 1, 1) ||
  substr(hex(randomblob(2)), 2) || '-' || hex(randomblob(6)));
CREATE UNIQUE INDEX idx_lists_uuid ON lists (uuid);
CREATE UNIQUE INDEX idx_tasks_uuid ON tasks (uuid);
ALTER TABLE tasks ADD COLUMN deleted_at TEXT;
ALTER TABLE lists ADD COLUMN deleted_at TEXT;
CREATE TABLE sync_log (
  id          INTEGER PRIMARY KEY AUTOINCREMENT,
  entity_type TEXT NOT NULL,
  entity_uuid TEXT NOT NULL,
  operation   TEXT NOT NULL,
  field       TEXT,
  value       TEXT,
  timestamp   TEXT NOT NULL DEFAULT (datetime('now')),
  synced      INTEGER NOT NULL DEFAULT 0
);
CREATE INDEX idx_sync_log_unsynced ON sync_log (synced) WHERE synced = 0;
CREATE TABLE sync_state (
  key   TEXT PRIMARY KEY,
  value TEXT NOT NULL
);
)sql";

// 6: task archive.
constexpr std::string_view k6 = R"sql(
ALTER TABLE tasks ADD COLUMN archived_at TEXT;
CREATE INDEX idx_tasks_archived_at ON tasks (archived_at) WHERE archived_at IS NOT NULL;
)sql";

// 7: calendars and events. No calendar is seeded: the first one is created on
// demand so that its create operation reaches the other devices.
constexpr std::string_view k7 = R"sql(
CREATE TABLE calendars (
  id         INTEGER PRIMARY KEY AUTOINCREMENT,
  uuid       TEXT NOT NULL UNIQUE,
  name       TEXT NOT NULL UNIQUE,
  color      TEXT NOT NULL DEFAULT '#1a73e8',
  position   INTEGER NOT NULL DEFAULT 0,
  deleted_at TEXT,
  created_at TEXT NOT NULL DEFAULT (datetime('now'))
);
CREATE TABLE events (
  id          INTEGER PRIMARY KEY AUTOINCREMENT,
  uuid        TEXT NOT NULL UNIQUE,
  calendar_id INTEGER NOT NULL REFERENCES calendars(id) ON DELETE CASCADE,
  title       TEXT NOT NULL,
  start_at    TEXT NOT NULL,
  end_at      TEXT NOT NULL,
  all_day     INTEGER NOT NULL DEFAULT 0,
  notes       TEXT NOT NULL DEFAULT '',
  created_at  TEXT NOT NULL DEFAULT (datetime('now')),
  updated_at  TEXT NOT NULL DEFAULT (datetime('now')),
  deleted_at  TEXT
);
CREATE INDEX idx_events_calendar_id_start ON events (calendar_id, start_at) WHERE deleted_at IS NULL;
)sql";

// 8: reading lists and saved pages (metadata only; the page content lives
// outside the database).
constexpr std::string_view k8 = R"sql(
CREATE TABLE reading_lists (
  id         INTEGER PRIMARY KEY AUTOINCREMENT,
  uuid       TEXT NOT NULL UNIQUE,
  name       TEXT NOT NULL UNIQUE,
  position   INTEGER NOT NULL DEFAULT 0,
  created_at TEXT NOT NULL DEFAULT (datetime('now')),
  updated_at TEXT NOT NULL DEFAULT (datetime('now')),
  deleted_at TEXT
);
CREATE TABLE saved_pages (
  id                 INTEGER PRIMARY KEY AUTOINCREMENT,
  uuid               TEXT NOT NULL UNIQUE,
  reading_list_id    INTEGER NOT NULL REFERENCES reading_lists(id) ON DELETE CASCADE,
  url                TEXT NOT NULL,
  title              TEXT NOT NULL,
  excerpt            TEXT NOT NULL DEFAULT '',
  completed          INTEGER NOT NULL DEFAULT 0,
  completed_at       TEXT,
  content_status     TEXT NOT NULL DEFAULT 'pending',
  content_size_bytes INTEGER,
  created_at         TEXT NOT NULL DEFAULT (datetime('now')),
  updated_at         TEXT NOT NULL DEFAULT (datetime('now')),
  deleted_at         TEXT
);
CREATE INDEX idx_saved_pages_list_id ON saved_pages (reading_list_id) WHERE deleted_at IS NULL;
CREATE INDEX idx_saved_pages_created_at ON saved_pages (created_at DESC) WHERE deleted_at IS NULL;
)sql";

// 9: the first projects domain (retired by migration 17).
constexpr std::string_view k9 = R"sql(
CREATE TABLE projects (
  id          INTEGER PRIMARY KEY AUTOINCREMENT,
  uuid        TEXT NOT NULL UNIQUE,
  parent_id   INTEGER REFERENCES projects(id) ON DELETE CASCADE,
  name        TEXT NOT NULL,
  description TEXT NOT NULL DEFAULT '',
  status      TEXT NOT NULL DEFAULT 'active',
  position    INTEGER NOT NULL DEFAULT 0,
  created_at  TEXT NOT NULL DEFAULT (datetime('now')),
  updated_at  TEXT NOT NULL DEFAULT (datetime('now')),
  deleted_at  TEXT
);
CREATE INDEX idx_projects_parent ON projects (parent_id, position) WHERE deleted_at IS NULL;
CREATE TABLE project_phases (
  id         INTEGER PRIMARY KEY AUTOINCREMENT,
  uuid       TEXT NOT NULL UNIQUE,
  project_id INTEGER NOT NULL REFERENCES projects(id) ON DELETE CASCADE,
  name       TEXT NOT NULL,
  status     TEXT NOT NULL DEFAULT 'not_started',
  start_date TEXT,
  end_date   TEXT,
  position   INTEGER NOT NULL DEFAULT 0,
  created_at TEXT NOT NULL DEFAULT (datetime('now')),
  updated_at TEXT NOT NULL DEFAULT (datetime('now')),
  deleted_at TEXT
);
CREATE INDEX idx_project_phases_project ON project_phases (project_id, position) WHERE deleted_at IS NULL;
CREATE TABLE project_milestones (
  id           INTEGER PRIMARY KEY AUTOINCREMENT,
  uuid         TEXT NOT NULL UNIQUE,
  project_id   INTEGER NOT NULL REFERENCES projects(id) ON DELETE CASCADE,
  name         TEXT NOT NULL,
  due_date     TEXT NOT NULL,
  completed_at TEXT,
  created_at   TEXT NOT NULL DEFAULT (datetime('now')),
  updated_at   TEXT NOT NULL DEFAULT (datetime('now')),
  deleted_at   TEXT
);
CREATE INDEX idx_project_milestones_project ON project_milestones (project_id, due_date) WHERE deleted_at IS NULL;
CREATE TABLE project_notes (
  id         INTEGER PRIMARY KEY AUTOINCREMENT,
  uuid       TEXT NOT NULL UNIQUE,
  project_id INTEGER NOT NULL REFERENCES projects(id) ON DELETE CASCADE,
  title      TEXT NOT NULL DEFAULT '',
  body       TEXT NOT NULL DEFAULT '',
  created_at TEXT NOT NULL DEFAULT (datetime('now')),
  updated_at TEXT NOT NULL DEFAULT (datetime('now')),
  deleted_at TEXT
);
CREATE INDEX idx_project_notes_project ON project_notes (project_id) WHERE deleted_at IS NULL;
-- No cascade: deleting a project detaches its lists in code, never deletes one.
ALTER TABLE lists ADD COLUMN project_id INTEGER REFERENCES projects(id);
CREATE INDEX idx_lists_project ON lists (project_id) WHERE project_id IS NOT NULL;
)sql";

// 10: names of lists, calendars and reading lists stop being unique. A
// column-level UNIQUE cannot be dropped in place, so each table is rebuilt.
// With the legacy rename a rename is a pure change of name: the references
// to these tables by name (lists.parent_id, tasks, events, saved_pages) stay
// valid once the new table takes the old name. It leaves sqlite_sequence
// alone, so the counters are pointed back at the final names.
constexpr std::string_view k10 = R"sql(
PRAGMA legacy_alter_table = ON;

CREATE TABLE lists_new (
  id         INTEGER PRIMARY KEY AUTOINCREMENT,
  name       TEXT NOT NULL,
  created_at TEXT NOT NULL DEFAULT (datetime('now')),
  parent_id  INTEGER REFERENCES lists(id) ON DELETE CASCADE,
  position   INTEGER NOT NULL DEFAULT 0,
  uuid       TEXT,
  deleted_at TEXT,
  project_id INTEGER REFERENCES projects(id)
);
INSERT INTO lists_new (id, name, created_at, parent_id, position, uuid, deleted_at, project_id)
  SELECT id, name, created_at, parent_id, position, uuid, deleted_at, project_id FROM lists;
DROP TABLE lists;
ALTER TABLE lists_new RENAME TO lists;
CREATE INDEX idx_lists_parent_id ON lists (parent_id);
CREATE INDEX idx_lists_parent_position ON lists (parent_id, position);
CREATE UNIQUE INDEX idx_lists_uuid ON lists (uuid);
CREATE INDEX idx_lists_project ON lists (project_id) WHERE project_id IS NOT NULL;

CREATE TABLE calendars_new (
  id         INTEGER PRIMARY KEY AUTOINCREMENT,
  uuid       TEXT NOT NULL UNIQUE,
  name       TEXT NOT NULL,
  color      TEXT NOT NULL DEFAULT '#1a73e8',
  position   INTEGER NOT NULL DEFAULT 0,
  deleted_at TEXT,
  created_at TEXT NOT NULL DEFAULT (datetime('now'))
);
INSERT INTO calendars_new (id, uuid, name, color, position, deleted_at, created_at)
  SELECT id, uuid, name, color, position, deleted_at, created_at FROM calendars;
DROP TABLE calendars;
ALTER TABLE calendars_new RENAME TO calendars;

CREATE TABLE reading_lists_new (
  id         INTEGER PRIMARY KEY AUTOINCREMENT,
  uuid       TEXT NOT NULL UNIQUE,
  name       TEXT NOT NULL,
  position   INTEGER NOT NULL DEFAULT 0,
  created_at TEXT NOT NULL DEFAULT (datetime('now')),
  updated_at TEXT NOT NULL DEFAULT (datetime('now')),
  deleted_at TEXT
);
INSERT INTO reading_lists_new (id, uuid, name, position, created_at, updated_at, deleted_at)
  SELECT id, uuid, name, position, created_at, updated_at, deleted_at FROM reading_lists;
DROP TABLE reading_lists;
ALTER TABLE reading_lists_new RENAME TO reading_lists;

UPDATE sqlite_sequence SET name = 'lists' WHERE name = 'lists_new';
UPDATE sqlite_sequence SET name = 'calendars' WHERE name = 'calendars_new';
UPDATE sqlite_sequence SET name = 'reading_lists' WHERE name = 'reading_lists_new';

PRAGMA legacy_alter_table = OFF;
)sql";

// 11: the second projects domain, nine p2_* tables (all dropped again by
// migration 16). Purely additive.
constexpr std::string_view k11 = R"sql(
CREATE TABLE p2_templates (
  id          INTEGER PRIMARY KEY AUTOINCREMENT,
  uuid        TEXT NOT NULL UNIQUE,
  name        TEXT NOT NULL,
  description TEXT NOT NULL DEFAULT '',
  position    INTEGER NOT NULL DEFAULT 0,
  created_at  TEXT NOT NULL DEFAULT (datetime('now')),
  updated_at  TEXT NOT NULL DEFAULT (datetime('now')),
  deleted_at  TEXT
);
CREATE TABLE p2_template_milestones (
  id            INTEGER PRIMARY KEY AUTOINCREMENT,
  uuid          TEXT NOT NULL UNIQUE,
  template_id   INTEGER NOT NULL REFERENCES p2_templates(id) ON DELETE CASCADE,
  name          TEXT NOT NULL,
  position      INTEGER NOT NULL DEFAULT 0,
  is_tag        INTEGER NOT NULL DEFAULT 0,
  tag_color     TEXT,
  default_logic TEXT NOT NULL DEFAULT 'all',
  created_at    TEXT NOT NULL DEFAULT (datetime('now')),
  updated_at    TEXT NOT NULL DEFAULT (datetime('now')),
  deleted_at    TEXT
);
CREATE INDEX idx_p2_tmpl_milestones_template ON p2_template_milestones (template_id, position)
  WHERE deleted_at IS NULL;
CREATE TABLE p2_template_deps (
  id                INTEGER PRIMARY KEY AUTOINCREMENT,
  uuid              TEXT NOT NULL UNIQUE,
  template_id       INTEGER NOT NULL REFERENCES p2_templates(id) ON DELETE CASCADE,
  milestone_def_id  INTEGER NOT NULL REFERENCES p2_template_milestones(id) ON DELETE CASCADE,
  depends_on_def_id INTEGER NOT NULL REFERENCES p2_template_milestones(id) ON DELETE CASCADE,
  created_at        TEXT NOT NULL DEFAULT (datetime('now')),
  updated_at        TEXT NOT NULL DEFAULT (datetime('now')),
  deleted_at        TEXT
);
CREATE INDEX idx_p2_tmpl_deps_template ON p2_template_deps (template_id) WHERE deleted_at IS NULL;
CREATE TABLE p2_projects (
  id            INTEGER PRIMARY KEY AUTOINCREMENT,
  uuid          TEXT NOT NULL UNIQUE,
  name          TEXT NOT NULL,
  description   TEXT NOT NULL DEFAULT '',
  status        TEXT NOT NULL DEFAULT 'active',
  target_date   TEXT,
  template_uuid TEXT,
  position      INTEGER NOT NULL DEFAULT 0,
  created_at    TEXT NOT NULL DEFAULT (datetime('now')),
  updated_at    TEXT NOT NULL DEFAULT (datetime('now')),
  deleted_at    TEXT
);
CREATE TABLE p2_subprojects (
  id           INTEGER PRIMARY KEY AUTOINCREMENT,
  uuid         TEXT NOT NULL UNIQUE,
  project_id   INTEGER NOT NULL REFERENCES p2_projects(id) ON DELETE CASCADE,
  name         TEXT NOT NULL,
  kind         TEXT NOT NULL DEFAULT 'system',
  window_start TEXT,
  window_end   TEXT,
  scope_json   TEXT NOT NULL DEFAULT '[]',
  position     INTEGER NOT NULL DEFAULT 0,
  created_at   TEXT NOT NULL DEFAULT (datetime('now')),
  updated_at   TEXT NOT NULL DEFAULT (datetime('now')),
  deleted_at   TEXT
);
CREATE INDEX idx_p2_subprojects_project ON p2_subprojects (project_id, position) WHERE deleted_at IS NULL;
CREATE TABLE p2_milestone_defs (
  id         INTEGER PRIMARY KEY AUTOINCREMENT,
  uuid       TEXT NOT NULL UNIQUE,
  project_id INTEGER NOT NULL REFERENCES p2_projects(id) ON DELETE CASCADE,
  name       TEXT NOT NULL,
  position   INTEGER NOT NULL DEFAULT 0,
  is_tag     INTEGER NOT NULL DEFAULT 0,
  tag_color  TEXT,
  created_at TEXT NOT NULL DEFAULT (datetime('now')),
  updated_at TEXT NOT NULL DEFAULT (datetime('now')),
  deleted_at TEXT
);
CREATE INDEX idx_p2_defs_project ON p2_milestone_defs (project_id, position) WHERE deleted_at IS NULL;
CREATE TABLE p2_milestone_instances (
  id               INTEGER PRIMARY KEY AUTOINCREMENT,
  uuid             TEXT NOT NULL UNIQUE,
  def_id           INTEGER NOT NULL REFERENCES p2_milestone_defs(id) ON DELETE CASCADE,
  subproject_id    INTEGER NOT NULL REFERENCES p2_subprojects(id) ON DELETE CASCADE,
  logic            TEXT NOT NULL DEFAULT 'all',
  manual_override  INTEGER NOT NULL DEFAULT 0,
  percent_complete INTEGER NOT NULL DEFAULT 0,
  due_date         TEXT,
  completed_date   TEXT,
  owner            TEXT NOT NULL DEFAULT '',
  created_at       TEXT NOT NULL DEFAULT (datetime('now')),
  updated_at       TEXT NOT NULL DEFAULT (datetime('now')),
  deleted_at       TEXT
);
CREATE UNIQUE INDEX idx_p2_inst_def_sub ON p2_milestone_instances (def_id, subproject_id) WHERE deleted_at IS NULL;
CREATE INDEX idx_p2_inst_subproject ON p2_milestone_instances (subproject_id) WHERE deleted_at IS NULL;
CREATE INDEX idx_p2_inst_def ON p2_milestone_instances (def_id) WHERE deleted_at IS NULL;
CREATE TABLE p2_tasks (
  id            INTEGER PRIMARY KEY AUTOINCREMENT,
  uuid          TEXT NOT NULL UNIQUE,
  subproject_id INTEGER NOT NULL REFERENCES p2_subprojects(id) ON DELETE CASCADE,
  title         TEXT NOT NULL,
  status        TEXT NOT NULL DEFAULT 'todo',
  due_date      TEXT,
  assignee      TEXT NOT NULL DEFAULT '',
  position      INTEGER NOT NULL DEFAULT 0,
  created_at    TEXT NOT NULL DEFAULT (datetime('now')),
  updated_at    TEXT NOT NULL DEFAULT (datetime('now')),
  deleted_at    TEXT
);
CREATE INDEX idx_p2_tasks_subproject ON p2_tasks (subproject_id, position) WHERE deleted_at IS NULL;
CREATE TABLE p2_deps (
  id              INTEGER PRIMARY KEY AUTOINCREMENT,
  uuid            TEXT NOT NULL UNIQUE,
  instance_id     INTEGER NOT NULL REFERENCES p2_milestone_instances(id) ON DELETE CASCADE,
  kind            TEXT NOT NULL,
  dep_instance_id INTEGER REFERENCES p2_milestone_instances(id) ON DELETE CASCADE,
  dep_task_id     INTEGER REFERENCES p2_tasks(id) ON DELETE CASCADE,
  position        INTEGER NOT NULL DEFAULT 0,
  created_at      TEXT NOT NULL DEFAULT (datetime('now')),
  updated_at      TEXT NOT NULL DEFAULT (datetime('now')),
  deleted_at      TEXT
);
CREATE INDEX idx_p2_deps_instance ON p2_deps (instance_id, position) WHERE deleted_at IS NULL;
)sql";

// 12: sections, an optional named group of tasks within one list. Deleting a
// section detaches its tasks in code, hence no cascade on tasks.section_id.
constexpr std::string_view k12 = R"sql(
CREATE TABLE sections (
  id         INTEGER PRIMARY KEY AUTOINCREMENT,
  uuid       TEXT NOT NULL UNIQUE,
  list_id    INTEGER NOT NULL REFERENCES lists(id) ON DELETE CASCADE,
  name       TEXT NOT NULL,
  position   INTEGER NOT NULL DEFAULT 0,
  created_at TEXT NOT NULL DEFAULT (datetime('now')),
  updated_at TEXT NOT NULL DEFAULT (datetime('now')),
  deleted_at TEXT
);
CREATE INDEX idx_sections_list ON sections (list_id, position) WHERE deleted_at IS NULL;
ALTER TABLE tasks ADD COLUMN section_id INTEGER REFERENCES sections(id);
CREATE INDEX idx_tasks_section ON tasks (section_id) WHERE section_id IS NOT NULL;
)sql";

// 13: notes: a tree of pages, each an ordered list of editor blocks, and
// immutable attachments.
constexpr std::string_view k13 = R"sql(
CREATE TABLE note_pages (
  id         INTEGER PRIMARY KEY AUTOINCREMENT,
  uuid       TEXT NOT NULL UNIQUE,
  parent_id  INTEGER REFERENCES note_pages(id) ON DELETE CASCADE,
  title      TEXT NOT NULL DEFAULT '',
  icon       TEXT,
  favorite   INTEGER NOT NULL DEFAULT 0,
  position   INTEGER NOT NULL DEFAULT 0,
  created_at TEXT NOT NULL DEFAULT (datetime('now')),
  updated_at TEXT NOT NULL DEFAULT (datetime('now')),
  deleted_at TEXT
);
CREATE INDEX idx_note_pages_parent ON note_pages (parent_id, position) WHERE deleted_at IS NULL;
CREATE INDEX idx_note_pages_favorite ON note_pages (favorite) WHERE favorite = 1 AND deleted_at IS NULL;
CREATE TABLE note_blocks (
  id         INTEGER PRIMARY KEY AUTOINCREMENT,
  uuid       TEXT NOT NULL UNIQUE,
  page_id    INTEGER NOT NULL REFERENCES note_pages(id) ON DELETE CASCADE,
  block_type TEXT NOT NULL DEFAULT 'paragraph',
  content    TEXT NOT NULL DEFAULT '{}',
  plain_text TEXT NOT NULL DEFAULT '',
  position   INTEGER NOT NULL DEFAULT 0,
  created_at TEXT NOT NULL DEFAULT (datetime('now')),
  updated_at TEXT NOT NULL DEFAULT (datetime('now')),
  deleted_at TEXT
);
CREATE INDEX idx_note_blocks_page ON note_blocks (page_id, position) WHERE deleted_at IS NULL;
CREATE TABLE note_attachments (
  id         INTEGER PRIMARY KEY AUTOINCREMENT,
  uuid       TEXT NOT NULL UNIQUE,
  page_id    INTEGER NOT NULL REFERENCES note_pages(id) ON DELETE CASCADE,
  mime       TEXT NOT NULL,
  filename   TEXT NOT NULL DEFAULT '',
  size_bytes INTEGER NOT NULL DEFAULT 0,
  data       BLOB NOT NULL,
  created_at TEXT NOT NULL DEFAULT (datetime('now')),
  updated_at TEXT NOT NULL DEFAULT (datetime('now')),
  deleted_at TEXT
);
CREATE INDEX idx_note_attachments_page ON note_attachments (page_id) WHERE deleted_at IS NULL;
)sql";

// 14: full-text search for notes. The rows already present are indexed too:
// the triggers' 'delete' commands name old values, and a delete of values
// that were never indexed corrupts an external-content index. The mark tells
// the opening that these indexes need no rebuild of their own.
std::string migration_14() {
  // Both tables come from step 13, so this text has to run after it. Each fts_index_sql call ends
  // with its own 'rebuild', and the mark is joined last so that it runs once both indexes are
  // filled. The triggers are named after the content table, note_pages_fts_ai and
  // note_blocks_fts_ai for instance, so the two sets do not collide. Their update triggers watch
  // just title and plain_text: setting deleted_at leaves the row in the index, and a search for
  // live rows has to filter on that column itself. The braced descriptions live for the call
  // alone; the returned string owns its text.
  return fts_index_sql({"note_page_fts", "note_pages", {"title"}}) +
         fts_index_sql({"note_block_fts", "note_blocks", {"plain_text"}}) + mark_note_indexes_rebuilt_sql();
}

// 15: folders and tags for notes. No unique index on (page_id, tag_id): two
// devices creating the same pair are reconciled by the applier, and a
// uniqueness failure inside a pull would abort the whole pull.
constexpr std::string_view k15 = R"sql(
ALTER TABLE note_pages ADD COLUMN kind TEXT NOT NULL DEFAULT 'page';
CREATE TABLE note_tags (
  id         INTEGER PRIMARY KEY AUTOINCREMENT,
  uuid       TEXT NOT NULL UNIQUE,
  name       TEXT NOT NULL DEFAULT '',
  color      TEXT,
  position   INTEGER NOT NULL DEFAULT 0,
  created_at TEXT NOT NULL DEFAULT (datetime('now')),
  updated_at TEXT NOT NULL DEFAULT (datetime('now')),
  deleted_at TEXT
);
CREATE INDEX idx_note_tags_live ON note_tags (position) WHERE deleted_at IS NULL;
CREATE TABLE note_page_tags (
  id         INTEGER PRIMARY KEY AUTOINCREMENT,
  uuid       TEXT NOT NULL UNIQUE,
  page_id    INTEGER NOT NULL REFERENCES note_pages(id) ON DELETE CASCADE,
  tag_id     INTEGER NOT NULL REFERENCES note_tags(id) ON DELETE CASCADE,
  created_at TEXT NOT NULL DEFAULT (datetime('now')),
  updated_at TEXT NOT NULL DEFAULT (datetime('now')),
  deleted_at TEXT
);
CREATE INDEX idx_note_page_tags_page ON note_page_tags (page_id) WHERE deleted_at IS NULL;
CREATE INDEX idx_note_page_tags_tag ON note_page_tags (tag_id) WHERE deleted_at IS NULL;
)sql";

// 16: the second projects domain becomes a work-breakdown outline. The old
// tables go without their data, and their operations are purged: a pending
// operation of a type that no longer exists would block the push for good.
constexpr std::string_view k16 = R"sql(
DELETE FROM sync_log WHERE entity_type IN ('p2_template', 'p2_template_milestone', 'p2_template_dep',
  'p2_project', 'p2_subproject', 'p2_milestone_def', 'p2_milestone_instance', 'p2_task', 'p2_dep');
DROP TABLE IF EXISTS p2_deps;
DROP TABLE IF EXISTS p2_tasks;
DROP TABLE IF EXISTS p2_milestone_instances;
DROP TABLE IF EXISTS p2_milestone_defs;
DROP TABLE IF EXISTS p2_subprojects;
DROP TABLE IF EXISTS p2_template_deps;
DROP TABLE IF EXISTS p2_template_milestones;
DROP TABLE IF EXISTS p2_templates;
DROP TABLE IF EXISTS p2_projects;
CREATE TABLE p2_projects (
  id          INTEGER PRIMARY KEY AUTOINCREMENT,
  uuid        TEXT NOT NULL UNIQUE,
  name        TEXT NOT NULL,
  description TEXT NOT NULL DEFAULT '',
  status      TEXT NOT NULL DEFAULT 'active',
  position    INTEGER NOT NULL DEFAULT 0,
  created_at  TEXT NOT NULL DEFAULT (datetime('now')),
  updated_at  TEXT NOT NULL DEFAULT (datetime('now')),
  deleted_at  TEXT
);
-- An outline node: parent_id NULL is the top level; dates are inclusive
-- civil dates; on parents percent_complete is rolled up on read.
CREATE TABLE p2_items (
  id               INTEGER PRIMARY KEY AUTOINCREMENT,
  uuid             TEXT NOT NULL UNIQUE,
  project_id       INTEGER NOT NULL REFERENCES p2_projects(id) ON DELETE CASCADE,
  parent_id        INTEGER REFERENCES p2_items(id) ON DELETE CASCADE,
  name             TEXT NOT NULL DEFAULT '',
  start_date       TEXT,
  end_date         TEXT,
  is_milestone     INTEGER NOT NULL DEFAULT 0,
  percent_complete INTEGER NOT NULL DEFAULT 0,
  position         INTEGER NOT NULL DEFAULT 0,
  created_at       TEXT NOT NULL DEFAULT (datetime('now')),
  updated_at       TEXT NOT NULL DEFAULT (datetime('now')),
  deleted_at       TEXT
);
CREATE INDEX idx_p2_items_project ON p2_items (project_id, position) WHERE deleted_at IS NULL;
CREATE INDEX idx_p2_items_parent ON p2_items (parent_id, position) WHERE deleted_at IS NULL;
-- A finish-to-start link with an optional lag in days. Links stay within one
-- project (the mutations enforce it); no unique index on the pair, for the
-- same pull-safety reason as note_page_tags.
CREATE TABLE p2_links (
  id         INTEGER PRIMARY KEY AUTOINCREMENT,
  uuid       TEXT NOT NULL UNIQUE,
  pred_id    INTEGER NOT NULL REFERENCES p2_items(id) ON DELETE CASCADE,
  succ_id    INTEGER NOT NULL REFERENCES p2_items(id) ON DELETE CASCADE,
  lag_days   INTEGER NOT NULL DEFAULT 0,
  created_at TEXT NOT NULL DEFAULT (datetime('now')),
  updated_at TEXT NOT NULL DEFAULT (datetime('now')),
  deleted_at TEXT
);
CREATE INDEX idx_p2_links_succ ON p2_links (succ_id) WHERE deleted_at IS NULL;
CREATE INDEX idx_p2_links_pred ON p2_links (pred_id) WHERE deleted_at IS NULL;
)sql";

}  // namespace

// Returns 17 texts in which the position is the migration number, so entry 0 creates the first
// task table and entry 16 the outline tables. The texts and the array are set up on the first
// call, which the language makes safe against concurrent first calls, and later calls return the
// same storage. The span owns nothing: it and its views point into static objects, so callers may
// keep them while the program runs, without copying.
std::span<const std::string_view> first_half() {
  // Step 14 is the one text here that is put together at run time, so it needs an owner. The
  // string has to be static because the array holds just a view of its characters; an ordinary
  // local would be destroyed on return and leave entry 14 dangling. It also has to be declared
  // before the array, whose initialiser takes that view.
  static const std::string k14 = migration_14();
  // The order is part of the schema, as later steps build on earlier ones. Step 3 ranks tasks by
  // the list_id that step 1 adds; step 10 copies the uuid column from step 5 and project_id from
  // step 9 into the rebuilt lists table; step 14 indexes the tables of step 13; step 16 drops the
  // p2_* tables of step 11 before it creates a new p2_projects. A text moved or inserted in the
  // middle would also shift the number of each one after it. The raw literals have static storage,
  // so their views need no owner.
  static const std::string_view texts[] = {k0, k1, k2,  k3,  k4,  k5,  k6,  k7, k8,
                                           k9, k10, k11, k12, k13, k14, k15, k16};
  // The span takes its length from the array type, so an added entry is counted without a separate
  // constant. The array must be static for the same reason as k14: the span refers to its elements
  // and does not copy them.
  return texts;
}

}  // namespace calyra_core::db::migrations
