// Last-writer-wins per field group: two devices' edits of one row, each case
// delivered in both orders to two databases that record their history as
// the pull does, must leave the same row with both edits where they touch
// different fields.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "calyra_core/history.h"
#include "calyra_sync_engine/dispatcher.h"
#include "support/apply_fixture.h"
#include "support/remote_ops.h"

namespace calyra_sync_engine {
namespace {

using namespace testing;
// Ahead of the engine's own operation record.
using testing::create;
using testing::deletion;
using testing::Op;
using testing::update;

// Applies each operation as the pull does: the apply entry, then the history.
void deliver(ApplyDb& db, const std::vector<Op>& ops) { ASSERT_EQ(deliver_as_pulled(db, ops), "ok"); }

// Filled by position in the tables below, so the order of the fields matters. base reaches both
// databases first; a and b hold what two devices did apart from each other. The order inside a
// list is the order of delivery and need not follow the times: the case of a message, its
// attachment and a draft deleted directly delivers a at 100, 500, 600 and then 200. Nor does a
// have to be the earlier side.
struct Case {
  const char* name;
  std::vector<Op> base, a, b;
  // A query whose one text cell both databases must hold.
  const char* query;
  // Text the cell must equal, or nullptr where a case only asks that both orders agree. With
  // nullptr a result that is the same in both databases passes whatever it says, so give the text
  // wherever the outcome is settled.
  const char* expected;
};

// The tasks of the cases: T a root of L1 with the child C; U another root.
std::vector<Op> tasks() {
  // Lists come before the tasks that name them, and T before its child C. No create sets a
  // position, yet expected texts count on C standing at 1000 under T and U at 2000 beside T, so a
  // further root or another order here can change them. The creates carry no time either:
  // untouched rows show 2024-05-01 10:00:00.000, one second before fmt_ts(0).
  return {create("list", "L1", R"({"name":"One"})"),
          create("list", "L2", R"({"name":"Two"})"),
          create("task", "T", R"({"title":"Original","list_uuid":"L1"})"),
          create("task", "C", R"({"title":"child","list_uuid":"L1","parent_uuid":"T"})"),
          create("task", "U", R"({"title":"other","list_uuid":"L1"})")};
}

// Prints one text per task, such as "T Renamed due - done 0 in L2 under - at 1 @2024-05-01
// 10:00:01.300". Lists and parents are joined to show their uuids, as the numeric ids are local to
// a database. Every nullable column goes through COALESCE: one NULL would turn the whole text into
// NULL, and group_concat would silently leave that task out. The inner ORDER BY fixes the order in
// which the texts are joined.
constexpr const char* kTaskRow =
    "SELECT group_concat(r, ' | ') FROM (SELECT t.uuid || ' ' || t.title || ' due ' || COALESCE(t.due_date, '-') || "
    "' done ' || t.completed || ' in ' || l.uuid || ' under ' || COALESCE(p.uuid, '-') || ' at ' || t.position || "
    "' @' || t.updated_at || COALESCE(' deleted ' || t.deleted_at, '') AS r FROM tasks t JOIN lists l ON "
    "l.id = t.list_id LEFT JOIN tasks p ON p.id = t.parent_id WHERE t.uuid IN ('T', 'C', 'U') ORDER BY t.uuid)";

// The note pages of the cases: P2 under P1, holding two blocks, an
// attachment, a tag link and a note database (table, field, row, view).
std::vector<Op> notes() {
  // Both pages precede what P2 holds, and the table precedes its field and row. The config and
  // data values are JSON text inside a JSON string; the raw literals keep the backslashes, which
  // the payload needs around the inner quotes. The attachment is sent as base64 and read back as
  // hex by kNoteRows: aGk= shows there as 6869, and the aG8= of a later attachment as 686F.
  return {create("note_page", "P1", R"({"title":"p1"})"),
          create("note_page", "P2", R"({"title":"p2","icon":"i","parent_uuid":"P1"})"),
          create("note_block", "B", R"({"page_uuid":"P2","content":"{}","plain_text":"b"})"),
          create("note_block", "B2", R"({"page_uuid":"P2","plain_text":"b2"})"),
          create("note_attachment", "A", R"({"page_uuid":"P2","filename":"a","data_base64":"aGk="})"),
          create("note_tag", "G", R"({"name":"g"})"),
          create("note_page_tag", "PG", R"({"page_uuid":"P2","tag_uuid":"G"})"),
          create("note_db_table", "DT", R"({"page_uuid":"P2","name":"dt"})"),
          create("note_db_field", "DF", R"({"table_uuid":"DT","name":"df","config":"{\"w\":1}"})"),
          create("note_db_row", "DR", R"({"table_uuid":"DT","data":"{}"})"),
          create("note_db_view", "DV", R"({"page_uuid":"P2","name":"dv","config":"{\"v\":2}"})")};
}

// A macro and not a constant, because the query below is put together by joining adjacent string
// literals, which works only with literals. It yields an empty text for a live row, so that the
// NULL deleted_at does not swallow the rest of the row's text.
#define NOTE_GONE "COALESCE(' deleted ' || deleted_at, '')"
// Puts eight tables into one cell. k keeps the kinds apart in a fixed order, and within a kind the
// texts sort by their leading uuid. Some values are left out on purpose of the comparison: pages
// other than P2 print "-" for their title, and deleted blocks and rows print no update time. Tag
// links collapse into a single entry naming the live ones, or "-" when none is left, so with PG
// deleted and PG2 made the entry reads "tags PG2".
constexpr const char* kNoteRows =
    "SELECT group_concat(r, ' | ') FROM (SELECT 1 AS k, uuid || ' ' || CASE WHEN uuid = 'P2' THEN title || '/' || "
    "COALESCE(icon, '-') || ' @' || updated_at ELSE '-' END || " NOTE_GONE " AS r FROM note_pages UNION ALL SELECT "
    "2, uuid || ' ' || content || '/' || plain_text || CASE WHEN deleted_at IS NULL THEN ' @' || updated_at ELSE '' "
    "END || " NOTE_GONE " FROM note_blocks UNION ALL SELECT 3, uuid || ' ' || hex(data) || " NOTE_GONE " FROM "
    "note_attachments UNION ALL SELECT 4, 'tags ' || COALESCE(group_concat(uuid), '-') FROM note_page_tags WHERE "
    "deleted_at IS NULL UNION ALL SELECT 5, uuid || ' ' || name || " NOTE_GONE " FROM note_db_tables UNION ALL "
    "SELECT 6, uuid || ' ' || name || ' ' || config || " NOTE_GONE " FROM note_db_fields UNION ALL SELECT 7, uuid || ' ' || data || CASE WHEN "
    "deleted_at IS NULL THEN ' @' || updated_at ELSE '' END || " NOTE_GONE " FROM note_db_rows UNION ALL SELECT 8, "
    "uuid || ' ' || name || ' ' || config || " NOTE_GONE " FROM note_db_views ORDER BY k, r)";
#undef NOTE_GONE

// A deeper tree: T1 in the section S1 of L1, T3 below it and T5 below T3,
// T2 a root of L1 without section; L2 another list.
std::vector<Op> chain() {
  // Only T1 names the section. T3 and T5 get it through their parents, and expected texts rely on
  // that: "T3 in L1/S1 under -" is T3 made a root while still in T1's section. Three levels let a
  // case move the middle task and check both the task it left and the one it carries along. T2
  // gives a target in the same list but outside the section.
  return {create("list", "L1", R"({"name":"One"})"),
          create("list", "L2", R"({"name":"Two"})"),
          create("section", "S1", R"({"list_uuid":"L1","name":"s1"})"),
          create("task", "T1", R"({"title":"t1","list_uuid":"L1","section_uuid":"S1"})"),
          create("task", "T2", R"({"title":"t2","list_uuid":"L1"})"),
          create("task", "T3", R"({"title":"t3","list_uuid":"L1","parent_uuid":"T1"})"),
          create("task", "T5", R"({"title":"t5","list_uuid":"L1","parent_uuid":"T3"})")};
}

// Shows where each task stands: list, section, parent and delete time. Titles, positions and
// update times are not part of it, so a difference there needs another query. The parent join
// looks up a single level, which matters because some cases end in a loop, as with "T1 in L1/-
// under T3" beside "T3 in L1/- under T1"; a query walking up the tree would not end on such rows.
// There is no filter, so a task added to a case shows up too.
constexpr const char* kChainRows =
    "SELECT group_concat(r, ' | ') FROM (SELECT t.uuid || ' in ' || l.uuid || '/' || COALESCE(s.uuid, '-') || "
    "' under ' || COALESCE(p.uuid, '-') || COALESCE(' deleted ' || t.deleted_at, '') AS r FROM tasks t JOIN lists l "
    "ON l.id = t.list_id LEFT JOIN sections s ON s.id = t.section_id LEFT JOIN tasks p ON p.id = t.parent_id ORDER "
    "BY t.uuid)";

// The items of the cases: I3 under I1, I2 beside them.
std::vector<Op> items() {
  // linked_items() replaces the fourth entry by its index, so I3 has to stay there. Positions are
  // given outright: a case where a move is refused expects I3 still at 1000, and can tell that
  // from the position 5 which the refused move carried.
  return {create("project", "PR", R"({"name":"pr"})"),
          create("project_item", "I1", R"({"project_uuid":"PR","name":"i1","position":1000})"),
          create("project_item", "I2", R"({"project_uuid":"PR","name":"i2","position":2000})"),
          create("project_item", "I3", R"({"project_uuid":"PR","name":"i3","parent_uuid":"I1","position":1000})")};
}

// Reads I3 alone, so no group_concat is needed. The move under itself shows as no change at all:
// parent I1 and position 1000 stay, or "under - at 7" where an earlier valid move had set those.
// The update time is not printed.
constexpr const char* kItemRow =
    "SELECT i.uuid || ' under ' || COALESCE(p.uuid, '-') || ' at ' || i.position || COALESCE(' deleted ' || "
    "i.deleted_at, '') FROM project_items i LEFT JOIN project_items p ON p.id = i.parent_id WHERE i.uuid = 'I3'";

// The items with links: I4 under I3 (dated), K1 and K2 both from I3 to I2
// (one key), K3 from I4 to I1.
std::vector<Op> linked_items() {
  // Works on a copy of the items, so the plain cases keep an undated I3 and no links.
  std::vector<Op> ops = items();
  // Index 3 is the create of I3 in items(); an operation put in ahead of it there would make this
  // line overwrite another row. The start date gives the cases something a delete could lose:
  // where I3 survives its old parent's delete without a newer date, the expected text still holds
  // 2024-05-20.
  ops[3] = create("project_item", "I3",
                  R"({"project_uuid":"PR","name":"i3","parent_uuid":"I1","position":1000,"start_date":"2024-05-20"})");
  // I4 lies below I3, so it shares the fate of I3 without being named in a move. When I3 leaves I1
  // before the delete of I1, I4 must end live too, with its name and its update time of
  // 10:00:00.000 unchanged.
  ops.push_back(create("project_item", "I4", R"({"project_uuid":"PR","name":"i4","parent_uuid":"I3"})"));
  // K1 and K2 join the same two items, and only one of them may be live. With no delete of either
  // link in the operations, the expected end is "K1 live | K2 deleted".
  ops.push_back(create("project_link", "K1", R"({"pred_uuid":"I3","succ_uuid":"I2"})"));
  // The second link of the pair also guards the removal of the first: where K1 is deleted at 400,
  // both must end deleted, so bringing I3 back may revive neither K1 nor K2.
  ops.push_back(create("project_link", "K2", R"({"pred_uuid":"I3","succ_uuid":"I2"})"));
  // K3 ends at I1, the item whose delete the cases deliver. It must therefore stay deleted even
  // when I4, its other end, comes out live.
  ops.push_back(create("project_link", "K3", R"({"pred_uuid":"I4","succ_uuid":"I1"})"));
  return ops;
}

// The brackets make a blanked name visible, as in "I1 []". A live item prints its update time, a
// deleted one only its delete time. For links, substr with length 0 adds nothing to the text but
// is NULL when deleted_at is NULL, which makes COALESCE fall through to " live"; the delete time
// of a link is thus not compared. ORDER BY 1 sorts the finished texts, which puts the items before
// the links.
constexpr const char* kLinkedItemRows =
    "SELECT group_concat(r, ' | ') FROM (SELECT uuid || ' [' || name || '] ' || COALESCE(start_date, '-') || "
    "COALESCE(' deleted ' || deleted_at, ' @' || updated_at) AS r FROM project_items WHERE uuid IN ('I1', 'I3', "
    "'I4') UNION ALL SELECT uuid || COALESCE(' deleted' || substr(deleted_at, 0, 0), ' live') FROM project_links "
    "ORDER BY 1)";

// The mail of the cases: the message M with the attachment AT in the folder
// F of the account AC, and the draft DR.
std::vector<Op> mail() {
  // The draft hangs on the account alone and the attachment on the message. That is why deleting F
  // reaches M and AT but leaves DR live, while deleting AC reaches DR as well.
  return {create("email_account", "AC", R"({"provider":"gmail","email_address":"a@x"})"),
          create("email_folder", "F", R"({"account_uuid":"AC","name":"Inbox"})"),
          create("email_message", "M", R"({"account_uuid":"AC","folder_uuid":"F","provider_message_id":"m"})"),
          create("email_attachment", "AT", R"({"message_uuid":"M","filename":"a.pdf"})"),
          create("email_draft", "DR", R"({"account_uuid":"AC","subject":"Re"})")};
}

// Fits only a case in which all these rows end deleted: a live row has a NULL deleted_at, its text
// becomes NULL and group_concat drops it, so the row is missing from the result. In the case using
// it, the folder's delete at 300 comes before the direct deletes of M at 500 and AT at 600, so
// both show .300, while DR keeps its own .200 against the account's .700.
constexpr const char* kMailRows =
    "SELECT group_concat(r, ' | ') FROM (SELECT uuid || ' deleted ' || deleted_at || ' @' || updated_at AS r FROM "
    "(SELECT uuid, deleted_at, updated_at FROM email_messages UNION ALL SELECT uuid, deleted_at, updated_at FROM "
    "email_attachments UNION ALL SELECT uuid, deleted_at, updated_at FROM email_drafts UNION ALL SELECT uuid, "
    "deleted_at, updated_at FROM email_folders) ORDER BY uuid)";

// The mail with a second folder F2 to move into.
std::vector<Op> moved_mail() {
  // The same mail in a copy, so that cases on mail() itself see a single folder.
  std::vector<Op> ops = mail();
  // F2 belongs to the same account as F. A message moved there gets out of reach of a delete of F
  // but not of one of AC, and one case checks just that: F goes at 500, AC at 700, and M ends
  // deleted at .700.
  ops.push_back(create("email_folder", "F2", R"({"account_uuid":"AC","name":"Archive"})"));
  return ops;
}

// Unlike kMailRows this one prints " live" for rows without a delete time, so that survivors
// appear in the text. The update time follows in both states. For M moved at 0, its snippet edited
// at 300 and its old folder deleted at 500, the text is "M live @2024-05-01 10:00:01.300": the
// delete that does not apply leaves no trace in the update time.
constexpr const char* kMovedMailRows =
    "SELECT group_concat(r, ' | ') FROM (SELECT uuid || COALESCE(' deleted ' || deleted_at, ' live') || ' @' || "
    "updated_at AS r FROM (SELECT uuid, deleted_at, updated_at FROM email_messages UNION ALL SELECT uuid, "
    "deleted_at, updated_at FROM email_attachments UNION ALL SELECT uuid, deleted_at, updated_at FROM email_drafts "
    "UNION ALL SELECT uuid, deleted_at, updated_at FROM email_folders) ORDER BY uuid)";

// Times are milliseconds after 2024-05-01 10:00:01, so fmt_ts(500) prints as 10:00:01.500. Edits
// of different field groups do not compete: a title set at 0 and a due date set at 500 both stay,
// and updated_at shows the later, .500. Within a group the later time wins however it arrives. A
// losing move can still count: V is moved under T of L1 at 0 and to the top level at 500, and ends
// at the top level but in L1, the list it had reached by then.
const std::vector<Case>& cases() {
  // Where two deletes hit a row that stayed in place, the earlier one stands: section S deleted at
  // 0 and at 500 shows .000 for both its times. Whether a container's delete takes a row depends
  // on where the row was at that time. U leaves L1 at 600, after the delete at 0, and goes with
  // it; T leaves at 0, before the delete at 500, and stays live with its texts. A deleted row
  // keeps its texts blank against later edits but accepts other fields, hence "[] due 2024-06-10".
  static const std::vector<Case> all = {
      {"a rename and a later due date both stay",
       tasks(),
       {update("task", "T", "title", R"("Renamed on A")", fmt_ts(0))},
       {update("task", "T", "due_date", R"("2024-06-10")", fmt_ts(500))},
       "SELECT title || ' due ' || due_date || ' @' || updated_at FROM tasks WHERE uuid = 'T'",
       "Renamed on A due 2024-06-10 @2024-05-01 10:00:01.500"},
      {"a completion cascade and a later title edit of the child both stay",
       tasks(),
       {update("task", "T", "complete_cascade", R"({"completed":true})", fmt_ts(0))},
       {update("task", "C", "title", R"("child edited")", fmt_ts(500))},
       "SELECT title || ' done ' || completed || ' auto ' || auto_completed || ' @' || updated_at FROM tasks WHERE "
       "uuid = 'C'",
       "child edited done 1 auto 1 @2024-05-01 10:00:01.500"},
      {"a reorder does not undo a later rename of the sibling, nor an earlier one",
       tasks(),
       {update("task", "U", "position", "500", fmt_ts(300)), update("task", "T", "position", "600", fmt_ts(301))},
       {update("task", "U", "title", R"("renamed")", fmt_ts(200)),
        update("task", "T", "title", R"("renamed too")", fmt_ts(400))},
       "SELECT group_concat(title || ' at ' || position, ', ') FROM (SELECT * FROM tasks WHERE uuid IN ('T', 'U') "
       "ORDER BY uuid)",
       "renamed too at 600, renamed at 500"},
      {"crossing moves leave one tree",
       tasks(),
       {update("task", "U", "move_into", R"({"parent_uuid":"C","position":1})", fmt_ts(0))},
       {update("task", "T", "move_into", R"({"parent_uuid":"U","position":2})", fmt_ts(500))},
       kTaskRow, nullptr},
      {"a move to another list and a move under a task of the first list",
       tasks(),
       {update("task", "U", "move", R"({"list_uuid":"L2","position":1})", fmt_ts(0))},
       {update("task", "U", "move_into", R"({"parent_uuid":"T","position":2})", fmt_ts(500))},
       "SELECT l.uuid || ' under ' || COALESCE(p.uuid, '-') FROM tasks t JOIN lists l ON l.id = t.list_id LEFT JOIN "
       "tasks p ON p.id = t.parent_id WHERE t.uuid = 'U'",
       "L1 under T"},
      {"a subtask made under a task the other device moves to another list",
       tasks(),
       {update("task", "T", "move", R"({"list_uuid":"L2","position":1})", fmt_ts(0))},
       {create("task", "N", R"({"title":"new","list_uuid":"L1","parent_uuid":"T"})")},
       "SELECT group_concat(t.uuid || ' in ' || l.uuid, ', ') FROM (SELECT * FROM tasks WHERE uuid IN ('T', 'C', 'N') "
       "ORDER BY uuid) t JOIN lists l ON l.id = t.list_id",
       "C in L2, N in L2, T in L2"},
      {"a move under a parent deleted elsewhere, then out again",
       tasks(),
       {deletion("task", "T", fmt_ts(0))},
       {update("task", "U", "move_into", R"({"parent_uuid":"T","position":1})", fmt_ts(300)),
        update("task", "U", "move_into", R"({"parent_uuid":null,"position":2})", fmt_ts(600))},
       kTaskRow, nullptr},
      {"a project item's name and its dates",
       {create("project", "PR", R"({"name":"pr"})"), create("project_item", "I", R"({"project_uuid":"PR"})")},
       {update("project_item", "I", "dates", R"({"start_date":"2024-06-01","end_date":"2024-06-09"})", fmt_ts(0))},
       {update("project_item", "I", "name", R"("named")", fmt_ts(500)),
        update("project_item", "I", "progress", R"({"percent_complete":40})", fmt_ts(600))},
       "SELECT name || ' ' || start_date || '..' || end_date || ' ' || percent_complete FROM project_items WHERE "
       "uuid = 'I'",
       "named 2024-06-01..2024-06-09 40"},
      {"an item moved under itself, then its parent deleted elsewhere",
       items(),
       {update("project_item", "I3", "move", R"({"parent_uuid":"I3","position":5})", fmt_ts(0))},
       {deletion("project_item", "I1", fmt_ts(500))},
       kItemRow,
       "I3 under I1 at 1000 deleted 2024-05-01 10:00:01.500"},
      {"an item's parent deleted, then the item moved under itself elsewhere",
       items(),
       {deletion("project_item", "I1", fmt_ts(0))},
       {update("project_item", "I3", "move", R"({"parent_uuid":"I3","position":5})", fmt_ts(500))},
       kItemRow,
       "I3 under I1 at 1000 deleted 2024-05-01 10:00:01.000"},
      {"a move under itself does not undo an earlier move elsewhere",
       items(),
       {update("project_item", "I3", "move", R"({"parent_uuid":null,"position":7})", fmt_ts(0))},
       {update("project_item", "I3", "move", R"({"parent_uuid":"I3","position":5})", fmt_ts(500))},
       kItemRow,
       "I3 under - at 7"},
      {"an item moved out after its old parent's delete goes with it",
       items(),
       {deletion("project_item", "I1", fmt_ts(0))},
       {update("project_item", "I3", "move", R"({"parent_uuid":"I2","position":7})", fmt_ts(500))},
       kItemRow,
       "I3 under I2 at 7 deleted 2024-05-01 10:00:01.000"},
      {"a subtask made under a task deleted before its list keeps the task's delete time",
       tasks(),
       {deletion("task", "C", fmt_ts(0)), deletion("list", "L1", fmt_ts(300))},
       {create("task", "N", R"({"title":"new","list_uuid":"L2","parent_uuid":"C"})", fmt_ts(600))},
       "SELECT uuid || ' deleted ' || deleted_at FROM tasks WHERE uuid = 'N'",
       "N deleted 2024-05-01 10:00:01.000"},
      {"a page moved out after its old parent's delete goes with it",
       {create("note_page", "P", R"({"title":"p"})"), create("note_page", "C", R"({"title":"c","parent_uuid":"P"})")},
       {deletion("note_page", "P", fmt_ts(0))},
       {update("note_page", "C", "parent_uuid", "null", fmt_ts(500))},
       "SELECT uuid || ' [' || title || ']' || COALESCE(' deleted ' || deleted_at, '') FROM note_pages WHERE uuid = 'C'",
       "C [] deleted 2024-05-01 10:00:01.000"},
      {"a page's title and its parent",
       {create("note_page", "P", R"({"title":"p"})"), create("note_page", "Q", R"({"title":"q"})")},
       {update("note_page", "P", "title", R"("titled")", fmt_ts(0))},
       {update("note_page", "P", "parent_uuid", R"("Q")", fmt_ts(500))},
       "SELECT p.title || ' under ' || q.uuid FROM note_pages p JOIN note_pages q ON q.id = p.parent_id WHERE "
       "p.uuid = 'P'",
       "titled under Q"},
      {"an edit after a delete leaves the deleted content blank",
       tasks(),
       {deletion("task", "U", fmt_ts(0))},
       {update("task", "U", "title", R"("late")", fmt_ts(500)),
        update("task", "U", "due_date", R"("2024-06-10")", fmt_ts(600))},
       "SELECT '[' || title || '] due ' || due_date || ' deleted ' || deleted_at FROM tasks WHERE uuid = 'U'",
       "[] due 2024-06-10 deleted 2024-05-01 10:00:01.000"},
      {"a move to the top level keeps the list an earlier move under a task of another list gave",
       {create("list", "L1", R"({"name":"One"})"), create("list", "L2", R"({"name":"Two"})"),
        create("task", "T", R"({"title":"t","list_uuid":"L1"})"), create("task", "V", R"({"title":"v","list_uuid":"L2"})")},
       {update("task", "V", "move_into", R"({"parent_uuid":null,"position":7})", fmt_ts(500))},
       {update("task", "V", "move_into", R"({"parent_uuid":"T","position":2})", fmt_ts(0))},
       "SELECT l.uuid || ' under ' || COALESCE(p.uuid, '-') || ' at ' || v.position FROM tasks v JOIN lists l ON "
       "l.id = v.list_id LEFT JOIN tasks p ON p.id = v.parent_id WHERE v.uuid = 'V'",
       "L1 under - at 7"},
      {"a list's delete takes a sublist and a task moved out of it after its time",
       {create("list", "L1", R"({"name":"One"})"), create("list", "L2", R"({"name":"Two"})"),
        create("list", "L3", R"({"name":"Three","parent_uuid":"L1"})"),
        create("task", "U", R"({"title":"u","list_uuid":"L1"})")},
       {deletion("list", "L1", fmt_ts(0))},
       {update("list", "L3", "parent_uuid", "null", fmt_ts(500)),
        update("task", "U", "move", R"({"list_uuid":"L2","position":1})", fmt_ts(600))},
       "SELECT (SELECT deleted_at || ' [' || name || ']' FROM lists WHERE uuid = 'L3') || ', ' || (SELECT "
       "deleted_at || ' [' || title || ']' FROM tasks WHERE uuid = 'U')",
       "2024-05-01 10:00:01.000 [], 2024-05-01 10:00:01.000 []"},
      {"a calendar's delete takes an event moved out of it after its time, a reading list's a saved page",
       {create("calendar", "C1", R"({"name":"c1"})"), create("calendar", "C2", R"({"name":"c2"})"),
        create("event", "E", R"({"calendar_uuid":"C1","title":"e"})"), create("reading_list", "R1", "{}"),
        create("reading_list", "R2", "{}"),
        create("saved_page", "SP", R"({"reading_list_uuid":"R1","url":"u","title":"sp"})")},
       {deletion("calendar", "C1", fmt_ts(0)), deletion("reading_list", "R1", fmt_ts(100))},
       {update("event", "E", "calendar_uuid", R"("C2")", fmt_ts(500)),
        update("saved_page", "SP", "reading_list_uuid", R"("R2")", fmt_ts(600))},
       "SELECT (SELECT deleted_at FROM events WHERE uuid = 'E') || ', ' || (SELECT deleted_at FROM saved_pages "
       "WHERE uuid = 'SP')",
       "2024-05-01 10:00:01.000, 2024-05-01 10:00:01.100"},
      {"an event moved into a deleted calendar and then deleted itself keeps the move's time",
       {create("calendar", "C1", R"({"name":"c1"})"), create("calendar", "C2", R"({"name":"c2"})"),
        create("event", "E", R"({"calendar_uuid":"C2","title":"e"})")},
       {deletion("calendar", "C1", fmt_ts(0)), deletion("event", "E", fmt_ts(800))},
       {update("event", "E", "calendar_uuid", R"("C1")", fmt_ts(400))},
       "SELECT deleted_at || ' @' || updated_at || ' [' || title || ']' FROM events WHERE uuid = 'E'",
       "2024-05-01 10:00:01.000 @2024-05-01 10:00:01.400 []"},
      {"a saved page moved into a deleted reading list, then elsewhere later, goes with the list",
       {create("reading_list", "R1", "{}"), create("reading_list", "R2", "{}"), create("reading_list", "R3", "{}"),
        create("saved_page", "SP", R"({"reading_list_uuid":"R3","url":"u","title":"sp"})")},
       {deletion("reading_list", "R2", fmt_ts(0)),
        update("saved_page", "SP", "reading_list_uuid", R"("R1")", fmt_ts(900))},
       {update("saved_page", "SP", "reading_list_uuid", R"("R2")", fmt_ts(500))},
       "SELECT deleted_at || ' @' || updated_at || ' [' || title || ']' FROM saved_pages WHERE uuid = 'SP'",
       "2024-05-01 10:00:01.000 @2024-05-01 10:00:01.900 []"},
      {"an event moved into a deleted calendar, then elsewhere later, goes with the calendar",
       {create("calendar", "C1", R"({"name":"c1"})"), create("calendar", "C2", R"({"name":"c2"})"),
        create("calendar", "C3", R"({"name":"c3"})"), create("event", "E", R"({"calendar_uuid":"C3","title":"e"})")},
       {deletion("calendar", "C2", fmt_ts(0)), update("event", "E", "calendar_uuid", R"("C1")", fmt_ts(900))},
       {update("event", "E", "calendar_uuid", R"("C2")", fmt_ts(500))},
       "SELECT deleted_at || ' @' || updated_at || ' [' || title || ']' FROM events WHERE uuid = 'E'",
       "2024-05-01 10:00:01.000 @2024-05-01 10:00:01.900 []"},
      {"a message moved into a deleted folder, then elsewhere later, goes with the folder",
       [] {
         // M starts in F, passes through F2 and ends in F3, so the case needs two folders more
         // than mail() has.
         std::vector<Op> base = mail();
         // F2 is deleted at 0, and M is moved into it at 500. In one of the two orders this move
         // arrives last, after the newer one to F3, and loses the folder; it still has to hand the
         // delete of F2 on to M.
         base.push_back(create("email_folder", "F2", R"({"account_uuid":"AC","name":"Archive"})"));
         // The last stop of M, reached at 900. The expected text joins both facts: deleted at
         // .000, the time of F2's delete, and updated at .900, the time of this move.
         base.push_back(create("email_folder", "F3", R"({"account_uuid":"AC","name":"Old"})"));
         return base;
       }(),
       {deletion("email_folder", "F2", fmt_ts(0)), update("email_message", "M", "folder_uuid", R"("F3")", fmt_ts(900))},
       {update("email_message", "M", "folder_uuid", R"("F2")", fmt_ts(500))},
       "SELECT deleted_at || ' @' || updated_at FROM email_messages WHERE uuid = 'M'",
       "2024-05-01 10:00:01.000 @2024-05-01 10:00:01.900"},
      {"a note page moved under a deleted page, then elsewhere later, goes with it",
       {create("note_page", "P1", R"({"title":"p1"})"), create("note_page", "P2", R"({"title":"p2"})"),
        create("note_page", "P3", R"({"title":"p3"})")},
       {deletion("note_page", "P1", fmt_ts(0)), update("note_page", "P3", "parent_uuid", R"("P2")", fmt_ts(900))},
       {update("note_page", "P3", "parent_uuid", R"("P1")", fmt_ts(500))},
       "SELECT deleted_at || ' @' || updated_at FROM note_pages WHERE uuid = 'P3'",
       "2024-05-01 10:00:01.000 @2024-05-01 10:00:01.900"},
      {"a project item moved under a deleted item, then elsewhere later, goes with it",
       [] {
         // I3 goes from I1 to I2, which was deleted at 0, and then on to a live item. None of the
         // three roots may be the same, or the pass through I2 could not be told from where I3
         // began or ended.
         std::vector<Op> base = items();
         // Here I4 is a root beside I1 and I2, not the child of I3 that linked_items() makes. I3
         // arrives under it at 900, yet ends deleted at .000, because at 500 it had been put under
         // I2.
         base.push_back(create("project_item", "I4", R"({"project_uuid":"PR","name":"i4","position":3000})"));
         return base;
       }(),
       {deletion("project_item", "I2", fmt_ts(0)),
        update("project_item", "I3", "move", R"({"parent_uuid":"I4","position":1})", fmt_ts(900))},
       {update("project_item", "I3", "move", R"({"parent_uuid":"I2","position":2})", fmt_ts(500))},
       "SELECT deleted_at || ' @' || updated_at FROM project_items WHERE uuid = 'I3'",
       "2024-05-01 10:00:01.000 @2024-05-01 10:00:01.900"},
      {"a list moved under a deleted list, then elsewhere later, goes with it",
       {create("list", "L1", R"({"name":"One"})"), create("list", "L2", R"({"name":"Two"})"),
        create("list", "L3", R"({"name":"Three"})")},
       {deletion("list", "L1", fmt_ts(0)), update("list", "L3", "parent_uuid", R"("L2")", fmt_ts(900))},
       {update("list", "L3", "parent_uuid", R"("L1")", fmt_ts(500))},
       "SELECT deleted_at || ' @' || updated_at FROM lists WHERE uuid = 'L3'",
       "2024-05-01 10:00:01.000 @2024-05-01 10:00:01.900"},
      {"a subtask made under a task of a deleted list after its delete, then moved out, goes with the list",
       [] {
         // The chain has no task in L2, and this case needs one there to hang the new subtask on.
         std::vector<Op> base = chain();
         // T4 goes with L2 at 0. N is made under it at 300 and moved under T2 of L1 at 600. The
         // result is a task whose delete time, .000, is older than its own creation, with its
         // title blank and .600 as its update time; the move out does not bring it back.
         base.push_back(create("task", "T4", R"({"title":"t4","list_uuid":"L2"})"));
         return base;
       }(),
       {deletion("list", "L2", fmt_ts(0))},
       {create("task", "N", R"({"title":"n","list_uuid":"L2","parent_uuid":"T4"})", fmt_ts(300)),
        update("task", "N", "move_into", R"({"parent_uuid":"T2","position":8000})", fmt_ts(600))},
       "SELECT deleted_at || ' @' || updated_at || ' [' || title || ']' FROM tasks WHERE uuid = 'N'",
       "2024-05-01 10:00:01.000 @2024-05-01 10:00:01.600 []"},
      {"a subtask carried into a deleted list by its parent, then moved out, goes with the list",
       [] {
         // Uses the depth of the chain: T5 has to be reached through T3, not by an operation of
         // its own.
         std::vector<Op> base = chain();
         // T3 goes under T4 at 300, after L2's delete at 0, and carries T5 with it. T5 then leaves
         // for T2 at 600. No operation ever names T5 together with L2, but it was there between
         // 300 and 600, so it ends deleted at .000 with .600 as its update time.
         base.push_back(create("task", "T4", R"({"title":"t4","list_uuid":"L2"})"));
         return base;
       }(),
       {deletion("list", "L2", fmt_ts(0))},
       {update("task", "T3", "move_into", R"({"parent_uuid":"T4","position":7000})", fmt_ts(300)),
        update("task", "T5", "move_into", R"({"parent_uuid":"T2","position":1000})", fmt_ts(600))},
       "SELECT deleted_at || ' @' || updated_at || ' [' || title || ']' FROM tasks WHERE uuid = 'T5'",
       "2024-05-01 10:00:01.000 @2024-05-01 10:00:01.600 []"},
      {"a task moved to another list before its old list's delete elsewhere stays live with its texts",
       tasks(),
       {update("task", "T", "move", R"({"list_uuid":"L2","position":1})", fmt_ts(0))},
       {update("task", "T", "title", R"("Renamed")", fmt_ts(300)), deletion("list", "L1", fmt_ts(500))},
       kTaskRow,
       "C child due - done 0 in L2 under T at 1000 @2024-05-01 10:00:00.000 | T Renamed due - done 0 in L2 under - at 1 "
       "@2024-05-01 10:00:01.300 | U  due - done 0 in L1 under - at 2000 @2024-05-01 10:00:01.500 deleted 2024-05-01 "
       "10:00:01.500"},
      {"a subtask made a root before its parent's delete elsewhere stays live",
       tasks(),
       {update("task", "C", "move_into", R"({"parent_uuid":null,"position":5})", fmt_ts(0))},
       {deletion("task", "T", fmt_ts(500)), update("task", "C", "notes", R"("n")", fmt_ts(600))},
       "SELECT group_concat(r, ' | ') FROM (SELECT uuid || ' [' || title || '/' || notes || '] @' || updated_at || "
       "COALESCE(' deleted ' || deleted_at, '') AS r FROM tasks WHERE uuid IN ('T', 'C') ORDER BY uuid)",
       "C [child/n] @2024-05-01 10:00:01.600 | T [/] @2024-05-01 10:00:00.000 deleted 2024-05-01 10:00:01.500"},
      {"a subtask made a root before its parent's move into a deleted list stays live",
       chain(),
       {update("task", "T5", "move_into", R"({"parent_uuid":null,"position":5})", fmt_ts(600))},
       {deletion("list", "L2", fmt_ts(0)), update("task", "T3", "move", R"({"list_uuid":"L2","position":1})", fmt_ts(700))},
       kChainRows,
       "T1 in L1/S1 under - | T2 in L1/- under - | T3 in L2/- under - deleted 2024-05-01 10:00:01.000 | T5 in L1/S1 "
       "under -"},
      {"a list moved out from under its parent before the parent's delete elsewhere stays live with its tasks",
       {create("list", "L1", R"({"name":"One"})"), create("list", "L3", R"({"name":"Three","parent_uuid":"L1"})"),
        create("section", "S3", R"({"list_uuid":"L3","name":"s3"})"),
        create("task", "X", R"({"title":"x","list_uuid":"L3","section_uuid":"S3"})")},
       {update("list", "L3", "parent_uuid", "null", fmt_ts(0))},
       {deletion("list", "L1", fmt_ts(500))},
       "SELECT group_concat(r, ' | ') FROM (SELECT 'L3 ' || name || ' @' || updated_at || COALESCE(' deleted ' || "
       "deleted_at, '') AS r FROM lists WHERE uuid = 'L3' UNION ALL SELECT 'S3 ' || name || COALESCE(' deleted ' || "
       "deleted_at, '') FROM sections UNION ALL SELECT 'X ' || title || ' @' || updated_at || COALESCE(' deleted ' || "
       "deleted_at, '') FROM tasks)",
       "L3 Three @2024-05-01 10:00:01.000 | S3 s3 | X x @2024-05-01 10:00:00.000"},
      {"a move under a task deleted elsewhere, older than the task's later move to the top level, leaves it live",
       tasks(),
       {update("task", "U", "move_into", R"({"parent_uuid":"T","position":1})", fmt_ts(0))},
       {update("task", "U", "section_move", R"({"section_uuid":null,"position":2})", fmt_ts(300)),
        deletion("task", "T", fmt_ts(500))},
       kTaskRow, nullptr},
      {"a move into a list deleted later elsewhere, arriving after a later edit, takes the delete's time",
       tasks(),
       {update("task", "T", "move", R"({"list_uuid":"L2","position":1})", fmt_ts(0))},
       {update("task", "T", "due_date", R"("2024-06-01")", fmt_ts(300)), deletion("list", "L2", fmt_ts(500))},
       "SELECT deleted_at || ' @' || updated_at FROM tasks WHERE uuid = 'T'",
       "2024-05-01 10:00:01.500 @2024-05-01 10:00:01.500"},
      {"an event moved into a calendar deleted later elsewhere, arriving after a later edit, takes the delete's time",
       {create("calendar", "C1", R"({"name":"c1"})"), create("calendar", "C2", R"({"name":"c2"})"),
        create("event", "E", R"({"calendar_uuid":"C1","title":"e"})")},
       {update("event", "E", "calendar_uuid", R"("C2")", fmt_ts(0))},
       {update("event", "E", "all_day", "true", fmt_ts(300)), deletion("calendar", "C2", fmt_ts(500))},
       "SELECT deleted_at || ' @' || updated_at FROM events WHERE uuid = 'E'",
       "2024-05-01 10:00:01.500 @2024-05-01 10:00:01.500"},
      {"an event moved to another calendar before its old calendar's delete elsewhere stays live with its texts",
       {create("calendar", "C1", R"({"name":"c1"})"), create("calendar", "C2", R"({"name":"c2"})"),
        create("event", "E", R"({"calendar_uuid":"C1","title":"e"})")},
       {update("event", "E", "calendar_uuid", R"("C2")", fmt_ts(0))},
       {update("event", "E", "notes", R"("n")", fmt_ts(300)), deletion("calendar", "C1", fmt_ts(500))},
       "SELECT title || '/' || notes || ' @' || updated_at || COALESCE(' deleted ' || deleted_at, '') FROM events "
       "WHERE uuid = 'E'",
       "e/n @2024-05-01 10:00:01.300"},
      {"a saved page moved to another reading list before its old list's delete elsewhere stays live with its texts",
       {create("reading_list", "R1", R"({"name":"r1"})"), create("reading_list", "R2", R"({"name":"r2"})"),
        create("saved_page", "SP", R"({"reading_list_uuid":"R1","url":"u","title":"sp"})")},
       {update("saved_page", "SP", "reading_list_uuid", R"("R2")", fmt_ts(0))},
       {update("saved_page", "SP", "excerpt", R"("x")", fmt_ts(300)), deletion("reading_list", "R1", fmt_ts(500))},
       "SELECT url || '/' || title || '/' || excerpt || ' @' || updated_at || COALESCE(' deleted ' || deleted_at, '') "
       "FROM saved_pages WHERE uuid = 'SP'",
       "u/sp/x @2024-05-01 10:00:01.300"},
      {"a page made a root before its old parent's delete elsewhere stays live with what it holds",
       notes(),
       {update("note_page", "P2", "parent_uuid", "null", fmt_ts(0))},
       {update("note_block", "B", "content", R"({"content":"{\"x\":1}","plain_text":"edited"})", fmt_ts(300)),
        update("note_db_row", "DR", "data", R"({"data":"{\"DF\":\"v\"}"})", fmt_ts(300)),
        deletion("note_page_tag", "PG", fmt_ts(450)), deletion("note_page", "P1", fmt_ts(500)),
        deletion("note_block", "B2", fmt_ts(700)),
        create("note_page_tag", "PG2", R"({"page_uuid":"P2","tag_uuid":"G"})", fmt_ts(600)),
        create("note_attachment", "A2", R"({"page_uuid":"P2","filename":"b","data_base64":"aG8="})", fmt_ts(400))},
       kNoteRows,
       "P1 - deleted 2024-05-01 10:00:01.500 | P2 p2/i @2024-05-01 10:00:01.000 | B {\"x\":1}/edited @2024-05-01 "
       "10:00:01.300 | B2 {}/ deleted 2024-05-01 10:00:01.700 | A 6869 | A2 686F | tags PG2 | DT dt | DF df {\"w\":1} "
       "| DR {\"DF\":\"v\"} @2024-05-01 10:00:01.300 | DV dv {\"v\":2}"},
      {"a page moved under another parent before its old parent's delete elsewhere stays live with its subpage",
       [] {
         // Starts from the full P2 so that the move has blocks and a database to carry, though the
         // query reads only the pages.
         std::vector<Op> base = notes();
         // P3 is the new parent, outside P1, so a delete of P1 cannot reach P2 through it once the
         // move at 0 counts.
         base.push_back(create("note_page", "P3", R"({"title":"p3"})"));
         // P4 tests the level below the moved page. When the delete of P1 at 500 arrives first, P2
         // and P4 are still under P1; the older move that follows must leave both live, with the
         // title p2 intact and P4 carrying its rename from 200.
         base.push_back(create("note_page", "P4", R"({"title":"p4","parent_uuid":"P2"})"));
         return base;
       }(),
       {update("note_page", "P2", "parent_uuid", R"("P3")", fmt_ts(0)), update("note_page", "P4", "title",
                                                                               R"("renamed")", fmt_ts(200))},
       {deletion("note_page", "P1", fmt_ts(500))},
       "SELECT group_concat(p.uuid || ' ' || p.title || ' under ' || COALESCE(q.uuid, '-') || COALESCE(' deleted ' || "
       "p.deleted_at, ''), ' | ') FROM note_pages p LEFT JOIN note_pages q ON q.id = p.parent_id WHERE p.uuid IN "
       "('P2', 'P4')",
       "P2 p2 under P3 | P4 renamed under P2"},
      {"a page moved out of a page deleted elsewhere still goes with a later delete of its new parent",
       [] {
         // Needs two parents that are both deleted, at different times, to show which of the two
         // deletes counts.
         std::vector<Op> base = notes();
         // P2 is under P3 from 0 on, so P1's delete at 500 misses it and P3's at 800 takes it. If
         // the deletes arrive before the move, P2 first goes with P1; the move must then turn its
         // delete time from .500 into .800, for the page and for all that it holds. The earlier
         // delete does not win here, because P2 had already left P1 when it happened.
         base.push_back(create("note_page", "P3", R"({"title":"p3"})"));
         return base;
       }(),
       {update("note_page", "P2", "parent_uuid", R"("P3")", fmt_ts(0))},
       {deletion("note_page", "P1", fmt_ts(500)), deletion("note_page", "P3", fmt_ts(800))},
       kNoteRows,
       "P1 - deleted 2024-05-01 10:00:01.500 | P2 /- @2024-05-01 10:00:01.800 deleted 2024-05-01 10:00:01.800 | P3 - "
       "deleted 2024-05-01 10:00:01.800 | B {}/ deleted 2024-05-01 10:00:01.800 | B2 {}/ deleted 2024-05-01 "
       "10:00:01.800 | A  deleted 2024-05-01 10:00:01.800 | tags - | DT  deleted 2024-05-01 10:00:01.800 | DF  {} "
       "deleted 2024-05-01 10:00:01.800 | DR {} deleted 2024-05-01 10:00:01.800 | DV  {} deleted 2024-05-01 "
       "10:00:01.800"},
      {"a project item made a root before its old parent's delete elsewhere stays live with its texts and links",
       linked_items(),
       {update("project_item", "I3", "move", R"({"parent_uuid":null,"position":5})", fmt_ts(0))},
       {update("project_item", "I3", "dates", R"({"start_date":"2024-06-01"})", fmt_ts(200)),
        update("project_item", "I3", "name", R"("renamed")", fmt_ts(300)), deletion("project_item", "I1", fmt_ts(500))},
       kLinkedItemRows,
       "I1 [] - deleted 2024-05-01 10:00:01.500 | I3 [renamed] 2024-06-01 @2024-05-01 10:00:01.300 | I4 [i4] - @"
       "2024-05-01 10:00:00.000 | K1 live | K2 deleted | K3 deleted"},
      {"a link removed before an item's old parent's delete elsewhere stays removed when the item comes back",
       linked_items(),
       {update("project_item", "I3", "move", R"({"parent_uuid":"I2","position":5})", fmt_ts(0))},
       {deletion("project_link", "K1", fmt_ts(400)), deletion("project_item", "I1", fmt_ts(500))},
       kLinkedItemRows,
       "I1 [] - deleted 2024-05-01 10:00:01.500 | I3 [i3] 2024-05-20 @2024-05-01 10:00:01.000 | I4 [i4] - @"
       "2024-05-01 10:00:00.000 | K1 deleted | K2 deleted | K3 deleted"},
      {"a message moved to another folder before its old folder's delete elsewhere stays live with its attachment",
       moved_mail(),
       {update("email_message", "M", "folder_uuid", R"("F2")", fmt_ts(0))},
       {update("email_message", "M", "snippet", R"("s")", fmt_ts(300)), deletion("email_folder", "F", fmt_ts(500))},
       kMovedMailRows,
       "AT live @2024-05-01 10:00:00.000 | DR live @2024-05-01 10:00:00.000 | F deleted 2024-05-01 10:00:01.500 @"
       "2024-05-01 10:00:01.500 | F2 live @2024-05-01 10:00:00.000 | M live @2024-05-01 10:00:01.300"},
      {"a message moved out before its old folder's delete elsewhere still goes with its account's later delete",
       moved_mail(),
       {update("email_message", "M", "folder_uuid", R"("F2")", fmt_ts(0))},
       {deletion("email_attachment", "AT", fmt_ts(400)), deletion("email_folder", "F", fmt_ts(500)),
        deletion("email_account", "AC", fmt_ts(700))},
       kMovedMailRows,
       "AT deleted 2024-05-01 10:00:01.400 @2024-05-01 10:00:01.400 | DR deleted 2024-05-01 10:00:01.700 @2024-05-01 "
       "10:00:01.700 | F deleted 2024-05-01 10:00:01.500 @2024-05-01 10:00:01.500 | F2 deleted 2024-05-01 "
       "10:00:01.700 @2024-05-01 10:00:01.700 | M deleted 2024-05-01 10:00:01.700 @2024-05-01 10:00:01.700"},
      {"two deletes of one section keep the earlier one's times",
       {create("list", "L", R"({"name":"L"})"), create("section", "S", R"({"list_uuid":"L","name":"s"})")},
       {deletion("section", "S", fmt_ts(0))},
       {deletion("section", "S", fmt_ts(500))},
       "SELECT deleted_at || ' @' || updated_at FROM sections WHERE uuid = 'S'",
       "2024-05-01 10:00:01.000 @2024-05-01 10:00:01.000"},
      {"a page deleted directly and through the parent it was moved under",
       {create("note_page", "P1", R"({"title":"p1"})"), create("note_page", "P2", R"({"title":"p2"})"),
        create("note_page", "P3", R"({"title":"p3","parent_uuid":"P1"})")},
       {deletion("note_page", "P3", fmt_ts(500))},
       {update("note_page", "P3", "parent_uuid", R"("P2")", fmt_ts(0)), deletion("note_page", "P2", fmt_ts(700))},
       "SELECT deleted_at || ' @' || updated_at FROM note_pages WHERE uuid = 'P3'",
       "2024-05-01 10:00:01.500 @2024-05-01 10:00:01.500"},
      {"a task deleted directly and with its list keeps its own update time",
       tasks(),
       {deletion("task", "U", fmt_ts(0))},
       {deletion("list", "L1", fmt_ts(500))},
       "SELECT deleted_at || ' @' || updated_at FROM tasks WHERE uuid = 'U'",
       "2024-05-01 10:00:01.000 @2024-05-01 10:00:00.000"},
      {"a task moved under its own child after the child's delete elsewhere",
       {create("list", "L1", R"({"name":"One"})"), create("task", "A", R"({"title":"a","list_uuid":"L1"})"),
        create("task", "B", R"({"title":"b","list_uuid":"L1","parent_uuid":"A"})")},
       {update("task", "A", "move_into", R"({"parent_uuid":"B","position":1})", fmt_ts(500))},
       {deletion("task", "B", fmt_ts(0))},
       "SELECT group_concat(uuid || ' [' || title || '] ' || COALESCE(deleted_at, 'live'), ', ') FROM tasks WHERE "
       "uuid IN ('A', 'B')", nullptr},
      {"a task made a root after its parent's move to another list went there with it",
       chain(),
       {update("task", "T1", "move", R"({"list_uuid":"L2","position":1})", fmt_ts(0))},
       {update("task", "T5", "section_move", R"({"section_uuid":null,"position":2})", fmt_ts(500))},
       kChainRows,
       "T1 in L2/- under - | T2 in L1/- under - | T3 in L2/- under T1 | T5 in L2/- under -"},
      {"a task made a root before its parent's move to another list stays where it was",
       chain(),
       {update("task", "T1", "move", R"({"list_uuid":"L2","position":1})", fmt_ts(500))},
       {update("task", "T3", "move_into", R"({"parent_uuid":null,"position":2})", fmt_ts(0))},
       kChainRows,
       "T1 in L2/- under - | T2 in L1/- under - | T3 in L1/S1 under - | T5 in L1/S1 under T3"},
      {"a subtask made a root after its parent's earlier move out of a section keeps the parent's list then",
       chain(),
       {update("task", "T3", "section_move", R"({"section_uuid":null,"position":1})", fmt_ts(0))},
       {update("task", "T5", "move_into", R"({"parent_uuid":null,"position":2})", fmt_ts(500)),
        update("task", "T1", "move", R"({"list_uuid":"L2","position":3})", fmt_ts(800))},
       kChainRows,
       "T1 in L2/- under - | T2 in L1/- under - | T3 in L1/- under - | T5 in L1/- under -"},
      {"a refused move under itself is no write where a task deleted early goes again with its list",
       tasks(),
       {deletion("task", "T", fmt_ts(0))},
       {update("task", "T", "move_into", R"({"parent_uuid":"T","position":1})", fmt_ts(200)),
        deletion("list", "L1", fmt_ts(500))},
       "SELECT updated_at || ' deleted ' || deleted_at FROM tasks WHERE uuid = 'T'",
       "2024-05-01 10:00:00.000 deleted 2024-05-01 10:00:01.000"},
      {"a subtask made a root after its parent's move keeps that list where the move lost to a later one",
       chain(),
       {update("task", "T1", "move", R"({"list_uuid":"L2","position":1})", fmt_ts(0))},
       {update("task", "T5", "move_into", R"({"parent_uuid":null,"position":2})", fmt_ts(500)),
        update("task", "T1", "move_into", R"({"parent_uuid":"T3","position":3})", fmt_ts(800))},
       kChainRows,
       "T1 in L2/- under T3 | T2 in L1/- under - | T3 in L2/- under T1 | T5 in L2/- under -"},
      {"a list's delete takes a subtask moved out of it after its time",
       chain(),
       {deletion("list", "L1", fmt_ts(0))},
       {update("task", "T5", "move", R"({"list_uuid":"L2","position":1})", fmt_ts(500))},
       "SELECT deleted_at FROM tasks WHERE uuid = 'T5'",
       "2024-05-01 10:00:01.000"},
      {"a move closing a loop and an earlier move of the same task",
       chain(),
       {update("task", "T1", "move_into", R"({"parent_uuid":"T2","position":1})", fmt_ts(0))},
       {update("task", "T1", "move_into", R"({"parent_uuid":"T3","position":2})", fmt_ts(500))},
       kChainRows,
       "T1 in L1/- under T3 | T2 in L1/- under - | T3 in L1/- under T1 | T5 in L1/- under T3"},
      {"a move breaking a loop brings its head along",
       chain(),
       {update("task", "T1", "move_into", R"({"parent_uuid":"T3","position":1})", fmt_ts(500))},
       {update("task", "T3", "move", R"({"list_uuid":"L2","position":2})", fmt_ts(0))},
       kChainRows,
       "T1 in L2/- under T3 | T2 in L1/- under - | T3 in L2/- under - | T5 in L2/- under T3"},
      {"crossing moves under each other leave the loop's head where it was",
       chain(),
       {update("task", "T2", "move_into", R"({"parent_uuid":"T3","position":1})", fmt_ts(500))},
       {update("task", "T3", "move_into", R"({"parent_uuid":"T2","position":2})", fmt_ts(0))},
       kChainRows,
       "T1 in L1/S1 under - | T2 in L1/- under T3 | T3 in L1/- under T2 | T5 in L1/- under T3"},
      {"a task deleted with its parent, then moved under its own subtask deleted earlier, takes the earlier time",
       chain(),
       {deletion("task", "T5", fmt_ts(0))},
       {deletion("task", "T1", fmt_ts(300)),
        update("task", "T3", "move_into", R"({"parent_uuid":"T5","position":1})", fmt_ts(400))},
       kChainRows,
       "T1 in L1/S1 under - deleted 2024-05-01 10:00:01.300 | T2 in L1/- under - | T3 in L1/S1 under T5 deleted "
       "2024-05-01 10:00:01.000 | T5 in L1/S1 under T3 deleted 2024-05-01 10:00:01.000"},
      {"a refused move of a task under itself changes nothing wherever it arrives",
       chain(),
       {update("task", "T3", "move_into", R"({"parent_uuid":"T3","position":1})", fmt_ts(0))},
       {update("task", "T1", "section_move", R"({"section_uuid":null,"position":6})", fmt_ts(100)),
        update("task", "T3", "move_into", R"({"parent_uuid":"T5","position":3})", fmt_ts(200))},
       kChainRows,
       "T1 in L1/- under - | T2 in L1/- under - | T3 in L1/- under T5 | T5 in L1/- under T3"},
      {"a subtask made a root after its parent's move out of its section, which arrives after a later move",
       chain(),
       {update("task", "T3", "move_into", R"({"parent_uuid":null,"position":8})", fmt_ts(100)),
        update("task", "T1", "move_into", R"({"parent_uuid":"T2","position":1})", fmt_ts(300))},
       {update("task", "T1", "section_move", R"({"section_uuid":null,"position":4})", fmt_ts(0))},
       kChainRows,
       "T1 in L1/- under T2 | T2 in L1/- under - | T3 in L1/- under - | T5 in L1/- under T3"},
      {"two settings of one note database table naming different columns both stay",
       {create("note_page", "D", R"({"title":"d"})"), create("note_db_table", "DT", R"({"page_uuid":"D","name":"t"})")},
       {update("note_db_table", "DT", "settings", R"({"name":"named"})", fmt_ts(0))},
       {update("note_db_table", "DT", "settings", R"({"position":7})", fmt_ts(500))},
       "SELECT name || ' at ' || position FROM note_db_tables WHERE uuid = 'DT'",
       "named at 7"},
      {"a note database row's later position stays after its delete, its data blank",
       {create("note_page", "D", R"({"title":"d"})"), create("note_db_table", "DT", R"({"page_uuid":"D"})"),
        create("note_db_row", "DR", R"({"table_uuid":"DT","data":"{}"})")},
       {deletion("note_db_row", "DR", fmt_ts(0))},
       {update("note_db_row", "DR", "data", R"({"position":7000})", fmt_ts(500)),
        update("note_db_row", "DR", "data", R"("{\"F\":1}")", fmt_ts(600))},
       "SELECT data || ' at ' || position || ' @' || updated_at FROM note_db_rows WHERE uuid = 'DR'",
       "{} at 7000 @2024-05-01 10:00:01.600"},
      {"a message moved out of its folder after the folder's delete goes with it",
       [] {
         // The delete of F comes at 0 and the move out of F at 500, the reverse of the times in
         // the cases on moved_mail().
         std::vector<Op> base = mail();
         // M was still in F at the time of the delete, so reaching F2 later does not save it: it
         // ends deleted at .000 also when the move arrives first and the delete finds M already in
         // F2.
         base.push_back(create("email_folder", "F2", R"({"account_uuid":"AC","name":"Archive"})"));
         return base;
       }(),
       {deletion("email_folder", "F", fmt_ts(0))},
       {update("email_message", "M", "folder_uuid", R"("F2")", fmt_ts(500))},
       "SELECT deleted_at FROM email_messages WHERE uuid = 'M'",
       "2024-05-01 10:00:01.000"},
      {"a message, its attachment and a draft deleted directly and with their folder or account",
       mail(),
       {update("email_message", "M", "is_read", "true", fmt_ts(100)), deletion("email_message", "M", fmt_ts(500)),
        deletion("email_attachment", "AT", fmt_ts(600)), deletion("email_draft", "DR", fmt_ts(200))},
       {deletion("email_folder", "F", fmt_ts(300)), deletion("email_account", "AC", fmt_ts(700))},
       kMailRows,
       "AT deleted 2024-05-01 10:00:01.300 @2024-05-01 10:00:01.300 | DR deleted 2024-05-01 10:00:01.200 "
       "@2024-05-01 10:00:01.200 | F deleted 2024-05-01 10:00:01.300 @2024-05-01 10:00:01.300 | M deleted "
       "2024-05-01 10:00:01.300 @2024-05-01 10:00:01.300"},
  };
  // The table is built once, on the first call. Being a static local it lives until the program
  // ends, so the reference handed out stays valid.
  return all;
}

// Runs each case on two databases, one getting a before b and the other b before a. The lists are
// not interleaved and each keeps its own order, so for two operations a side only two of the
// possible arrival orders are tried. A case that depends on another order has to split or reorder
// its lists.
void expect_both_orders_agree(const std::vector<Case>& all) {
  for (const Case& c : all) {
    // Adds the name of the case to each failure reported in this round, those from within
    // deliver() included; without it a failure would show only a line shared by all cases.
    SCOPED_TRACE(c.name);
    // New databases for every case, as the cases reuse uuids such as T and L1, and as the recorded
    // history decides how a late operation is treated.
    auto ab = std::make_unique<ApplyDb>();
    auto ba = std::make_unique<ApplyDb>();
    // deliver() uses ASSERT_EQ, which on failure leaves only deliver() itself. The test is marked
    // as failed, but this loop goes on with the next delivery, so the first failure shown for a
    // case is the one to look at.
    deliver(*ab, c.base);
    deliver(*ba, c.base);
    // The first database sees a and then b, on top of the same base.
    deliver(*ab, c.a);
    deliver(*ab, c.b);
    // The second sees them the other way round. In many cases an operation now arrives after a
    // newer one, which is where the recorded history has to put it in its place.
    deliver(*ba, c.b);
    deliver(*ba, c.a);
    // One cell stands for the whole state, so only what the query prints is compared. A new column
    // or row kind that should agree has to be added to the query text.
    const SqlValue got = ab->cell(c.query);
    // EXPECT and not ASSERT, so a disagreement does not hide the check against the expected text
    // below or the cases that follow.
    EXPECT_EQ(got, ba->cell(c.query));
    // Checking one database is enough here, since the line above has already tied the other to it.
    // If the orders differ, this tells whether the order a, b is the right one of the two.
    if (c.expected) {
      EXPECT_EQ(got, SqlValue(c.expected));
    }
  }
}

// All cases share this one test; on a failure the trace names the case, as no test name of its own
// exists for it.
TEST(FieldClock, EachCaseEndsTheSameInBothArrivalOrders) { expect_both_orders_agree(cases()); }

// Completion and archive cascades of T (the parent of C) against subtasks
// made, moved in and moved out, deleted, and their own edits, on the other
// device: a cascade reaches the tasks below T at its time.
constexpr const char* kCascadeRows =
    "SELECT group_concat(r, ' | ') FROM (SELECT uuid || ' done ' || completed || ' auto ' || auto_completed || "
    "' on ' || COALESCE(completed_at, '-') || ' archived ' || COALESCE(archived_at, '-') || ' @' || updated_at AS r "
    "FROM tasks WHERE uuid IN ('C', 'U', 'X') ORDER BY uuid)";

// Completes T and the tasks below it at the given time. Subtasks completed this way show auto 1,
// and their update time does not move: C still prints 10:00:00.000.
Op complete_t(int ms) {
  // The date in the payload is a day after the operation's own time, so "on 2024-05-02" in a
  // result proves that the date came from the payload and not from the timestamp.
  return update("task", "T", "complete_cascade", R"({"completed":true,"completed_at":"2024-05-02"})", fmt_ts(ms));
}
// The same operation as complete_t() with the opposite value. It must not reach a subtask that had
// left by then: with T completed at 0, C moved out at 300 and T reopened at 500, C stays "done 1
// auto 0" with its date.
Op reopen_t(int ms) {
  // completed_at is sent as null along with the flag, so the date is cleared together with the
  // completion.
  return update("task", "T", "complete_cascade", R"({"completed":false,"completed_at":null})", fmt_ts(ms));
}
// Sets a plain field of T, yet the tasks below T at that time take the value as well. With T
// archived at 300, U, which was under T from 100 to 500, keeps the archive time after moving out,
// while C, which left at 0, never gets it. A subtask's own later write still wins: C unarchived at
// 600 ends with no archive time.
Op archive_t(int ms) { return update("task", "T", "archived_at", R"("2024-05-02 09:00:00")", fmt_ts(ms)); }
// uuid is plain text, but parent is pasted into the JSON as it stands: pass "\"T\"" with its
// quotes for a task, or "null" for the top level. A bare T would make the payload invalid JSON.
// The position is 1 in each call, so these cases say nothing about the order of siblings.
Op under(const char* uuid, const char* parent, int ms) {
  // The first literal is made a std::string because two character pointers cannot be added; from
  // there on the parts join from left to right.
  return update("task", uuid, "move_into", std::string(R"({"parent_uuid":)") + parent + R"(,"position":1})",
                fmt_ts(ms));
}
// Makes a third subtask X while the cascade is under way on the other device, so its time is given
// and does not fall back to that of the base rows. A case without this call has no X, and
// kCascadeRows then prints only C and U.
Op made_under_t(int ms) {
  return create("task", "X", R"({"title":"x","list_uuid":"L1","parent_uuid":"T"})", fmt_ts(ms));
}

// What counts is whether a task was below T at the time of the cascade, not whether its row was
// there when the cascade arrived. X made at 0 is completed by the cascade at 500 even if it
// arrives afterwards; X made at 500 stays open after a cascade at 0 even if it arrives first. In
// both, X keeps the time of its creation as its update time.
const std::vector<Case>& cascade_cases() {
  // The table also sets a subtask's own writes against the cascade. Its completion date is judged
  // by itself: 2024-04-01 written at 500 stays over a cascade at 0, and gives way to one at 500
  // when written at 0. A subtask that completed itself at 0 is different, for the later cascade
  // leaves it alone, with auto 0 and its own date. Moving out after the cascade keeps the
  // completion but turns auto to 0, as the completion is the task's own from then on.
  static const std::vector<Case> all = {
      {"a subtask made before its parent's completion is completed by it",
       tasks(), {made_under_t(0)}, {complete_t(500)}, kCascadeRows,
       "C done 1 auto 1 on 2024-05-02 archived - @2024-05-01 10:00:00.000 | U done 0 auto 0 on - archived - "
       "@2024-05-01 10:00:00.000 | X done 1 auto 1 on 2024-05-02 archived - @2024-05-01 10:00:01.000"},
      {"a subtask made after its parent's completion stays open",
       tasks(), {complete_t(0)}, {made_under_t(500)}, kCascadeRows,
       "C done 1 auto 1 on 2024-05-02 archived - @2024-05-01 10:00:00.000 | U done 0 auto 0 on - archived - "
       "@2024-05-01 10:00:00.000 | X done 0 auto 0 on - archived - @2024-05-01 10:00:01.500"},
      {"a task moved under the parent before its completion is completed by it",
       tasks(), {under("U", "\"T\"", 0)}, {complete_t(500)}, kCascadeRows,
       "C done 1 auto 1 on 2024-05-02 archived - @2024-05-01 10:00:00.000 | "
       "U done 1 auto 1 on 2024-05-02 archived - @2024-05-01 10:00:01.000"},
      {"a task moved under the parent after its completion stays open",
       tasks(), {complete_t(0)}, {under("U", "\"T\"", 500)}, kCascadeRows,
       "C done 1 auto 1 on 2024-05-02 archived - @2024-05-01 10:00:00.000 | "
       "U done 0 auto 0 on - archived - @2024-05-01 10:00:01.500"},
      {"a subtask moved out before its parent's completion stays open",
       tasks(), {under("C", "null", 0)}, {complete_t(500)}, kCascadeRows,
       "C done 0 auto 0 on - archived - @2024-05-01 10:00:01.000 | "
       "U done 0 auto 0 on - archived - @2024-05-01 10:00:00.000"},
      {"a subtask moved out after its parent's completion keeps it, as its own",
       tasks(), {complete_t(0)}, {under("C", "null", 500)}, kCascadeRows,
       "C done 1 auto 0 on 2024-05-02 archived - @2024-05-01 10:00:01.500 | "
       "U done 0 auto 0 on - archived - @2024-05-01 10:00:00.000"},
      {"a subtask moved out before its parent's reopening stays completed",
       tasks(), {complete_t(0), under("C", "null", 300)}, {reopen_t(500)}, kCascadeRows,
       "C done 1 auto 0 on 2024-05-02 archived - @2024-05-01 10:00:01.300 | "
       "U done 0 auto 0 on - archived - @2024-05-01 10:00:00.000"},
      {"a subtask's earlier completion date gives way to its parent's later completion",
       tasks(), {update("task", "C", "completed_at", R"("2024-04-01")", fmt_ts(0))}, {complete_t(500)}, kCascadeRows,
       "C done 1 auto 1 on 2024-05-02 archived - @2024-05-01 10:00:01.000 | "
       "U done 0 auto 0 on - archived - @2024-05-01 10:00:00.000"},
      {"a subtask's later completion date stays on its parent's completion",
       tasks(), {complete_t(0)}, {update("task", "C", "completed_at", R"("2024-04-01")", fmt_ts(500))}, kCascadeRows,
       "C done 1 auto 1 on 2024-04-01 archived - @2024-05-01 10:00:01.500 | "
       "U done 0 auto 0 on - archived - @2024-05-01 10:00:00.000"},
      {"a subtask's later reopening wins over its parent's completion",
       tasks(), {complete_t(0)},
       {update("task", "C", "complete_cascade", R"({"completed":false,"completed_at":null})", fmt_ts(500))},
       kCascadeRows,
       "C done 0 auto 0 on - archived - @2024-05-01 10:00:01.500 | "
       "U done 0 auto 0 on - archived - @2024-05-01 10:00:00.000"},
      {"a subtask's earlier completion stays its own under its parent's completion",
       tasks(), {update("task", "C", "complete_cascade", R"({"completed":true,"completed_at":"2024-04-01"})",
                        fmt_ts(0))},
       {complete_t(500)}, kCascadeRows,
       "C done 1 auto 0 on 2024-04-01 archived - @2024-05-01 10:00:01.000 | "
       "U done 0 auto 0 on - archived - @2024-05-01 10:00:00.000"},
      {"a deleted subtask is completed by its parent's later completion",
       tasks(), {deletion("task", "C", fmt_ts(0))}, {complete_t(500)},
       "SELECT completed || ' auto ' || auto_completed || ' deleted ' || deleted_at FROM tasks WHERE uuid = 'C'",
       "1 auto 1 deleted 2024-05-01 10:00:01.000"},
      {"a subtask made before its parent's recurring completion is completed by it",
       tasks(), {made_under_t(0)},
       {update("task", "T", "complete_recurring", R"({"completed_at":"2024-05-02"})", fmt_ts(500))},
       "SELECT completed || ' auto ' || auto_completed || ' on ' || completed_at FROM tasks WHERE uuid = 'X'",
       "1 auto 1 on 2024-05-02"},
      {"a subtask's parent moved under a task before its completion, and out after, takes it with the subtask",
       tasks(), {under("T", "\"U\"", 0)},
       {update("task", "U", "complete_cascade", R"({"completed":true,"completed_at":"2024-05-02"})", fmt_ts(300)),
        update("task", "T", "move", R"({"list_uuid":"L1","position":1})", fmt_ts(600))},
       "SELECT group_concat(uuid || ' done ' || completed || ' auto ' || auto_completed, ', ') FROM (SELECT * FROM "
       "tasks WHERE uuid IN ('C', 'T') ORDER BY uuid)",
       "C done 1 auto 1, T done 1 auto 1"},
      {"a subtask made before its parent's archive takes it",
       tasks(), {made_under_t(0)}, {archive_t(500)}, kCascadeRows,
       "C done 0 auto 0 on - archived 2024-05-02 09:00:00 @2024-05-01 10:00:00.000 | "
       "U done 0 auto 0 on - archived - @2024-05-01 10:00:00.000 | "
       "X done 0 auto 0 on - archived 2024-05-02 09:00:00 @2024-05-01 10:00:01.000"},
      {"a task moved under the parent before its archive takes it, one moved after does not",
       tasks(), {under("U", "\"T\"", 0), archive_t(300)}, {under("C", "null", 200), under("X", "\"T\"", 600)},
       kCascadeRows, nullptr},
      {"a subtask moved out before its parent's archive keeps its own, one moved out after keeps the archive",
       tasks(), {under("C", "null", 0), archive_t(300)}, {under("U", "\"T\"", 100), under("U", "null", 500)},
       kCascadeRows,
       "C done 0 auto 0 on - archived - @2024-05-01 10:00:01.000 | U done 0 auto 0 on - archived 2024-05-02 "
       "09:00:00 @2024-05-01 10:00:01.500"},
      {"a subtask's own later unarchive wins over its parent's archive, an earlier one does not",
       tasks(), {update("task", "C", "archived_at", "null", fmt_ts(600))}, {archive_t(300)}, kCascadeRows,
       "C done 0 auto 0 on - archived - @2024-05-01 10:00:01.600 | "
       "U done 0 auto 0 on - archived - @2024-05-01 10:00:00.000"},
  };
  return all;
}

// Same procedure with the cascade table, kept as a test of its own so that a run can be limited to
// it.
TEST(FieldClock, CascadesReachTheSameSubtasksInBothArrivalOrders) { expect_both_orders_agree(cascade_cases()); }

}  // namespace
}  // namespace calyra_sync_engine
