// The device that makes an edit stores it through the mutations; every other
// device stores it by applying the operations that edit recorded. Both must
// end with the same synced data, or the devices differ for good.
//
// Each case builds some rows on device A through the mutations, copies A's
// database to device B (the two are in step), makes one create or delete on
// A, applies the operations it recorded to B through the apply entry and
// the history as the pull does, and compares every synced column of every
// row of both by uuid (local ids, and the columns no operation carries,
// aside). Every row must match, deleted ones with all their columns too.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "calyra_app_shared/mutations/calendar.h"
#include "calyra_app_shared/mutations/email.h"
#include "calyra_app_shared/mutations/entity_tag.h"
#include "calyra_app_shared/mutations/list.h"
#include "calyra_app_shared/mutations/note_attachment.h"
#include "calyra_app_shared/mutations/note_block.h"
#include "calyra_app_shared/mutations/note_db.h"
#include "calyra_app_shared/mutations/note_page.h"
#include "calyra_app_shared/mutations/note_tag.h"
#include "calyra_app_shared/mutations/project.h"
#include "calyra_app_shared/mutations/reading_list.h"
#include "calyra_app_shared/mutations/section.h"
#include "calyra_app_shared/mutations/task.h"
#include "calyra_core/history.h"
#include "calyra_core/sync/oplog.h"
#include "calyra_core/uuid.h"
#include "calyra_sync_engine/dispatcher.h"
#include "support/mail_rows.h"
#include "support/mutation_db.h"
#include "support/synced_rows.h"
#include "support/temp_db.h"

