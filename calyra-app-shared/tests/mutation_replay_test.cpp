// What a mutation records is what another device applies: each case drives
// mutations on this device, hands every logged operation in log order to the
// apply entry of a second, fresh database, and compares the rows the two
// databases then hold (by uuid, without local ids or the times of the rows).
// A tombstone is compared by its uuid alone: the delete of another device
// scrubs texts that the local delete may keep.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <functional>
#include <string>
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
#include "calyra_core/sql_value.h"
#include "calyra_sync_engine/dispatcher.h"
#include "support/mutation_db.h"
#include "support/temp_db.h"

namespace calyra_app_shared::testing {
namespace {

namespace m = mutations;
using calyra_core::sql::Connection;

// An operation as another device (or the server) sent it.
struct SeedOp {
  // Together with the uuid this picks the row that the apply entry creates. The seeds of a case
  // are applied in the order listed, so an account must stand before the folders that name it, and
  // a folder before its messages.
  const char* entity_type;
  // Fixed by the test instead of generated, so both databases hold the seeded row under the same
  // uuid and an operation logged on one device finds its row on the other.
  const char* uuid;
  // The JSON text of the create. It may hold the marks %A and %I, which seed_value replaces before
  // the text is applied.
  const char* value;
};

// One case of the replay test. The seeds go into both databases, drive runs on the recording one
// alone, and each query is read from both. The name is only a trace shown with a failure.
struct Replay {
  const char* name;
  // Creates applied to both devices before the mutations, for the rows only
  // the server makes (mail accounts, folders, messages).
  std::vector<SeedOp> seeds;
  // Drives the mutations on the recording device.
  std::function<void(const Connection&)> drive;
  // Rows to compare, read the same way on both devices.
  std::vector<const char*> queries;
};

// This and the queries below keep a form that rows_of relies on: the first column is the row's
// uuid and the last is 1 for a live row and 0 for a tombstone. Parents are joined so that their
// uuids are read instead of local ids, which may differ between databases. Section and parent task
// are optional and so need LEFT JOIN; an inner join would drop a top-level task from the
// comparison. Ordering by uuid gives both devices the same sequence whatever their ids.
constexpr const char* kTasks =
    "SELECT t.uuid, l.uuid, s.uuid, p.uuid, t.title, t.notes, t.position, t.completed, t.completed_at, t.due_date, "
    "t.archived_at, t.recurrence, t.auto_completed, t.deleted_at IS NULL FROM tasks t JOIN lists l ON l.id = "
    "t.list_id LEFT JOIN sections s ON s.id = t.section_id LEFT JOIN tasks p ON p.id = t.parent_id ORDER BY t.uuid";
// The list with local id 1 is left out, so a mutation of that list is not checked by this query. A
// list without a parent reads NULL in the second column.
constexpr const char* kLists =
    "SELECT l.uuid, p.uuid, l.name, l.position, l.kind, l.deleted_at IS NULL FROM lists l LEFT JOIN lists p ON p.id "
    "= l.parent_id WHERE l.id != 1 ORDER BY l.uuid";
constexpr const char* kSections =
    "SELECT s.uuid, l.uuid, s.name, s.position, s.archived_at, s.deleted_at IS NULL FROM sections s JOIN lists l ON "
    "l.id = s.list_id ORDER BY s.uuid";
constexpr const char* kCalendars =
    "SELECT uuid, name, color, position, deleted_at IS NULL FROM calendars ORDER BY uuid";
constexpr const char* kEvents =
    "SELECT e.uuid, c.uuid, e.title, e.start_at, e.end_at, e.all_day, e.notes, e.deleted_at IS NULL FROM events e "
    "JOIN calendars c ON c.id = e.calendar_id ORDER BY e.uuid";
constexpr const char* kReadingLists =
    "SELECT uuid, name, position, deleted_at IS NULL FROM reading_lists ORDER BY uuid";
constexpr const char* kSavedPages =
    "SELECT s.uuid, r.uuid, s.url, s.title, s.completed, s.completed_at, s.archived_at, s.deleted_at IS NULL FROM "
    "saved_pages s JOIN reading_lists r ON r.id = s.reading_list_id ORDER BY s.uuid";
constexpr const char* kNoteTags = "SELECT uuid, name, color, position, deleted_at IS NULL FROM note_tags ORDER BY uuid";
constexpr const char* kNotePages =
    "SELECT n.uuid, p.uuid, n.title, n.icon, n.favorite, n.position, n.kind, n.deleted_at IS NULL FROM note_pages n "
    "LEFT JOIN note_pages p ON p.id = n.parent_id ORDER BY n.uuid";
// The block's content and its plain text are separate columns, and both are compared, so an update
// that carried only one of them would show.
constexpr const char* kNoteBlocks =
    "SELECT b.uuid, p.uuid, b.block_type, b.content, b.plain_text, b.position, b.deleted_at IS NULL FROM note_blocks "
    "b JOIN note_pages p ON p.id = b.page_id ORDER BY b.uuid";
// The link between page and tag is a row with a uuid of its own. As in the other queries nothing
// filters on deleted_at, so a link removed on one device and still live on the other shows as a
// difference.
constexpr const char* kPageTags =
    "SELECT x.uuid, p.uuid, t.uuid, x.deleted_at IS NULL FROM note_page_tags x JOIN note_pages p ON p.id = x.page_id JOIN "
    "note_tags t ON t.id = x.tag_id ORDER BY x.uuid";
// Only the description of the attachment and its size are compared here, not the bytes.
constexpr const char* kAttachments =
    "SELECT a.uuid, p.uuid, a.mime, a.filename, a.size_bytes, a.deleted_at IS NULL FROM note_attachments a JOIN "
    "note_pages p ON p.id = a.page_id ORDER BY a.uuid";
constexpr const char* kDbTables =
    "SELECT t.uuid, p.uuid, t.name, t.visible, t.position, t.deleted_at IS NULL FROM note_db_tables t JOIN "
    "note_pages p ON p.id = t.page_id ORDER BY t.uuid";
constexpr const char* kDbFields =
    "SELECT f.uuid, t.uuid, f.name, f.field_type, f.config, f.position, f.deleted_at IS NULL FROM note_db_fields f "
    "JOIN note_db_tables t ON t.id = f.table_id ORDER BY f.uuid";
constexpr const char* kDbRows =
    "SELECT r.uuid, t.uuid, r.data, r.position, r.deleted_at IS NULL FROM note_db_rows r JOIN note_db_tables t ON "
    "t.id = r.table_id ORDER BY r.uuid";
constexpr const char* kDbViews =
    "SELECT v.uuid, p.uuid, v.name, v.view_type, v.config, v.visible, v.is_default, v.position, v.deleted_at IS NULL "
    "FROM note_db_views v JOIN note_pages p ON p.id = v.page_id ORDER BY v.uuid";
// The tagged entity is stored by uuid, so it needs no join, unlike the tag, which is stored by
// local id.
constexpr const char* kEntityTags =
    "SELECT e.uuid, e.entity_kind, e.entity_uuid, t.uuid, e.deleted_at IS NULL FROM entity_tags e JOIN note_tags t ON t.id = "
    "e.tag_id ORDER BY e.uuid";
// Status and send error are part of the comparison, so queuing a draft is checked along with its
// texts.
constexpr const char* kDrafts =
    "SELECT d.uuid, a.uuid, d.to_addrs, d.cc_addrs, d.bcc_addrs, d.subject, d.body_text, d.body_html, d.reply_kind, "
    "d.in_reply_to_provider_message_id, d.in_reply_to_thread_id, d.status, d.send_error, d.deleted_at IS NULL FROM "
    "email_drafts d JOIN email_accounts a ON a.id = d.account_id ORDER BY d.uuid";
// Only what the mutations of the mail case can change is read: folder, read and starred flags, and
// deletion. The subject comes from the seed, which is the same on both sides.
constexpr const char* kMessages =
    "SELECT m.uuid, f.uuid, m.is_read, m.is_starred, m.deleted_at IS NULL FROM email_messages m JOIN email_folders f "
    "ON f.id = m.folder_id ORDER BY m.uuid";
constexpr const char* kFolders =
    "SELECT uuid, offline_policy, offline_limit, deleted_at IS NULL FROM email_folders ORDER BY uuid";
constexpr const char* kProjects =
    "SELECT uuid, name, description, status, position, deleted_at IS NULL FROM projects ORDER BY uuid";
constexpr const char* kItems =
    "SELECT i.uuid, pr.uuid, p.uuid, i.name, i.notes, i.start_date, i.end_date, i.is_milestone, i.percent_complete, "
    "i.not_applicable, i.position, i.deleted_at IS NULL FROM project_items i JOIN projects pr ON pr.id = "
    "i.project_id LEFT JOIN project_items p ON p.id = i.parent_id ORDER BY i.uuid";
// The items table is joined twice, once for each end of the link. Both ends are required, and
// since a deleted item stays as a tombstone, a link to it still appears here.
constexpr const char* kLinks =
    "SELECT l.uuid, a.uuid, b.uuid, l.lag_days, l.deleted_at IS NULL FROM project_links l JOIN project_items a ON "
    "a.id = l.pred_id JOIN project_items b ON b.id = l.succ_id ORDER BY l.uuid";

// Adds a list of kind "list", at the top level unless a parent is given. A group needs another
// kind and is added by calling the mutation directly.
std::int64_t list_in(const Connection& c, std::string_view name, std::optional<std::int64_t> parent = std::nullopt) {
  return must(m::add_task_list(c, name, parent, "list"));
}

// Takes the title first, while the mutation takes the parent first, so that the common case of a
// top-level page needs no more than a title.
std::int64_t page_in(const Connection& c, std::string_view title, std::string_view kind = "page",
                     std::optional<std::int64_t> parent = std::nullopt) {
  return must(m::add_note_page(c, parent, title, kind, std::nullopt));
}

// These uuids appear in the seeds of the mail case and again in its mutations, which look up the
// local ids by them.
constexpr const char* kAccount = "00000000-0000-4000-8000-00000000a001";
constexpr const char* kInboxFolder = "00000000-0000-4000-8000-00000000f001";
constexpr const char* kArchiveFolder = "00000000-0000-4000-8000-00000000f002";
constexpr const char* kMessage = "00000000-0000-4000-8000-00000000e001";
constexpr const char* kOtherMessage = "00000000-0000-4000-8000-00000000e002";

// The seed's value with %A and %I standing for the account and the inbox.
std::string seed_value(std::string value) {
  for (const auto& [mark, uuid] : {std::pair{"%A", kAccount}, std::pair{"%I", kInboxFolder}}) {
    // The search starts from the beginning after each replacement. That ends because the uuid put
    // in holds no percent sign, so every pass leaves one mark fewer. The 2 is the length of either
    // mark: "%A" in {"account_uuid":"%A"} gives way to the whole account uuid, and the quotes
    // around it stay.
    for (auto at = value.find(mark); at != std::string::npos; at = value.find(mark)) value.replace(at, 2, uuid);
  }
  return value;
}

// Puts the rows in through the same apply entry that the replay uses. It returns void because
// ASSERT_TRUE leaves the enclosing function without a value.
void seed(const Connection& c, const std::vector<SeedOp>& ops) {
  for (const SeedOp& op : ops) {
    // A create names no field, hence the nullopt. The time is fixed, so the two databases get
    // identical seeds however far apart the calls are.
    auto applied = calyra_sync_engine::apply_incoming_op(c, op.entity_type, op.uuid, "create", std::nullopt,
                                                         seed_value(op.value), "2000-01-01 00:00:00.000");
    ASSERT_TRUE(applied) << applied.error().display();
  }
}

// Builds the table of cases on the first call and returns the same one afterwards. Each case runs
// on fresh databases, so its drive must create every row it uses, apart from the seeds listed with
// it.
const std::vector<Replay>& replays() {
  static const std::vector<Replay> cases = {
      {"task fields",
       {},
       [](const Connection& c) {
         const auto work = list_in(c, "Work");
         // The task starts with a due date so that clearing it below has something to remove.
         const auto t = must(m::add_task(c, work, "Write", std::nullopt, "2026-01-02"));
         must(m::set_title(c, t, "Write more"));
         must(m::set_notes(c, t, "long notes"));
         // Clears the date 2026-01-02 that the create carried. The other device must take the
         // missing value as a clear; if it kept the old date, the due_date column would differ.
         must(m::set_due_date(c, t, std::nullopt));
         must(m::set_recurrence(c, t, R"({"freq":"weekly"})"));
         must(m::set_archived(c, t, true));
       },
       {kTasks}},
      {"task completion cascade and reopening",
       {},
       [](const Connection& c) {
         const auto work = list_in(c, "Work");
         const auto t = must(m::add_task(c, work, "Parent", std::nullopt, std::nullopt));
         // The child is added before the parent is completed, so that the cascade has a row to
         // reach. The completed, completed_at and auto_completed columns are then compared for
         // parent and child alike.
         must(m::add_subtask(c, t, "Child"));
         const auto other = must(m::add_task(c, work, "Alone", std::nullopt, std::nullopt));
         must(m::set_completed(c, t, true, "2026-03-04"));
         must(m::set_completed(c, other, true, "2026-03-05"));
         // Completing and then reopening a task without children checks that the replay also takes
         // back the completion date, not just the flag.
         must(m::set_completed(c, other, false, std::nullopt));
         const auto reopened = must(m::add_task(c, work, "Reopened", std::nullopt, std::nullopt));
         must(m::add_subtask(c, reopened, "Its child"));
         must(m::set_completed(c, reopened, true, std::nullopt));
         // The same reopening on a task with a child: whatever the completion did to the child,
         // and whatever the reopening undoes, must come out alike on both devices.
         must(m::set_completed(c, reopened, false, std::nullopt));
         must(m::set_archived(c, reopened, true));
         // Ends with the task not archived, so archived_at has to be the same again after being
         // set and cleared.
         must(m::set_archived(c, reopened, false));
       },
       {kTasks}},
      {"task recurring completion",
       {},
       [](const Connection& c) {
         const auto work = list_in(c, "Work");
         const auto t = must(m::add_task(c, work, "Weekly", std::nullopt, "2026-01-01"));
         must(m::set_recurrence(c, t, R"({"freq":"weekly"})"));
         // The two dates are one weekly step apart: the task is due on 2026-01-01 and the next
         // date of its rule is 2026-01-08. The query reads all tasks, so a row that exists on one
         // device alone would show as well.
         must(m::complete_recurring(c, t, "2026-01-08", "2026-01-01"));
       },
       {kTasks}},
      {"task moves and order",
       {},
       [](const Connection& c) {
         const auto work = list_in(c, "Work");
         const auto home = list_in(c, "Home");
         const auto later = must(m::add_section(c, work, "Later"));
         const auto a = must(m::add_task(c, work, "A", std::nullopt, std::nullopt));
         const auto b = must(m::add_task(c, work, "B", std::nullopt, std::nullopt));
         // Called d because c is the connection; the lists below skip the same letter.
         const auto d = must(m::add_task(c, work, "D", std::nullopt, std::nullopt));
         // A gets its child before it changes section and list, so those moves act on a task that
         // has a subtask.
         must(m::add_subtask(c, a, "A child"));
         must(m::reorder_task(c, d, a, true));
         must(m::set_task_section(c, a, later));
         must(m::move_task_into(c, b, d, 0));
         // B went into D one step earlier and comes out again here, so the last operation has to
         // clear the parent that the one before it set.
         must(m::move_task_into(c, b, std::nullopt, 5));
         // A leaves Work while it sits in a section of Work and has a child. The list and section
         // uuids of both tasks are compared, which shows whether the other device moved them in
         // the same way.
         must(m::move_task(c, a, home));
         const auto gone = must(m::add_task(c, work, "Gone", std::nullopt, std::nullopt));
         // For the deleted task only the uuid and the tombstone mark are compared, not its texts.
         must(m::delete_task(c, gone));
       },
       {kTasks}},
      {"lists and sections",
       {},
       [](const Connection& c) {
         const auto group = must(m::add_task_list(c, "Group", std::nullopt, "group"));
         const auto a = list_in(c, "A");
         const auto b = list_in(c, "B");
         // D is created inside the group, so that A can be ordered against it once A has been
         // moved there.
         const auto d = list_in(c, "D", group);
         must(m::rename_task_list(c, a, "A2"));
         must(m::reorder_list(c, b, a, true));
         must(m::move_list_into(c, a, group));
         // Must follow the move into the group, which makes A and D siblings.
         must(m::reorder_list(c, a, d, true));
         const auto s1 = must(m::add_section(c, b, "S1"));
         const auto s2 = must(m::add_section(c, b, "S2"));
         must(m::rename_section(c, s1, "S1b"));
         must(m::set_section_archived(c, s2, true));
         // The section being moved is already archived, so order and archiving are checked on one
         // row together.
         must(m::reorder_section(c, s2, s1, true));
         const auto s3 = must(m::add_section(c, b, "S3"));
         must(m::delete_section(c, s3));
         // The delete comes last because D is the list that A was ordered against above.
         must(m::delete_task_list(c, d));
       },
       {kLists, kSections}},
      {"calendars and events",
       {},
       [](const Connection& c) {
         const auto cal = must(m::add_calendar(c, "Home", std::string("#ff0000")));
         // A calendar with no color beside one that has a color, so the create is checked in both
         // forms.
         must(m::add_calendar(c, "Plain", std::nullopt));
         must(m::add_event(c, cal, "Dinner", "2026-01-01T18:00", "2026-01-01T20:00", false));
         // An all-day event carries plain dates, while the one above carries times of day; both
         // forms have to travel unchanged.
         must(m::add_event(c, cal, "Holiday", "2026-02-01", "2026-02-02", true));
         const auto gone = must(m::add_event(c, cal, "Gone", "2026-03-01", "2026-03-01", false));
         must(m::delete_event(c, gone));
       },
       {kCalendars, kEvents}},
      {"reading lists and saved pages",
       {},
       [](const Connection& c) {
         const auto a = must(m::add_reading_list(c, "Later"));
         const auto b = must(m::add_reading_list(c, "Work"));
         must(m::rename_reading_list(c, b, "Work2"));
         const auto p = must(m::add_saved_page(c, a, "https://example.org/a", "A page"));
         const auto q = must(m::add_saved_page(c, a, "https://example.org/b", "B page"));
         // The page changes its reading list, which the query shows by the uuid of the list. It is
         // then archived, so one row takes two kinds of update.
         must(m::move_saved_page(c, p, b));
         must(m::set_page_archived(c, p, true));
         // This page stays completed with its date. The next one is completed with the same date
         // and reopened, so the comparison covers both a kept and a cleared completed_at.
         must(m::set_page_completed(c, q, true, std::string("2026-04-05")));
         const auto r = must(m::add_saved_page(c, a, "https://example.org/c", "C page"));
         must(m::set_page_completed(c, r, true, std::string("2026-04-05")));
         must(m::set_page_completed(c, r, false, std::nullopt));
         const auto gone = must(m::add_saved_page(c, a, "https://example.org/d", "D page"));
         must(m::delete_saved_page(c, gone));
       },
       {kReadingLists, kSavedPages}},
      {"note pages, blocks, tags and attachments",
       {},
       [](const Connection& c) {
         // The folder is made first because the next page names it as its parent. Replaying in log
         // order keeps that sequence, so the parent exists on the other device when the child
         // arrives.
         const auto root = page_in(c, "Root", "folder");
         const auto p = page_in(c, "Page", "page", root);
         const auto q = page_in(c, "Other");
         must(m::set_note_page_title(c, p, "Page2"));
         must(m::set_note_page_icon(c, p, "📄"));
         must(m::set_note_page_favorite(c, p, true));
         must(m::set_note_page_position(c, q, 7));
         // The two pages trade levels: the top-level one goes under the folder, and the one in the
         // folder goes to the top. So a parent is both set and cleared.
         must(m::set_note_page_parent(c, q, root));
         must(m::set_note_page_parent(c, p, std::nullopt));
         // Here the caller supplies the uuid of the new row, unlike the pages, tags and
         // attachments of this case, whose adds take none.
         const auto block = must(m::add_note_block(c, "00000000-0000-4000-8000-0000000000b1", p, "heading", R"({"t":"x"})", "x", 3));
         // Every compared content column changes at once: heading becomes paragraph, position 3
         // becomes 9, and both texts turn from x to y. A value lost on the way would leave the old
         // one visible.
         must(m::update_note_block(c, block, R"({"t":"y"})", "y", "paragraph", 9));
         const auto gone = must(m::add_note_block(c, "00000000-0000-4000-8000-0000000000b2", p, "paragraph", "{}", "", 4));
         must(m::delete_note_block(c, gone));
         const auto tag = must(m::add_note_tag(c, "red", std::string_view("#f00")));
         const auto tag2 = must(m::add_note_tag(c, "blue", std::nullopt));
         // The tag has a color and the update gives none; the tag after it had none and is given
         // one. Whatever a missing color means for the stored one, both devices have to agree on
         // it.
         must(m::update_note_tag(c, tag, "crimson", std::nullopt));
         must(m::update_note_tag(c, tag2, "navy", std::string_view("#00f")));
         must(m::add_note_page_tag(c, p, tag));
         must(m::add_note_page_tag(c, q, tag2));
         // Removing the link leaves the tag and the page in place, so the link alone turns into a
         // tombstone.
         must(m::remove_note_page_tag(c, q, tag2));
         // Three bytes are enough, since the comparison reads the stored size and not the
         // contents.
         const std::array<std::uint8_t, 3> bytes{1, 2, 3};
         must(m::add_note_attachment(c, p, "image/png", "a.png", bytes));
         const auto dead = must(m::add_note_attachment(c, p, "text/plain", "b.txt", bytes));
         must(m::delete_note_attachment(c, dead));
       },
       {kNotePages, kNoteBlocks, kNoteTags, kPageTags, kAttachments}},
      {"note databases",
       {},
       [](const Connection& c) {
         namespace nd = calyra_core::models::note_db;
         const auto page = page_in(c, "Db", "database");
         const auto table = must(m::add_note_db_table(c, page, "T"));
         // The name, visibility and position given here all differ from those the create stored,
         // so a member that failed to arrive would show.
         must(m::update_note_db_table(c, table, nd::TablePatch{.name = "T2", .visible = false, .position = 4}));
         const auto field = must(m::add_note_db_field(c, table, "F", "number", R"({"d":1})"));
         must(m::update_note_db_field(
             c, field, nd::FieldPatch{.name = "F2", .field_type = "text", .config = R"({"d":2})", .position = 6}));
         const auto row = must(m::add_note_db_row(c, table, R"({"f":"1"})"));
         must(m::update_note_db_row(c, row, nd::RowPatch{.data = R"({"f":"2"})", .position = 8}));
         const auto view = must(m::add_note_db_view(c, page, "V", "board", R"({"g":1})"));
         // Each member differs from what the view was created with, the flags included: a new view
         // is visible and not the default one. An update that lost one member would leave the old
         // value on the other device.
         must(m::update_note_db_view(c, view,
                                   nd::ViewPatch{.name = "V2",
                                                 .view_type = "table",
                                                 .config = R"({"g":2})",
                                                 .visible = false,
                                                 .is_default = true,
                                                 .position = 2}));
         // The rows, fields and views to be deleted are extra ones, so the updated ones above stay
         // live and are compared in full.
         const auto dead_row = must(m::add_note_db_row(c, table, "{}"));
         must(m::delete_note_db_row(c, dead_row));
         const auto dead_field = must(m::add_note_db_field(c, table, "G", "text", "{}"));
         must(m::delete_note_db_field(c, dead_field));
         const auto dead_view = must(m::add_note_db_view(c, page, "W", "table", "{}"));
         must(m::delete_note_db_view(c, dead_view));
       },
       {kDbTables, kDbFields, kDbRows, kDbViews}},
      {"entity tags",
       {},
       [](const Connection& c) {
         const auto work = list_in(c, "Work");
         const auto t = must(m::add_task(c, work, "Tagged", std::nullopt, std::nullopt));
         const auto tag = must(m::add_note_tag(c, "red", std::nullopt));
         const auto tag2 = must(m::add_note_tag(c, "blue", std::nullopt));
         // An entity tag names its task by uuid, while add_task returned the local id, so the uuid
         // is read back first.
         const std::string uuid = *c.query_row<std::string>("SELECT uuid FROM tasks WHERE id = ?1", {t});
         must(m::add_entity_tag(c, "task", uuid, tag));
         must(m::add_entity_tag(c, "task", uuid, tag2));
         // The task carries two tags and loses one. The other link must stay live, so a removal
         // that matched by task alone would be noticed.
         must(m::remove_entity_tag(c, "task", uuid, tag2));
       },
       {kEntityTags}},
      {"projects, items and links",
       {},
       [](const Connection& c) {
         const auto pr = must(m::add_project(c, "Plan"));
         must(m::set_project_name(c, pr, "Plan2"));
         must(m::set_project_status(c, pr, calyra_core::models::project::ProjectStatus::OnHold));
         // One item with both dates and some progress and one with neither date, so set and
         // missing dates both travel in a create.
         const auto a = must(m::add_project_item(c, pr, std::nullopt, "A", std::nullopt, std::string("2026-01-01"),
                                               std::string("2026-01-05"), false, 10, std::nullopt));
         const auto b = must(m::add_project_item(c, pr, std::nullopt, "B", std::nullopt, std::nullopt, std::nullopt,
                                               true, 0, std::nullopt));
         // The child is created under A with a position of its own, then moved under B further
         // down, which changes the parent uuid that the query reads.
         const auto child = must(m::add_project_item(c, pr, a, "A1", std::nullopt, std::nullopt, std::nullopt, false,
                                                   0, 2000));
         must(m::set_project_item_name(c, a, "A2"));
         must(m::set_project_item_notes(c, a, "notes"));
         must(m::set_project_item_dates(c, b, std::string("2026-02-01"), std::nullopt, false));
         must(m::set_project_item_percent(c, a, 55));
         // The two calls differ in their last argument, none here and 30 for the child, so both
         // forms are recorded.
         must(m::set_project_item_na(c, b, true, std::nullopt));
         must(m::set_project_item_na(c, child, true, 30));
         must(m::set_project_item_position(c, b, 500));
         must(m::move_project_item(c, child, b, 3));
         const auto link = must(m::add_project_link(c, a, b, 2));
         must(m::set_project_link_lag(c, link, 4));
         const auto gone = must(m::add_project_item(c, pr, std::nullopt, "Gone", std::nullopt, std::nullopt,
                                                  std::nullopt, false, 0, std::nullopt));
         const auto dead = must(m::add_project_link(c, gone, a, 0));
         // The link is deleted before the item it starts from, so its removal is an operation of
         // its own and not a side effect of deleting the item.
         must(m::delete_project_link(c, dead));
         must(m::delete_project_item(c, gone));
         const auto other = must(m::add_project(c, "Dropped"));
         // The project has no items, so just its own tombstone is added to the comparison.
         must(m::delete_project(c, other));
       },
       {kProjects, kItems, kLinks}},
      {"mail drafts, messages and folders",
       {{"email_account", kAccount, R"({"email_address":"me@example.org","provider":"imap"})"},
        {"email_folder", kInboxFolder, R"({"account_uuid":"%A","kind":"inbox","name":"Inbox"})"},
        {"email_folder", kArchiveFolder, R"({"account_uuid":"%A","kind":"archive","name":"Archive"})"},
        {"email_message", kMessage,
         R"({"account_uuid":"%A","folder_uuid":"%I","provider_message_id":"<1@x>","subject":"Hi"})"},
        {"email_message", kOtherMessage,
         R"({"account_uuid":"%A","folder_uuid":"%I","provider_message_id":"<2@x>","subject":"Bye"})"}},
       [](const Connection& c) {
         // Seeded rows are known by uuid, but the mutations take local ids. The table name is
         // joined into the text because SQL cannot bind it as a parameter; the callers pass
         // literals.
         const auto id_of = [&](const char* table, const char* uuid) {
           return *c.query_row<std::int64_t>(std::string("SELECT id FROM ") + table + " WHERE uuid = ?1",
                                             {std::string(uuid)});
         };
         const auto account = id_of("email_accounts", kAccount);
         const auto message = id_of("email_messages", kMessage);
         // The draft answers the first seeded message, whose provider id is the same <1@x>. Both
         // databases hold the account already, so the create can refer to it by uuid.
         const auto d = must(m::add_email_draft(
             c, calyra_core::models::email_draft::NewEmailDraft{.account_id = account,
                                                                .to_addrs = R"(["a@example.org"])",
                                                                .cc_addrs = "[]",
                                                                .bcc_addrs = "[]",
                                                                .subject = "Re: Hi",
                                                                .body_text = "text",
                                                                .body_html = "<p>text</p>",
                                                                .reply_kind = "reply",
                                                                .in_reply_to_provider_message_id = "<1@x>",
                                                                .in_reply_to_thread_id = "t1"}));
         // Gives new addresses, subject and bodies but no reply members, so the reply columns in
         // the comparison check what the create carried.
         must(m::update_email_draft_content(c, d,
                                          calyra_core::models::email_draft::EmailDraftContent{
                                              .to_addrs = R"(["b@example.org"])",
                                              .cc_addrs = R"(["c@example.org"])",
                                              .bcc_addrs = "[]",
                                              .subject = "Re: Hi again",
                                              .body_text = "more",
                                              .body_html = "<p>more</p>"}));
         // Queued after the edit, so the status that the other device ends with follows the final
         // content.
         must(m::queue_email_draft_send(c, d));
         must(m::set_email_message_read(c, message, true));
         must(m::set_email_message_starred(c, message, true));
         // The message is read and starred before it moves, and the row must show both flags in
         // its new folder.
         must(m::move_email_message(c, message, id_of("email_folders", kArchiveFolder)));
         must(m::delete_email_message(c, id_of("email_messages", kOtherMessage)));
         // One folder gets a limit of 50 and the other gets none, so offline_limit is compared
         // once as a number and once as NULL.
         must(m::set_email_folder_offline_policy(c, id_of("email_folders", kInboxFolder), "offline", 50));
         must(m::set_email_folder_offline_policy(c, id_of("email_folders", kArchiveFolder), "online", std::nullopt));
       },
       {kDrafts, kMessages, kFolders}},
  };
  return cases;
}

// One row of sync_log, with its members in the order that the query below selects them. Field and
// value are optional since not every operation has them: a create names no field, and a delete has
// neither.
struct LoggedOp {
  std::string entity_type, entity_uuid, operation;
  std::optional<std::string> field, value;
  std::string timestamp;
};

// Reads the whole log in the order of its ids, which is the order in which the mutations recorded
// it. Later operations may name rows that earlier ones create, so the replay depends on this
// order.
std::vector<LoggedOp> logged_ops(const Connection& c) {
  return *c.query_map(
      "SELECT entity_type, entity_uuid, operation, field, value, timestamp FROM sync_log ORDER BY id", {},
      [](const calyra_core::sql::Row& r) {
        // The columns are read by index, so a change to the select list has to be repeated here.
        return LoggedOp{r.get<std::string>(0), r.get<std::string>(1), r.get<std::string>(2),
                        r.get<std::optional<std::string>>(3), r.get<std::optional<std::string>>(4),
                        r.get<std::string>(5)};
      });
}

// Prints a result as text, one line per row with the values parted by bars, so that one string
// comparison covers the whole table and a mismatch can be read. A live calendar gives a line such
// as "u1|Home|#ff0000|0|1", a deleted one just "u1|0".
std::string rows_of(const Connection& c, const char* sql) {
  // The last column tells a live row (1) from a tombstone (0), which shows
  // its uuid, the first column, alone.
  auto rows = c.query_map(sql, {}, [](const calyra_core::sql::Row& r) {
    std::string line;
    const int last = r.column_count() - 1;
    const calyra_core::SqlValue live(r.value(last));
    // integer() returns a pointer that is null for a value of another type, so it is tested before
    // it is read.
    const bool tombstone = live.integer() && *live.integer() == 0;
    for (int i = 0; i < r.column_count(); ++i) {
      // The mark itself stays in the line. Without it a tombstone would not show that the row is
      // deleted, only that it exists.
      if (tombstone && i != 0 && i != last) continue;
      const calyra_core::SqlValue v(r.value(i));
      line += (i ? "|" : "");
      if (const auto* n = v.integer()) {
        line += std::to_string(*n);
      } else if (const auto* t = v.text()) {
        line += *t;
      } else {
        // Reached for SQL NULL, and equally for a value that is neither integer nor text. A query
        // that reads a column of another type needs a branch for it here.
        line += "NULL";
      }
    }
    return line;
  });
  // A failed query gives its error in place of rows, so the cause stands in the test's message
  // when the two sides differ.
  if (!rows) return "query failed: " + rows.error().display();
  std::string out;
  for (const std::string& line : *rows) out += line + "\n";
  return out;
}

// Seeds both databases, drives the first, feeds its log to the second and compares the results. It
// is one test over all the cases, so the traces tell which case and which query a failure belongs
// to.
TEST(MutationReplayTest, AnotherDeviceApplyingTheLoggedOperationsHoldsTheSameRows) {
  for (const Replay& replay : replays()) {
    SCOPED_TRACE(replay.name);
    // Opened anew for each case, so neither rows nor log entries of one case reach the next.
    calyra_core::testing::TempDb here;
    calyra_core::testing::TempDb there;
    // Has to come before the drive, which looks up the seeded rows by uuid.
    seed(here.conn(), replay.seeds);
    seed(there.conn(), replay.seeds);
    replay.drive(here.conn());
    for (const LoggedOp& op : logged_ops(here.conn())) {
      // The operation goes over exactly as logged, with its own timestamp, as it would arrive from
      // a device that recorded it earlier.
      auto applied = calyra_sync_engine::apply_incoming_op(there.conn(), op.entity_type, op.entity_uuid,
                                                           op.operation, op.field, op.value, op.timestamp);
      // An error ends the whole test here, since the operations after it may build on the one that
      // failed. The outcome check below only notes a failure and goes on.
      ASSERT_TRUE(applied) << applied.error().display();
      // Success alone is not enough: an operation can be accepted with another outcome than
      // Applied. Comparing rows would miss that wherever the skipped operation made no visible
      // difference.
      EXPECT_EQ(*applied, calyra_sync_engine::OpOutcome::Applied)
          << op.entity_type << " " << op.operation << " " << op.field.value_or("") << " " << op.value.value_or("");
    }
    for (const char* query : replay.queries) {
      SCOPED_TRACE(query);
      // The other device's rows are the first value and the recording device's the second, which
      // is how a failure message lists them.
      EXPECT_EQ(rows_of(there.conn(), query), rows_of(here.conn(), query));
    }
  }
}

}  // namespace
}  // namespace calyra_app_shared::testing