namespace calyra_app_shared {
namespace {

using calyra_core::sql::Connection;
using testing::must;
namespace m = mutations;

// A table missing from this list is never handed to synced_rows, so a difference in it would go
// unnoticed; add each new synced table here. Six of these have no entry in kLocalColumns and are
// compared without exceptions: tasks, note_page_tags, entity_tags, project_links, saved_pages and
// email_messages.
const std::vector<std::string_view> kTables = {"lists",          "sections",       "tasks",
                                               "note_pages",     "note_blocks",    "note_tags",
                                               "note_page_tags", "entity_tags",    "note_attachments",
                                               "projects",       "project_items",  "project_links",
                                               "calendars",      "events",         "reading_lists",
                                               "saved_pages",    "note_db_tables", "note_db_fields",
                                               "note_db_rows",   "note_db_views",  "email_accounts",
                                               "email_folders",  "email_messages", "email_attachments",
                                               "email_drafts"};

// Columns that no operation carries, each device keeping its own: the
// creation time of the rows whose create brings none (each device stores
// the time it applied it; a link's is its create's time everywhere).
const std::set<std::string_view> kLocalColumns = {
    "lists.created_at",          "sections.created_at",          "note_pages.created_at",
    "note_blocks.created_at",    "note_tags.created_at",         "note_attachments.created_at",
    "projects.created_at",       "project_items.created_at",     "calendars.created_at",
    "events.created_at",         "reading_lists.created_at",     "note_db_tables.created_at",
    "note_db_fields.created_at", "note_db_rows.created_at",      "note_db_views.created_at",
    "email_accounts.created_at", "email_attachments.created_at", "email_folders.created_at",
    "email_drafts.created_at"};

// The edit under test, made once the rows it needs are there.
using Step = std::function<void(const Connection&)>;

// The two halves of a case run on either side of the database copy. What prepare writes reaches B
// as copied rows, and what the returned step writes reaches B only as operations, so the edit
// under test belongs in the step.
struct Case {
  // Printed through SCOPED_TRACE when the case fails, so it should be unique enough to find the
  // case by.
  const char* name;
  // Makes the rows the step needs on device A and returns the step.
  std::function<Step(const Connection&)> prepare;
};

// Operations and entity tags name rows by uuid while the mutations return local ids, and this
// turns the one into the other.
std::string uuid_of(const Connection& c, std::string_view table, std::int64_t id) {
  // A table name cannot be bound as a parameter, so it is joined into the text; pass only literals
  // from this file. The id is bound.
  return must(c.query_row<std::string>("SELECT uuid FROM " + std::string(table) + " WHERE id = ?1", {id}));
}

// Without a parent the list is created at the top level. The kind is fixed to "list"; the case
// that needs a "group" calls add_task_list itself.
std::int64_t list_in(const Connection& c, std::optional<std::int64_t> parent, std::string_view name) {
  return must(m::add_task_list(c, name, parent, "list"));
}

// Makes a task without a date, in a section only if one is given. Cases that need a date call
// add_task and pass it as the last argument.
std::int64_t task_in(const Connection& c, std::int64_t list, std::string_view title,
                     std::optional<std::int64_t> section = std::nullopt) {
  return must(m::add_task(c, list, title, section, std::nullopt));
}

// Makes a page holding exactly one block, which lets callers find that block by page_id alone.
// Unlike the other mutations used here, add_note_block is given the uuid by its caller.
std::int64_t page_with_blocks(const Connection& c, std::optional<std::int64_t> parent, std::string_view title) {
  const std::int64_t page = must(m::add_note_page(c, parent, title, "page", std::nullopt));
  must(m::add_note_block(c, calyra_core::new_uuid(), page, "paragraph", R"({"text":"x"})", "x", 1000));
  return page;
}

// Builds Design with Sketch under it, Build beside Design, and one link from Sketch to Build. The
// link hangs from the child, so deleting Design has to get through Sketch to reach it. The ids of
// Design and Sketch come back through first and child; Build's is not returned.
std::int64_t project_with_items(const Connection& c, std::int64_t& first, std::int64_t& child) {
  const std::int64_t project = must(m::add_project(c, "Plan"));
  first = must(m::add_project_item(c, project, std::nullopt, "Design", std::nullopt, "2026-01-05", "2026-01-09", false,
                                   20, std::nullopt));
  child = must(m::add_project_item(c, project, first, "Sketch", std::nullopt, "2026-01-05", "2026-01-06", false, 0,
                                   std::nullopt));
  const std::int64_t next = must(m::add_project_item(c, project, std::nullopt, "Build", std::nullopt, "2026-01-12",
                                                     "2026-01-20", false, 0, std::nullopt));
  must(m::add_project_link(c, child, next, 2));
  return project;
}

// Returns the list and hands back its single page through the parameter, since some cases act on
// the list and others on the page.
std::int64_t reading_list_with_page(const Connection& c, std::int64_t& page) {
  const std::int64_t list = must(m::add_reading_list(c, "Later"));
  page = must(m::add_saved_page(c, list, "https://example.org/a", "A page"));
  return list;
}

// Leaves exactly one row in note_page_tags on a new database, which a later case relies on when it
// reads that table without a filter.
std::int64_t tag_on_page(const Connection& c, std::int64_t& page) {
  const std::int64_t tag = must(m::add_note_tag(c, "work", "#ff0000"));
  page = must(m::add_note_page(c, std::nullopt, "Tagged", "page", std::nullopt));
  must(m::add_note_page_tag(c, page, tag));
  return tag;
}

// A tag on a new page and on a new task of the inbox.
std::int64_t tag_on_page_and_task(const Connection& c, std::int64_t& page, std::int64_t& task) {
  // Adds to tag_on_page a single entity_tags row. A page tag joins two local ids, whereas an
  // entity tag names its target by kind and uuid.
  const std::int64_t tag = tag_on_page(c, page);
  task = must(m::add_task(c, 1, "Tagged task", std::nullopt, std::nullopt));
  must(m::add_entity_tag(c, "task", uuid_of(c, "tasks", task), tag));
  return tag;
}

// An operation of another device, applied on A as the pull does, at a time
// ahead of A's clock.
constexpr const char* kAhead = "2099-01-01 00:00:00.000";
// Called only from prepare, so its effects are on A before the copy and B starts with the same
// rows and history. The step's own edits are then stamped by A's clock, earlier than kAhead.
void pulled(const Connection& c, std::string_view type, std::string_view uuid, std::string_view op,
            std::optional<std::string_view> value) {
  // The field is empty because these operations create or delete a whole row. A delete has no
  // value either.
  auto applied = calyra_sync_engine::apply_incoming_op(c, type, uuid, op, std::nullopt, value, kAhead);
  // A failed ASSERT leaves only this helper. The case carries on, but the test is already marked
  // as failed.
  ASSERT_TRUE(applied) << (applied ? "" : applied.error().display());
  // The same time goes to the apply and to the history, so the row and its record agree on when
  // the change was made. There is no log id to pass, as the operation comes from no log in this
  // test; deliver passes the real one.
  must(calyra_core::history::record_remote_history(c, type, uuid, op, std::nullopt, value, kAhead, "device-c",
                                                   std::nullopt));
}

// Makes a page with a table, and one field, row and view. The field and the row are added to the
// table, but the view is added to the page, so removing the table and removing the page reach the
// view by different ways.
std::int64_t table_on_page(const Connection& c, std::int64_t& field, std::int64_t& row, std::int64_t& view) {
  const std::int64_t page = must(m::add_note_page(c, std::nullopt, "Db", "database", std::nullopt));
  const std::int64_t table = must(m::add_note_db_table(c, page, "Things"));
  field = must(m::add_note_db_field(c, table, "Name", "text", R"({"width":120})"));
  row = must(m::add_note_db_row(c, table, R"({"a":"b"})"));
  view = must(m::add_note_db_view(c, page, "All", "table", R"({"sort":[]})"));
  return table;
}

// These rows are put in by the test support's insert helpers, not by mutations. They therefore
// have to be made in prepare, where the database copy carries them to B.
std::int64_t mail_account(const Connection& c, std::int64_t& message) {
  const std::int64_t account = calyra_core::testing::insert_email_account(c, "me@example.org");
  const std::int64_t folder = calyra_core::testing::insert_email_folder(c, account, "INBOX");
  message = calyra_core::testing::insert_email_message(c, account, folder, "2026-01-01 10:00:00");
  calyra_core::testing::insert_email_attachment(c, message, "a.pdf");
  return account;
}

// The list is built on the first call and kept for the whole run, so the reference stays valid.
// The prepare lambdas capture nothing, so no case can depend on what another one left behind.
const std::vector<Case>& cases() {
  static const std::vector<Case> all = {
      {"list create",
       [](const Connection&) -> Step { return [](const Connection& c) { list_in(c, std::nullopt, "Groceries"); }; }},
      {"list delete with a sublist, sections and tasks",
       [](const Connection& c) -> Step {
         // Home holds a section with a task in it, and a sublist with its own section and task.
         // One delete of Home has to give the same result on both devices for rows at two levels
         // and of three kinds.
         const std::int64_t list = list_in(c, std::nullopt, "Home");
         const std::int64_t sub = list_in(c, list, "Garden");
         const std::int64_t section = must(m::add_section(c, list, "Soon"));
         task_in(c, list, "Paint", section);
         task_in(c, sub, "Dig");
         must(m::add_section(c, sub, "Later"));
         // This task is already deleted when the list goes. If one side stamped it again as part
         // of the list's delete and the other left it alone, the deleted rows would differ.
         const std::int64_t gone = task_in(c, list, "Gone");
         must(m::delete_task(c, gone));
         return [list](const Connection& c) { must(m::delete_task_list(c, list)); };
       }},
      {"section create",
       [](const Connection& c) -> Step {
         // The list is made before the copy, so the section's create is applied on B to a list
         // that is already there.
         const std::int64_t list = list_in(c, std::nullopt, "Work");
         return [list](const Connection& c) { must(m::add_section(c, list, "Next")); };
       }},
      {"section delete with its tasks",
       [](const Connection& c) -> Step {
         const std::int64_t list = list_in(c, std::nullopt, "Work");
         const std::int64_t section = must(m::add_section(c, list, "Next"));
         task_in(c, list, "Call", section);
         // A task deleted before its section, the same check as in the list case: both devices
         // must treat the older delete alike.
         must(m::delete_task(c, task_in(c, list, "Gone", section)));
         return [section](const Connection& c) { must(m::delete_section(c, section)); };
       }},
      {"task create",
       [](const Connection&) -> Step {
         // List 1 is the inbox, which the case uses without making it, so there is nothing to
         // prepare.
         return [](const Connection& c) { must(m::add_task(c, 1, "Milk", std::nullopt, "2026-02-01")); };
       }},
      {"subtask create",
       [](const Connection& c) -> Step {
         // The subtask is given only its parent, not a list, so whatever else its row takes from
         // the parent has to come out the same on B.
         const std::int64_t parent = task_in(c, 1, "Trip");
         return [parent](const Connection& c) { must(m::add_subtask(c, parent, "Tickets")); };
       }},
      {"task delete with its subtasks",
       [](const Connection& c) -> Step {
         const std::int64_t parent = task_in(c, 1, "Trip");
         must(m::add_subtask(c, parent, "Tickets"));
         // Deleted rows are compared too. With notes set, the parent has content in a column that
         // would otherwise be empty, so a delete that cleared it on one side only would show.
         must(m::set_notes(c, parent, "window seat"));
         return [parent](const Connection& c) { must(m::delete_task(c, parent)); };
       }},
      {"project create",
       [](const Connection&) -> Step { return [](const Connection& c) { must(m::add_project(c, "Plan")); }; }},
      {"project delete with items and links",
       [](const Connection& c) -> Step {
         std::int64_t first = 0, child = 0;
         const std::int64_t project = project_with_items(c, first, child);
         // Gives one item text to compare after the delete, since the deleted rows must still
         // match in their notes.
         must(m::set_project_item_notes(c, first, "ask Ann"));
         return [project](const Connection& c) { must(m::delete_project(c, project)); };
       }},
      {"project item create",
       [](const Connection& c) -> Step {
         const std::int64_t project = must(m::add_project(c, "Plan"));
         return [project](const Connection& c) {
           // Here the flag before the percentage is true, while project_with_items passes false
           // for all its items, so the two cases between them cover both values.
           must(m::add_project_item(c, project, std::nullopt, "Design", std::nullopt, "2026-01-05", "2026-01-09", true,
                                    10, std::nullopt));
         };
       }},
      {"project item delete with its children and links",
       [](const Connection& c) -> Step {
         std::int64_t first = 0, child = 0;
         project_with_items(c, first, child);
         must(m::set_project_item_notes(c, first, "ask Ann"));
         // Deleting Design takes Sketch with it, and the link to Build belongs to Sketch. Build
         // itself is outside the deleted branch.
         return [first](const Connection& c) { must(m::delete_project_item(c, first)); };
       }},
      {"project link create",
       [](const Connection& c) -> Step {
         std::int64_t first = 0, child = 0;
         project_with_items(c, first, child);
         // The helper has already linked Sketch to Build, so Sketch to Design is a new pair and
         // makes a second link.
         return [first, child](const Connection& c) { must(m::add_project_link(c, child, first, 1)); };
       }},
      {"project link delete",
       [](const Connection& c) -> Step {
         std::int64_t first = 0, child = 0;
         project_with_items(c, first, child);
         // With the helper's link there are now two, so the delete is also checked to leave the
         // same remaining link on both sides.
         const std::int64_t link = must(m::add_project_link(c, child, first, 1));
         return [link](const Connection& c) { must(m::delete_project_link(c, link)); };
       }},
      {"calendar and event create",
       [](const Connection&) -> Step {
         return [](const Connection& c) {
           // B has neither row when the step runs. The event refers to its calendar, so the
           // calendar's create has to be applied first; deliver keeps the order that pending_ops
           // returns.
           const std::int64_t calendar = must(m::add_calendar(c, "Family", "#00ff00"));
           must(m::add_event(c, calendar, "Dinner", "2026-03-01T18:00", "2026-03-01T20:00", false));
         };
       }},
      {"event delete",
       [](const Connection& c) -> Step {
         // The event needs a calendar to live in. Both are copied to B, so the step sends the
         // delete alone.
         const std::int64_t calendar = must(m::add_calendar(c, "Family", "#00ff00"));
         const std::int64_t event =
             must(m::add_event(c, calendar, "Dinner", "2026-03-01T18:00", "2026-03-01T20:00", false));
         return [event](const Connection& c) { must(m::delete_event(c, event)); };
       }},
      {"reading list create",
       [](const Connection&) -> Step { return [](const Connection& c) { must(m::add_reading_list(c, "Later")); }; }},
      {"reading list delete with its pages",
       [](const Connection& c) -> Step {
         std::int64_t page = 0;
         const std::int64_t list = reading_list_with_page(c, page);
         // The favicon gives the page one more filled column, so the deleted page is compared with
         // it and not just with its address and title.
         must(m::set_page_favicon(c, page, "data:image/png;base64,AA=="));
         return [list](const Connection& c) { must(m::delete_reading_list(c, list)); };
       }},
      {"saved page create",
       [](const Connection& c) -> Step {
         const std::int64_t list = must(m::add_reading_list(c, "Later"));
         return [list](const Connection& c) { must(m::add_saved_page(c, list, "https://example.org/b", "B")); };
       }},
      {"saved page delete",
       [](const Connection& c) -> Step {
         std::int64_t page = 0;
         reading_list_with_page(c, page);
         must(m::set_page_favicon(c, page, "data:image/png;base64,AA=="));
         return [page](const Connection& c) { must(m::delete_saved_page(c, page)); };
       }},
      {"note page create",
       [](const Connection&) -> Step {
         // The step makes a page and then a block on it, so the block's create depends on a page
         // that B has only just received.
         return [](const Connection& c) { page_with_blocks(c, std::nullopt, "Ideas"); };
       }},
      {"note page delete with subpages, blocks, tags, attachments and a table",
       [](const Connection& c) -> Step {
         // Builds three levels: the tagged page, Sub below it with a block and an attachment, and
         // the database page below Sub with its table, field, row and view. The step deletes only
         // the top one, so everything else has to be reached through the tree.
         std::int64_t tagged = 0, field = 0, row = 0, view = 0;
         tag_on_page(c, tagged);
         const std::int64_t sub = page_with_blocks(c, tagged, "Sub");
         const std::vector<std::uint8_t> data = {1, 2, 3};
         must(m::add_note_attachment(c, sub, "image/png", "a.png", data));
         table_on_page(c, field, row, view);
         // table_on_page does not return the page it makes. It has made the only table in this
         // database, so the query needs no filter.
         const std::int64_t db_page = must(c.query_row<std::int64_t>("SELECT page_id FROM note_db_tables", {}));
         // Moves the database page from the top level to below Sub. Without this the delete of the
         // tagged page would not reach the table at all.
         must(m::set_note_page_parent(c, db_page, sub));
         must(m::set_note_page_icon(c, tagged, "star"));
         return [tagged](const Connection& c) { must(m::delete_note_page(c, tagged)); };
       }},
      {"note block delete",
       [](const Connection& c) -> Step {
         const std::int64_t page = page_with_blocks(c, std::nullopt, "Ideas");
         // page_with_blocks puts a single block on the page, so this finds exactly that one.
         const std::int64_t block =
             must(c.query_row<std::int64_t>("SELECT id FROM note_blocks WHERE page_id = ?1", {page}));
         return [block](const Connection& c) { must(m::delete_note_block(c, block)); };
       }},
      {"note attachment create and delete",
       [](const Connection& c) -> Step {
         const std::int64_t page = must(m::add_note_page(c, std::nullopt, "Files", "page", std::nullopt));
         // Both attachments are created and one is deleted within the step, so B has to build a
         // live row and a deleted row purely from operations. Were they made in prepare, the copy
         // would bring them and the create would go untested.
         return [page](const Connection& c) {
           const std::vector<std::uint8_t> data = {1, 2, 3};
           const std::int64_t kept = must(m::add_note_attachment(c, page, "image/png", "kept.png", data));
           const std::int64_t gone = must(m::add_note_attachment(c, page, "image/png", "gone.png", data));
           (void)kept;
           must(m::delete_note_attachment(c, gone));
         };
       }},
      {"note tag create",
       [](const Connection&) -> Step {
         return [](const Connection& c) { must(m::add_note_tag(c, "home", "#0000ff")); };
       }},
      {"note tag delete with its page and entity tags",
       [](const Connection& c) -> Step {
         std::int64_t page = 0, task = 0;
         // Puts the tag on a page and on a task, so deleting it concerns rows in both
         // note_page_tags and entity_tags.
         const std::int64_t tag = tag_on_page_and_task(c, page, task);
         return [tag](const Connection& c) { must(m::delete_note_tag(c, tag)); };
       }},
      {"page tag and entity tag create",
       [](const Connection& c) -> Step {
         const std::int64_t tag = must(m::add_note_tag(c, "work", "#ff0000"));
         const std::int64_t page = must(m::add_note_page(c, std::nullopt, "P", "page", std::nullopt));
         const std::int64_t task = task_in(c, 1, "T");
         // The tag, page and task exist on both devices already, so only the two joining rows are
         // new to B.
         return [tag, page, task](const Connection& c) {
           must(m::add_note_page_tag(c, page, tag));
           must(m::add_entity_tag(c, "task", uuid_of(c, "tasks", task), tag));
         };
       }},
      {"page tag and entity tag removal",
       [](const Connection& c) -> Step {
         std::int64_t page = 0, task = 0;
         const std::int64_t tag = tag_on_page_and_task(c, page, task);
         // Both removals name the pair, not the joining row, so the mutation itself has to find
         // the row whose uuid goes into the operation.
         return [tag, page, task](const Connection& c) {
           must(m::remove_note_page_tag(c, page, tag));
           must(m::remove_entity_tag(c, "task", uuid_of(c, "tasks", task), tag));
         };
       }},
      {"page tag and entity tag added after another device removed the pair at a later time",
       [](const Connection& c) -> Step {
         std::int64_t page = 0, task = 0;
         const std::int64_t tag = tag_on_page_and_task(c, page, task);
         // The helper made one page tag and one entity tag, so both queries can do without a
         // filter. The deletes are stamped 2099, and B receives that history in the copy. The adds
         // in the step come from a clock far behind it, which is where local storing and remote
         // applying could disagree about which change wins.
         pulled(c, "note_page_tag", must(c.query_row<std::string>("SELECT uuid FROM note_page_tags", {})), "delete",
                std::nullopt);
         pulled(c, "entity_tag", must(c.query_row<std::string>("SELECT uuid FROM entity_tags", {})), "delete",
                std::nullopt);
         return [tag, page, task](const Connection& c) {
           // Adds the same pairs that were just removed, so an earlier, deleted row for each pair
           // already exists on both devices.
           must(m::add_note_page_tag(c, page, tag));
           must(m::add_entity_tag(c, "task", uuid_of(c, "tasks", task), tag));
         };
       }},
      {"page tag, entity tag and project link removed by a clock behind their creates",
       [](const Connection& c) -> Step {
         // The reverse of the case before: the joining rows are created by another device in 2099
         // and the step removes them at A's present time, so each removal is older by the clock
         // than the create it undoes.
         const std::int64_t tag = must(m::add_note_tag(c, "work", "#ff0000"));
         const std::int64_t page = must(m::add_note_page(c, std::nullopt, "P", "page", std::nullopt));
         const std::int64_t task = task_in(c, 1, "T");
         std::int64_t first = 0, child = 0;
         project_with_items(c, first, child);
         // Read once here because the tag's uuid goes into two values and the task's is needed
         // again in the step, which captures a copy.
         const std::string tag_uuid = uuid_of(c, "note_tags", tag), task_uuid = uuid_of(c, "tasks", task);
         pulled(c, "note_page_tag", "pt-ahead",
                "create", R"({"page_uuid":")" + uuid_of(c, "note_pages", page) + R"(","tag_uuid":")" + tag_uuid + "\"}");
         // The parameter is a view into this temporary string, which lives until the call returns.
         // The uuids are joined in without escaping, so only plain ones belong here.
         pulled(c, "entity_tag", "et-ahead", "create",
                R"({"entity_kind":"task","entity_uuid":")" + task_uuid + R"(","tag_uuid":")" + tag_uuid + "\"}");
         // The uuid is chosen here so that the step can find this link again; applying an
         // operation does not hand back a local id. project_with_items has already made another
         // link, so an unfiltered query would be ambiguous.
         pulled(c, "project_link", "pl-ahead", "create",
                R"({"pred_uuid":")" + uuid_of(c, "project_items", first) + R"(","succ_uuid":")" +
                    uuid_of(c, "project_items", child) + "\"}");
         return [tag, page, task_uuid](const Connection& c) {
           must(m::remove_note_page_tag(c, page, tag));
           must(m::remove_entity_tag(c, "task", task_uuid, tag));
           must(m::delete_project_link(
               c, must(c.query_row<std::int64_t>("SELECT id FROM project_links WHERE uuid = 'pl-ahead'", {}))));
         };
       }},
      {"note database create",
       [](const Connection&) -> Step {
         return [](const Connection& c) {
           std::int64_t field = 0, row = 0, view = 0;
           // Page, table, field, row and view are all created in the step, each after the one it
           // refers to. The ids are not needed afterwards.
           table_on_page(c, field, row, view);
         };
       }},
      {"note database table delete",
       [](const Connection& c) -> Step {
         std::int64_t field = 0, row = 0, view = 0;
         const std::int64_t table = table_on_page(c, field, row, view);
         // Removes the table while its page stays, unlike the page delete above, which reaches the
         // table from two levels up.
         return [table](const Connection& c) { must(m::delete_note_db_table(c, table)); };
       }},
      {"note database field, row and view delete",
       [](const Connection& c) -> Step {
         std::int64_t field = 0, row = 0, view = 0;
         table_on_page(c, field, row, view);
         return [field, row, view](const Connection& c) {
           // Deletes the three parts one by one and leaves their table and page alive, so each
           // delete stands on its own instead of following from a larger one.
           must(m::delete_note_db_field(c, field));
           must(m::delete_note_db_row(c, row));
           must(m::delete_note_db_view(c, view));
         };
       }},
      {"email draft create and delete",
       [](const Connection& c) -> Step {
         std::int64_t message = 0;
         const std::int64_t account = mail_account(c, message);
         // The same content is added twice and gives two drafts. The first stays and the second is
         // deleted, so B is checked for a live draft and a deleted one, both known to it only from
         // operations.
         return [account](const Connection& c) {
           m::NewEmailDraft draft;
           draft.account_id = account;
           draft.to_addrs = "ann@example.org";
           draft.subject = "Hello";
           draft.body_text = "Hi Ann";
           must(m::add_email_draft(c, draft));
           const std::int64_t gone = must(m::add_email_draft(c, draft));
           must(m::delete_email_draft(c, gone));
         };
       }},
      {"email message delete with its attachments",
       [](const Connection& c) -> Step {
         std::int64_t message = 0;
         // The helper gives the message one attachment, so the delete has a dependent row to deal
         // with.
         mail_account(c, message);
         return [message](const Connection& c) { must(m::delete_email_message(c, message)); };
       }},
      {"deletes of containers that rows left earlier",
       [](const Connection& c) -> Step {
         // Each container deleted in the step once held a row that has since moved away or been
         // deleted. A delete that went by earlier membership on one device and by present
         // membership on the other would make the two differ.
         const std::int64_t list = list_in(c, std::nullopt, "Old");
         const std::int64_t keep = list_in(c, std::nullopt, "Keep");
         const std::int64_t sub = list_in(c, list, "Sub");
         // Sub is deleted while still inside Old, and Moved is taken out of Old into Keep, so the
         // later delete of Old meets one child gone already and one that now belongs elsewhere.
         must(m::delete_task_list(c, sub));
         const std::int64_t moved = list_in(c, list, "Moved");
         must(m::move_list_into(c, moved, keep));
         const std::int64_t parent = task_in(c, list, "Parent");
         const std::int64_t child = must(m::add_subtask(c, parent, "Child"));
         // Child first leaves Parent and then the list. Parent stays in Old, so the delete of Old
         // concerns Parent but no longer its former subtask.
         must(m::move_task_into(c, child, std::nullopt, 100));
         must(m::move_task(c, child, keep));
         std::int64_t page = 0;
         const std::int64_t shelf = reading_list_with_page(c, page);
         must(m::move_saved_page(c, page, must(m::add_reading_list(c, "Other"))));
         const std::int64_t top = page_with_blocks(c, std::nullopt, "Top");
         const std::int64_t leaving = page_with_blocks(c, top, "Leaving");
         must(m::set_note_page_parent(c, leaving, std::nullopt));
         std::int64_t first = 0, item_child = 0;
         project_with_items(c, first, item_child);
         // Takes Sketch out from under Design while its link to Build remains, so deleting Design
         // no longer has a child through which to reach that link.
         must(m::move_project_item(c, item_child, std::nullopt, 3000));
         // The step runs after prepare has returned, so the ids are captured by value; references
         // to these locals would be dangling by then.
         return [=](const Connection& c) {
           must(m::delete_task_list(c, list));
           must(m::delete_reading_list(c, shelf));
           must(m::delete_note_page(c, top));
           must(m::delete_project_item(c, first));
         };
       }},
      {"field updates",
       [](const Connection& c) -> Step {
         const std::int64_t list = list_in(c, std::nullopt, "Home");
         const std::int64_t section = must(m::add_section(c, list, "Soon"));
         const std::int64_t task = task_in(c, list, "Paint", section);
         std::int64_t first = 0, child = 0;
         const std::int64_t project = project_with_items(c, first, child);
         // project_with_items makes the only link in this database, so no filter is needed.
         const std::int64_t link = must(c.query_row<std::int64_t>("SELECT id FROM project_links", {}));
         std::int64_t page = 0;
         const std::int64_t shelf = reading_list_with_page(c, page);
         const std::int64_t note = page_with_blocks(c, std::nullopt, "Ideas");
         return [=](const Connection& c) {
           // The spaces around this name and the task title below are deliberate. If A stored a
           // trimmed text but recorded the untrimmed one, or the reverse, the two devices would
           // end with different strings.
           must(m::rename_task_list(c, list, "  House "));
           must(m::rename_section(c, section, "Later"));
           must(m::set_title(c, task, " Paint the fence "));
           must(m::set_notes(c, task, "white"));
           must(m::set_due_date(c, task, "2026-05-01"));
           must(m::set_recurrence(c, task, R"({"freq":"weekly","interval":2})"));
           // Clears the rule set just before, so B must apply an operation that takes the value
           // away after one that set it. The rows are compared only once, at the end of the step,
           // so what is checked here is the cleared state.
           must(m::set_recurrence(c, task, std::nullopt));
           must(m::set_project_name(c, project, "Plan B"));
           must(m::set_project_status(c, project, calyra_core::models::project::ProjectStatus::OnHold));
           must(m::set_project_item_name(c, first, "Draw"));
           must(m::set_project_item_percent(c, first, 55));
           must(m::set_project_item_position(c, child, 7000));
           must(m::set_project_link_lag(c, link, 4));
           must(m::rename_reading_list(c, shelf, "Soon"));
           must(m::set_note_page_title(c, note, "Thoughts"));
           must(m::set_note_page_icon(c, note, "bulb"));
           // Same pattern as the recurrence: set, then cleared, so the empty value is what both
           // devices must finish with.
           must(m::set_note_page_icon(c, note, std::nullopt));
         };
       }},
      // Cascades, moves and reorders: the rows they reach besides their own.
      {"task completion and reopening with subtasks",
       [](const Connection& c) -> Step {
         const std::int64_t parent = task_in(c, 1, "Trip");
         // The inner call returns the id of Tickets and the outer one puts Seats under it, giving
         // three levels: Trip, Tickets, Seats. A cascade that stopped at direct subtasks on one
         // device would show at Seats.
         must(m::add_subtask(c, must(m::add_subtask(c, parent, "Tickets")), "Seats"));
         return [parent](const Connection& c) {
           // Completes with a given date, reopens, then completes without a date, so the final
           // rows come from a completion that followed a reopening.
           must(m::set_completed(c, parent, true, "2026-01-02"));
           must(m::set_completed(c, parent, false, std::nullopt));
           must(m::set_completed(c, parent, true, std::nullopt));
         };
       }},
      {"task completion over a deleted subtask and one moved out and back",
       [](const Connection& c) -> Step {
         const std::int64_t parent = task_in(c, 1, "Trip");
         // Old is deleted before the copy, so the completions meet a subtask that is no longer
         // live on either device.
         must(m::delete_task(c, must(m::add_subtask(c, parent, "Old"))));
         const std::int64_t out = must(m::add_subtask(c, parent, "Tickets"));
         return [parent, out](const Connection& c) {
           // Tickets is under Trip for the first completion, outside it for the reopening and back
           // for the second completion. The three changes of state therefore start from different
           // sets of subtasks, and B has to arrive at the same sets from the operations alone.
           must(m::set_completed(c, parent, true, "2026-01-02"));
           must(m::move_task_into(c, out, std::nullopt, 3000));
           must(m::set_completed(c, parent, false, std::nullopt));
           must(m::move_task_into(c, out, parent, 500));
           must(m::set_completed(c, parent, true, std::nullopt));
         };
       }},
      {"recurring task completion with subtasks",
       [](const Connection& c) -> Step {
         // The task needs both a date and a rule to recur: it is dated 2026-01-01, repeats daily,
         // and the step completes it on 2026-01-02, one day later. The subtask is there to see
         // what the completion does to it on each side.
         const std::int64_t parent = must(m::add_task(c, 1, "Water", std::nullopt, "2026-01-01"));
         must(m::set_recurrence(c, parent, R"({"freq":"daily","interval":1})"));
         must(m::add_subtask(c, parent, "Fetch can"));
         return [parent](const Connection& c) { must(m::complete_recurring(c, parent, "2026-01-02", std::nullopt)); };
       }},
      {"task archive with subtasks",
       [](const Connection& c) -> Step {
         const std::int64_t parent = task_in(c, 1, "Trip");
         must(m::add_subtask(c, parent, "Tickets"));
         return [parent](const Connection& c) {
           // Archives and then restores, so the comparison is made on the restored rows, with the
           // subtask included.
           must(m::set_archived(c, parent, true));
           must(m::set_archived(c, parent, false));
         };
       }},
      {"task moves and reorders with subtasks",
       [](const Connection& c) -> Step {
         const std::int64_t other = list_in(c, std::nullopt, "Other");
         const std::int64_t section = must(m::add_section(c, other, "Soon"));
         const std::int64_t parent = task_in(c, 1, "Trip");
         must(m::add_subtask(c, parent, "Tickets"));
         const std::int64_t next = task_in(c, 1, "Pack");
         const std::int64_t last = task_in(c, 1, "Go");
         // The order matters. Pack becomes a second subtask before Trip changes lists, so the move
         // concerns two subtasks. Trip has to be in the other list before it is given a section
         // there. Pack leaves last, after both changes, and must carry the same list and section
         // on both devices.
         return [=](const Connection& c) {
           must(m::reorder_task(c, last, parent, true));
           must(m::move_task_into(c, next, parent, 500));
           must(m::move_task(c, parent, other));
           must(m::set_task_section(c, parent, section));
           must(m::move_task_into(c, next, std::nullopt, 3000));
         };
       }},
      {"section archive and reorder",
       [](const Connection& c) -> Step {
         const std::int64_t list = list_in(c, std::nullopt, "Work");
         const std::int64_t a = must(m::add_section(c, list, "A"));
         const std::int64_t b = must(m::add_section(c, list, "B"));
         // Gives section A a task, so archiving the section is compared with a row inside it.
         task_in(c, list, "In A", a);
         return [a, b](const Connection& c) {
           must(m::set_section_archived(c, a, true));
           // B is placed relative to A, which was archived by the line before.
           must(m::reorder_section(c, b, a, true));
         };
       }},
      {"list moves and reorders",
       [](const Connection& c) -> Step {
         // A is moved into the group together with its sublist. B is then reordered against A,
         // which no longer sits at the top level where B still is, so the reorder also crosses
         // from one parent to another.
         const std::int64_t group = must(m::add_task_list(c, "Group", std::nullopt, "group"));
         const std::int64_t a = list_in(c, std::nullopt, "A");
         const std::int64_t b = list_in(c, std::nullopt, "B");
         list_in(c, a, "Under A");
         return [=](const Connection& c) {
           must(m::move_list_into(c, a, group));
           must(m::reorder_list(c, b, a, true));
         };
       }},
      {"project item moves and link lag",
       [](const Connection& c) -> Step {
         std::int64_t first = 0, child = 0;
         project_with_items(c, first, child);
         return [first, child](const Connection& c) {
           // Sketch leaves first, so the two changes after it act on Design when it has no
           // children left.
           must(m::move_project_item(c, child, std::nullopt, 500));
           must(m::set_project_item_na(c, first, true, 100));
           must(m::set_project_item_dates(c, first, "2026-02-01", std::nullopt, true));
         };
       }},
      {"saved page move, archive, completion and favicon",
       [](const Connection& c) -> Step {
         std::int64_t page = 0;
         reading_list_with_page(c, page);
         const std::int64_t other = must(m::add_reading_list(c, "Other"));
         return [page, other](const Connection& c) {
           // The edits build on each other within one step: the page is already in the other list
           // when it is archived, completed and given its favicon.
           must(m::move_saved_page(c, page, other));
           must(m::set_page_archived(c, page, true));
           must(m::set_page_completed(c, page, true, std::nullopt));
           must(m::set_page_favicon(c, page, "data:image/png;base64,AA=="));
         };
       }},
      {"note page moves and edits",
       [](const Connection& c) -> Step {
         const std::int64_t a = page_with_blocks(c, std::nullopt, "A");
         const std::int64_t b = page_with_blocks(c, a, "B");
         const std::int64_t block =
             must(c.query_row<std::int64_t>("SELECT id FROM note_blocks WHERE page_id = ?1", {b}));
         return [=](const Connection& c) {
           // B starts below A and the two end up swapped. B has to be detached first, because
           // putting A under B while B is still under A would make the tree a loop.
           must(m::set_note_page_parent(c, b, std::nullopt));
           must(m::set_note_page_parent(c, a, b));
           must(m::set_note_page_position(c, b, 4000));
           must(m::set_note_page_favorite(c, a, true));
           must(m::update_note_block(c, block, R"({"text":"y"})", "y", "heading", 2000));
           // The inner call creates a tag without a colour and the update then gives it one, so B
           // goes from an empty colour to a set one using operations only.
           must(m::update_note_tag(c, must(m::add_note_tag(c, "t", std::nullopt)), "u", "#111111"));
         };
       }},
      {"note database edits",
       [](const Connection& c) -> Step {
         std::int64_t field = 0, row = 0, view = 0;
         const std::int64_t table = table_on_page(c, field, row, view);
         return [=](const Connection& c) {
           // Each update names only some members and leaves the others at their defaults, and
           // which ones are named differs between the four calls.
           must(m::update_note_db_table(c, table, {.name = "Stuff", .visible = false, .position = 3}));
           must(m::update_note_db_field(c, field, {.name = "Title", .config = R"({"width":80})"}));
           must(m::update_note_db_row(c, row, {.data = R"({"a":"c"})", .position = 5}));
           must(m::update_note_db_view(c, view, {.name = "Board", .view_type = "board", .is_default = true}));
         };
       }},
      {"email message and draft edits",
       [](const Connection& c) -> Step {
         std::int64_t message = 0;
         const std::int64_t account = mail_account(c, message);
         // The second folder is made before the copy so that B already has it when the message is
         // moved there.
         const std::int64_t archive = calyra_core::testing::insert_email_folder(c, account, "Archive");
         return [=](const Connection& c) {
           must(m::set_email_message_read(c, message, true));
           must(m::set_email_message_starred(c, message, true));
           must(m::move_email_message(c, message, archive));
           must(m::set_email_folder_offline_policy(c, archive, "offline", 50));
           m::NewEmailDraft draft;
           draft.account_id = account;
           draft.subject = "Hello";
           // The draft is created, rewritten and queued within the step. B has never seen it, so
           // all three stages have to arrive in order and add up to the same row.
           const std::int64_t id = must(m::add_email_draft(c, draft));
           calyra_core::models::email_draft::EmailDraftContent content;
           content.to_addrs = "ann@example.org";
           content.subject = "Hi";
           must(m::update_email_draft_content(c, id, content));
           must(m::queue_email_draft_send(c, id));
         };
       }},
  };
  return all;
}

// The highest log id so far, so that only the step's operations are sent.
std::int64_t last_log_id(const Connection& c) {
  // MAX over an empty log is null, and COALESCE makes that 0, so every later id still counts as
  // new.
  return must(c.query_row<std::int64_t>("SELECT COALESCE(MAX(id), 0) FROM sync_log", {}));
}

// The operations A logged after `after`, applied to B and recorded in its
// history as the pull does.
void deliver(const Connection& a, const Connection& b, std::int64_t after) {
  // Operations from prepare are still pending, because nothing here marks them as sent. B already
  // has their effect from the copy, so they are skipped by id: if prepare ended at log id 12,
  // delivery starts with 13.
  for (const auto& op : must(calyra_core::sync::pending_ops(a))) {
    if (op.id <= after) continue;
    auto applied = calyra_sync_engine::apply_incoming_op(b, op.entity_type, op.entity_uuid, op.operation, op.field,
                                                         op.value, op.timestamp);
    // A failed apply is reported with its kind and operation, and delivery goes on, so the
    // comparison afterwards still shows which rows it cost.
    EXPECT_TRUE(applied) << op.entity_type << " " << op.operation << ": " << (applied ? "" : applied.error().display());
    // Recorded right after each apply, so the history is up to date before the next operation of
    // the same step is applied.
    must(calyra_core::history::record_remote_history(b, op.entity_type, op.entity_uuid, op.operation, op.field,
                                                     op.value, op.timestamp, "device-a", op.id));
  }
}

// The lines of each dump that the other lacks.
std::string differing_lines(const std::string& here, const std::string& there) {
  // Collecting lines in a set drops their order and any repeats. That is enough for the message;
  // the test itself compares the full texts.
  auto lines = [](const std::string& text) {
    std::set<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) out.insert(line);
    return out;
  };
  const std::set<std::string> a = lines(here), b = lines(there);
  std::string out;
  for (const std::string& line : a) {
    if (!b.contains(line)) out += "on the editing device only: " + line + "\n";
  }
  for (const std::string& line : b) {
    if (!a.contains(line)) out += "on the other device only:   " + line + "\n";
  }
  return out;
}

// Each case gets two new databases. The order is fixed: prepare on A, copy to B, note the log
// position, run the step on A, deliver to B, compare.
TEST(LocalRemoteParity, TheDeviceThatEditsStoresWhatTheOthersApply) {
  for (const Case& c : cases()) {
    SCOPED_TRACE(c.name);
    calyra_core::testing::TempDb a, b;
    const Step step = c.prepare(a.conn());
    // Has to come after prepare and before the step. Copied later, B would hold the edit already
    // and applying it would prove nothing.
    testing::copy_database(a.conn(), b.conn());
    // Taken after prepare, so its operations fall at or below the mark, and before the step, so
    // the step's own lie above it.
    const std::int64_t after = last_log_id(a.conn());
    step(a.conn());
    deliver(a.conn(), b.conn(), after);
    // Both sides are dumped with the same tables and the same left-out columns, so any difference
    // in the texts is a difference in synced data.
    const std::string here = calyra_core::testing::synced_rows(a.conn(), kTables, kLocalColumns);
    const std::string there = calyra_core::testing::synced_rows(b.conn(), kTables, kLocalColumns);
    // An EXPECT lets the remaining cases run after a mismatch, so one run can show all the cases
    // that differ.
    EXPECT_EQ(here, there) << differing_lines(here, there);
  }
}

}  // namespace
}  // namespace calyra_app_shared
