/*
 * Holds the numbered table of operations the page can call, the reader that takes their packed
 * arguments apart, and the generator of the TypeScript that describes the table to the page.
 * cw_call picks an entry by index and runs it with a reader over the argument bytes and the
 * connection its handle names. typescript_module() walks the same table, so the numbers, names and
 * types the page sees come from the entries themselves. The table is the only state kept here,
 * built on first use and constant from then on.
 */
#include "calyra_wasm/schema.h"

#include <fmt/format.h>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "binding.h"
#include "calyra_app_shared/local/calendars.h"
#include "calyra_app_shared/local/history.h"
#include "calyra_app_shared/local/mail.h"
#include "calyra_app_shared/local/note_attachments.h"
#include "calyra_app_shared/local/note_blocks.h"
#include "calyra_app_shared/local/note_databases.h"
#include "calyra_app_shared/local/note_pages.h"
#include "calyra_app_shared/local/projects.h"
#include "calyra_app_shared/local/reading.h"
#include "calyra_app_shared/local/tags.h"
#include "calyra_app_shared/local/tasks.h"
#include "calyra_app_shared/local/vaults.h"
#include "sync.h"

namespace calyra_wasm {

namespace local = calyra_app_shared::local;
using binding::make_op;

// Like the other reads, checks the bytes left first and returns false with out and offset_
// unchanged when there are too few. A read never moves offset_ past size_, which is what keeps the
// subtraction from wrapping.
bool ArgReader::read_u8(std::uint8_t& out) {
  if (size_ - offset_ < 1) return false;
  out = data_[offset_++];
  return true;
}

// Reads four bytes, lowest first, by shifting them in from the highest down: 01 02 00 00 gives
// 0x0201, or 513. Going byte by byte means the value may start at any offset, aligned or not.
bool ArgReader::read_u32(std::uint32_t& out) {
  if (size_ - offset_ < 4) return false;
  out = 0;
  for (int i = 3; i >= 0; --i) out = (out << 8) | data_[offset_ + static_cast<std::size_t>(i)];
  offset_ += 4;
  return true;
}

// Gathers eight bytes, lowest first, into the bit pattern of an IEEE double: 00 00 00 00 00 00 F0
// 3F becomes 0x3FF0000000000000, which is 1.0. NaN and the infinities come through as they are;
// this read checks length, not value.
bool ArgReader::read_f64(double& out) {
  if (size_ - offset_ < 8) return false;
  std::uint64_t bits = 0;
  for (int i = 7; i >= 0; --i) bits = (bits << 8) | data_[offset_ + static_cast<std::size_t>(i)];
  // Copies the bits unchanged. A cast would convert the integer's value instead and turn the
  // pattern of 1.0 into about 4.6e18.
  std::memcpy(&out, &bits, sizeof out);
  offset_ += 8;
  return true;
}

// count is in bytes, and zero bytes inside the data are kept because the length is passed along.
// It is compared with what is left, not added to offset_: with a 32-bit size_t, 6 + 4294967295
// would wrap to 5 and look as if it fitted. The check also comes before the assign, so an absurd
// count fails without allocating. A count of 0 succeeds and empties out.
bool ArgReader::read_bytes(std::size_t count, std::string& out) {
  if (size_ - offset_ < count) return false;
  out.assign(reinterpret_cast<const char*>(data_ + offset_), count);
  offset_ += count;
  return true;
}

// Builds the message for the argument at a zero-based index. For renameTaskList, with the keys
// listId and name, index 1 reads "invalid args `name` for command `renameTaskList`: " and then the
// detail, while index 2 has no key and is named "(extra)".
std::string ArgReader::invalid(std::size_t index, std::string_view detail) const {
  const std::string_view key = index < keys_.size() ? keys_[index] : std::string_view("(extra)");
  return fmt::format("invalid args `{}` for command `{}`: {}", key, op_, detail);
}

namespace {

// The page passes 0 for "the newest" as well as no before-id: no entry has
// an id below 1, so 0 can mean nothing else.
local::Answer<std::vector<local::HistoryEntryDto>> history_feed(const calyra_core::sql::Connection& conn,
                                                                std::optional<std::int64_t> before_id,
                                                                std::int64_t limit,
                                                                std::vector<std::string> entity_types) {
  // An empty optional compares unequal to 0, so it passes through still empty; only an actual 0 is
  // cleared.
  if (before_id == 0) before_id.reset();
  return local::history_feed(conn, before_id, limit, std::move(entity_types));
}

}  // namespace

// An entry's position is its number in cw_call: addTaskList is 0, renameTaskList 1. Inserting,
// removing or reordering entries renumbers those after them, so the generated TypeScript has to be
// renewed along with the table, or the page would run the wrong operation. The string beside each
// name lists the argument keys, parted by spaces, in the order of the function's parameters after
// the connection: history_feed takes conn, before_id, limit and entity_types, and its keys are
// "beforeId limit entityTypes".
std::span<const Operation> operations() {
  // Built once, on the first call. Being static, it outlives every span handed out, and nothing
  // changes it later, so references to its entries stay good across calls.
  static const std::vector<Operation> table{
      // lists, sections and tasks
      make_op<&local::add_task_list>("addTaskList", "name kind"),
      make_op<&local::rename_task_list>("renameTaskList", "listId name"),
      make_op<&local::delete_task_list>("deleteTaskList", "listId"),
      make_op<&local::move_list_into>("moveListInto", "draggedId newParentId"),
      make_op<&local::reorder_list>("reorderList", "draggedId targetId before"),
      make_op<&local::list_lists>("listLists", ""),
      make_op<&local::add_section>("addSection", "listId name"),
      make_op<&local::rename_section>("renameSection", "sectionId name"),
      make_op<&local::delete_section>("deleteSection", "sectionId"),
      make_op<&local::reorder_section>("reorderSection", "draggedId targetId before"),
      make_op<&local::set_section_archived>("setSectionArchived", "sectionId archived"),
      make_op<&local::list_sections>("listSections", "listId"),
      make_op<&local::add_task>("addTask", "listId title sectionId dueDate"),
      make_op<&local::add_subtask>("addSubtask", "parentId title"),
      make_op<&local::set_title>("setTitle", "taskId title"),
      make_op<&local::set_notes>("setNotes", "taskId notes"),
      make_op<&local::set_due_date>("setDueDate", "taskId date"),
      make_op<&local::set_recurrence>("setRecurrence", "taskId recurrence"),
      make_op<&local::set_completed>("setCompleted", "taskId completed completedOn"),
      make_op<&local::complete_recurring>("completeRecurring", "taskId nextDueDate completedOn"),
      make_op<&local::set_archived>("setArchived", "taskId archived"),
      make_op<&local::set_task_section>("setTaskSection", "taskId sectionId"),
      make_op<&local::move_task>("moveTask", "taskId targetListId"),
      make_op<&local::move_task_into>("moveTaskInto", "taskId parentId position"),
      make_op<&local::reorder_task>("reorderTask", "draggedId targetId before"),
      make_op<&local::delete_task>("deleteTask", "taskId"),
      make_op<&local::list_tasks>("listTasks", "listId"),
      make_op<&local::list_tasks_with_archived>("listTasksWithArchived", "listId"),
      make_op<&local::list_tasks_due_in_range>("listTasksDueInRange", "from to"),
      make_op<&local::list_tasks_completed_in_range>("listTasksCompletedInRange", "from to"),
      make_op<&local::list_tasks_created_in_range>("listTasksCreatedInRange", "from to"),
      make_op<&local::task_counts>("taskCounts", ""),
      make_op<&local::open_task_counts>("openTaskCounts", ""),
      make_op<&local::due_task_counts>("dueTaskCounts", "today"),
      // projects
      make_op<&local::add_project>("addProject", "name"),
      make_op<&local::set_project_name>("setProjectName", "projectId name"),
      make_op<&local::set_project_status>("setProjectStatus", "projectId status"),
      make_op<&local::delete_project>("deleteProject", "projectId"),
      make_op<&local::list_projects>("listProjects", ""),
      make_op<&local::project_detail>("projectDetail", "projectId"),
      make_op<&local::add_project_item>(
          "addProjectItem", "uuid projectId parentUuid name startDate endDate isMilestone percentComplete position"),
      make_op<&local::set_project_item_name>("setProjectItemName", "uuid name"),
      make_op<&local::set_project_item_dates>("setProjectItemDates", "uuid startDate endDate isMilestone"),
      make_op<&local::set_project_item_notes>("setProjectItemNotes", "uuid notes"),
      make_op<&local::set_project_item_percent>("setProjectItemPercent", "uuid percent"),
      make_op<&local::set_project_item_position>("setProjectItemPosition", "uuid position"),
      make_op<&local::set_project_item_na>("setProjectItemNa", "uuid notApplicable percent"),
      make_op<&local::move_project_item>("moveProjectItem", "uuid parentUuid position"),
      make_op<&local::delete_project_item>("deleteProjectItem", "uuid"),
      make_op<&local::add_project_link>("addProjectLink", "predUuid succUuid lagDays"),
      make_op<&local::set_project_link_lag>("setProjectLinkLag", "uuid lagDays"),
      make_op<&local::delete_project_link>("deleteProjectLink", "uuid"),
      // calendars
      make_op<&local::add_calendar>("addCalendar", "name"),
      make_op<&local::list_calendars>("listCalendars", ""),
      make_op<&local::add_event>("addEvent", "calendarId title startAt"),
      make_op<&local::delete_event>("deleteEvent", "eventId"),
      make_op<&local::list_events>("listEvents", "calendarId"),
      make_op<&local::list_events_in_range>("listEventsInRange", "from to"),
      // reading lists
      make_op<&local::add_reading_list>("addReadingList", "name"),
      make_op<&local::rename_reading_list>("renameReadingList", "listId name"),
      make_op<&local::delete_reading_list>("deleteReadingList", "listId"),
      make_op<&local::list_reading_lists>("listReadingLists", ""),
      make_op<&local::add_saved_page>("addSavedPage", "readingListId url title"),
      make_op<&local::move_saved_page>("moveSavedPage", "pageId targetListId"),
      make_op<&local::set_page_archived>("setPageArchived", "pageId archived"),
      make_op<&local::set_page_completed>("setPageCompleted", "pageId completed completedOn"),
      make_op<&local::set_page_favicon>("setPageFavicon", "pageId favicon"),
      make_op<&local::delete_saved_page>("deleteSavedPage", "pageId"),
      make_op<&local::list_saved_pages>("listSavedPages", "readingListId"),
      make_op<&local::list_saved_pages_with_archived>("listSavedPagesWithArchived", "readingListId"),
      make_op<&local::list_saved_pages_completed_in_range>("listSavedPagesCompletedInRange", "from to"),
      make_op<&local::list_saved_pages_created_in_range>("listSavedPagesCreatedInRange", "from to"),
      make_op<&local::unread_page_counts>("unreadPageCounts", ""),
      // notes
      make_op<&local::add_note_page>("addNotePage", "parentUuid title kind uuid"),
      make_op<&local::set_note_page_title>("setNotePageTitle", "uuid title"),
      make_op<&local::set_note_page_icon>("setNotePageIcon", "uuid icon"),
      make_op<&local::set_note_page_favorite>("setNotePageFavorite", "uuid favorite"),
      make_op<&local::set_note_page_parent>("setNotePageParent", "uuid parentUuid"),
      make_op<&local::set_note_page_position>("setNotePagePosition", "uuid position"),
      make_op<&local::delete_note_page>("deleteNotePage", "uuid"),
      make_op<&local::list_note_pages>("listNotePages", ""),
      make_op<&local::add_note_block>("addNoteBlock", "uuid pageUuid blockType content plainText position"),
      make_op<&local::add_note_blocks>("addNoteBlocks", "pageUuid blocks"),
      make_op<&local::update_note_block>("updateNoteBlock", "uuid content plainText blockType position"),
      make_op<&local::delete_note_block>("deleteNoteBlock", "uuid"),
      make_op<&local::list_note_blocks>("listNoteBlocks", "pageUuid"),
      make_op<&local::list_note_todo_blocks>("listNoteTodoBlocks", ""),
      make_op<&local::add_note_tag>("addNoteTag", "name color"),
      make_op<&local::update_note_tag>("updateNoteTag", "uuid name color"),
      make_op<&local::delete_note_tag>("deleteNoteTag", "uuid"),
      make_op<&local::list_note_tags>("listNoteTags", ""),
      make_op<&local::add_note_page_tag>("addNotePageTag", "pageUuid tagUuid"),
      make_op<&local::remove_note_page_tag>("removeNotePageTag", "pageUuid tagUuid"),
      make_op<&local::list_note_page_tags>("listNotePageTags", ""),
      make_op<&local::add_note_attachment>("addNoteAttachment", "pageUuid mime filename data"),
      make_op<&local::note_attachment_meta>("noteAttachmentMeta", "uuid"),
      make_op<&local::note_attachment_data>("noteAttachmentData", "uuid"),
      make_op<&local::delete_note_attachment>("deleteNoteAttachment", "uuid"),
      make_op<&local::search_notes>("searchNotes", "query"),
      // note databases
      make_op<&local::add_note_db_table>("addNoteDbTable", "pageUuid name"),
      make_op<&local::update_note_db_table>("updateNoteDbTable", "uuid name visible position"),
      make_op<&local::delete_note_db_table>("deleteNoteDbTable", "uuid"),
      make_op<&local::list_note_db_tables>("listNoteDbTables", "pageUuid"),
      make_op<&local::add_note_db_field>("addNoteDbField", "tableUuid name fieldType config"),
      make_op<&local::update_note_db_field>("updateNoteDbField", "uuid name fieldType config position"),
      make_op<&local::delete_note_db_field>("deleteNoteDbField", "uuid"),
      make_op<&local::list_note_db_fields>("listNoteDbFields", "tableUuid"),
      make_op<&local::add_note_db_row>("addNoteDbRow", "tableUuid data"),
      make_op<&local::update_note_db_row>("updateNoteDbRow", "uuid data position"),
      make_op<&local::delete_note_db_row>("deleteNoteDbRow", "uuid"),
      make_op<&local::list_note_db_rows>("listNoteDbRows", "tableUuid"),
      make_op<&local::add_note_db_view>("addNoteDbView", "pageUuid name viewType config"),
      make_op<&local::update_note_db_view>("updateNoteDbView", "uuid name viewType config visible isDefault position"),
      make_op<&local::delete_note_db_view>("deleteNoteDbView", "uuid"),
      make_op<&local::list_note_db_views>("listNoteDbViews", "pageUuid"),
      // tags on entities
      make_op<&local::add_entity_tag>("addEntityTag", "entityKind entityUuid tagUuid"),
      make_op<&local::remove_entity_tag>("removeEntityTag", "entityKind entityUuid tagUuid"),
      make_op<&local::list_entity_tags>("listEntityTags", ""),
      // local mail store
      make_op<&local::list_email_accounts>("listEmailAccounts", ""),
      make_op<&local::list_email_folders>("listEmailFolders", "accountId"),
      make_op<&local::set_email_folder_offline_policy>("setEmailFolderOfflinePolicy", "folderId policy limit"),
      make_op<&local::list_email_messages>("listEmailMessages", "folderId offset limit"),
      make_op<&local::count_email_messages>("countEmailMessages", "folderId"),
      make_op<&local::get_email_message>("getEmailMessage", "messageId"),
      make_op<&local::set_email_message_read>("setEmailMessageRead", "messageId isRead"),
      make_op<&local::set_email_message_starred>("setEmailMessageStarred", "messageId isStarred"),
      make_op<&local::move_email_message>("moveEmailMessage", "messageId targetFolderId"),
      make_op<&local::delete_email_message>("deleteEmailMessage", "messageId"),
      make_op<&local::list_email_attachments>("listEmailAttachments", "messageId"),
      make_op<&local::add_email_draft>("addEmailDraft",
                                       "accountId toAddrs ccAddrs bccAddrs subject bodyText bodyHtml replyKind "
                                       "inReplyToProviderMessageId inReplyToThreadId"),
      make_op<&local::update_email_draft_content>("updateEmailDraftContent",
                                                  "draftId toAddrs ccAddrs bccAddrs subject bodyText bodyHtml"),
      make_op<&local::delete_email_draft>("deleteEmailDraft", "draftId"),
      make_op<&local::list_email_drafts>("listEmailDrafts", "accountId"),
      make_op<&local::queue_email_draft_send>("queueEmailDraftSend", "draftId"),
      // vaults
      make_op<&local::create_vault>("createVault", "name password apps"),
      make_op<&local::list_vaults>("listVaults", ""),
      make_op<&local::list_vault_members>("listVaultMembers", "uuid"),
      make_op<&local::unlock_vault>("unlockVault", "uuid password"),
      make_op<&local::unlock_vault_with_recovery>("unlockVaultWithRecovery", "uuid recoveryCode"),
      make_op<&local::relock_vault>("relockVault", "uuid"),
      make_op<&local::change_vault_password>("changeVaultPassword", "uuid currentPassword newPassword"),
      make_op<&local::change_vault_password_with_recovery>("changeVaultPasswordWithRecovery",
                                                           "uuid recoveryCode newPassword"),
      make_op<&local::update_vault_settings>("updateVaultSettings", "uuid name autoRelockSecs apps"),
      make_op<&local::secure_container>("secureContainer", "vaultUuid containerType containerUuid"),
      make_op<&local::unsecure_container>("unsecureContainer", "vaultUuid containerType containerUuid"),
      make_op<&local::delete_vault>("deleteVault", "uuid"),
      // history, search and storage
      make_op<&history_feed>("historyFeed", "beforeId limit entityTypes"),
      make_op<&local::entity_history>("entityHistory", "uuid beforeId limit"),
      make_op<&local::search_all>("searchAll", "query"),
      make_op<&sync::storage_usage>("storageUsage", ""),
      make_op<&local::storage_breakdown>("storageBreakdown", ""),
      // sync, the engine's own
      make_op<&sync::device_id>("deviceId", ""),
      make_op<&sync::last_seq>("lastSeq", ""),
      make_op<&sync::set_last_seq>("setLastSeq", "seq"),
      make_op<&sync::pending_push>("pendingPush", ""),
      make_op<&sync::mark_synced>("markSynced", "ids"),
      make_op<&sync::apply_pull>("applyPull", "answer"),
      make_op<&sync::record_rejected>("recordRejected", "count"),
      make_op<&sync::record_storage_usage>("recordStorageUsage", "usageBytes quotaBytes"),
      make_op<&sync::sync_warning>("syncWarning", ""),
  };
  return table;
}

// These names must match the ArgKind union that typescript_module() writes out by hand; a new kind
// needs adding in both places, as well as in ts_type() and, if it may be null, in is_optional().
std::string_view to_text(ArgKind kind) {
  switch (kind) {
    case ArgKind::text: return "text";
    case ArgKind::optional_text: return "optionalText";
    case ArgKind::number: return "number";
    case ArgKind::optional_number: return "optionalNumber";
    case ArgKind::boolean: return "boolean";
    case ArgKind::optional_boolean: return "optionalBoolean";
    case ArgKind::bytes: return "bytes";
    case ArgKind::json: return "json";
    case ArgKind::optional_json: return "optionalJson";
  }
  // Reached only by a value that no case names. The empty text is not a member of the TypeScript
  // union, so a forgotten kind fails the page's type check.
  return "";
}

// The counterpart for results, tied in the same way to the handwritten ResultKind union.
std::string_view to_text(ResultKind kind) {
  switch (kind) {
    case ResultKind::none: return "none";
    case ResultKind::number: return "number";
    case ResultKind::text: return "text";
    case ResultKind::optional_text: return "optionalText";
    case ResultKind::json: return "json";
    case ResultKind::optional_json: return "optionalJson";
    case ResultKind::bytes: return "bytes";
  }
  return "";
}

namespace {

// Decides which trailing parameters may be left out. It has to name the same kinds that ts_type()
// gives "| null": one missing here would accept null in the interface and yet could not be
// omitted.
bool is_optional(ArgKind kind) {
  return kind == ArgKind::optional_text || kind == ArgKind::optional_number || kind == ArgKind::optional_boolean ||
         kind == ArgKind::optional_json;
}

// A json argument is typed as a string because the caller passes JSON text, not an object. Whether
// a parameter may be omitted is not settled here, since that depends on its place in the list and
// not on its kind.
std::string_view ts_type(ArgKind kind) {
  switch (kind) {
    case ArgKind::text:
    case ArgKind::json: return "string";
    case ArgKind::optional_text:
    case ArgKind::optional_json: return "string | null";
    case ArgKind::number: return "number";
    case ArgKind::optional_number: return "number | null";
    case ArgKind::boolean: return "boolean";
    case ArgKind::optional_boolean: return "boolean | null";
    case ArgKind::bytes: return "Uint8Array";
  }
  // No value can be assigned to never, so a kind without a case makes its operation impossible to
  // call with a real argument in checked TypeScript.
  return "never";
}

// Results that may be absent are null on the page, not undefined; only an operation of kind none
// is typed void.
std::string_view ts_type(ResultKind kind) {
  switch (kind) {
    case ResultKind::none: return "void";
    case ResultKind::number: return "number";
    case ResultKind::text:
    case ResultKind::json: return "string";
    case ResultKind::optional_text:
    case ResultKind::optional_json: return "string | null";
    case ResultKind::bytes: return "Uint8Array";
  }
  return "never";
}

}  // namespace

// Returns the whole module as text and writes no file. It depends on nothing but the table and the
// literals here, so the same table gives the same bytes and a plain comparison shows whether a
// saved copy is current.
std::string typescript_module() {
  // The two unions are spelled by hand, unlike the rest, which is drawn from the table. Typing
  // name as keyof CalyraDbOperations ties the array to the interface below it, so an array name
  // without a method there is a type error.
  std::string out =
      "// The browser engine's operation table, as the engine itself lists it\n"
      "// (calyra-wasm's schema); written by its schema test and checked by it,\n"
      "// so edit the table there, never this file.\n"
      "\n"
      "export type ArgKind =\n"
      "  | \"text\"\n  | \"optionalText\"\n  | \"number\"\n  | \"optionalNumber\"\n  | \"boolean\"\n"
      "  | \"optionalBoolean\"\n  | \"bytes\"\n  | \"json\"\n  | \"optionalJson\";\n"
      "export type ResultKind = \"none\" | \"number\" | \"text\" | \"optionalText\" | \"json\" | \"optionalJson\" | "
      "\"bytes\";\n"
      "\n"
      "export interface OperationSpec {\n"
      "  readonly name: keyof CalyraDbOperations;\n"
      "  readonly args: readonly { readonly name: string; readonly kind: ArgKind }[];\n"
      "  readonly result: ResultKind;\n"
      "}\n"
      "\n"
      "/** Every operation; its index is its number in the engine's cw_call. */\n"
      "export const operations: readonly OperationSpec[] = [\n";
  // Writes the array in table order, which is what makes an element's index the operation number.
  for (const Operation& op : operations()) {
    // Doubled braces are fmt's escape for a literal one. Names and keys go in unescaped, here
    // between quotes and below as bare identifiers, so they have to be valid TypeScript
    // identifiers.
    out += fmt::format("  {{\n    name: \"{}\",\n    args: [", op.name);
    for (std::size_t i = 0; i < op.args.size(); ++i) {
      // Pairs keys and kinds by index, so an entry needs at least as many keys as arguments. With
      // no arguments the loop is skipped and the line reads "args: []".
      out += fmt::format("{}{{ name: \"{}\", kind: \"{}\" }}", i == 0 ? "" : ", ", op.keys[i], to_text(op.args[i]));
    }
    // The comma after the last element stays, as TypeScript allows it.
    out += fmt::format("],\n    result: \"{}\",\n  }},\n", to_text(op.result));
  }
  out += "];\n\n/** The instance operations of CalyraDb, all synchronous. */\nexport interface CalyraDbOperations {\n";
  // TypeScript refuses a required parameter after one marked "?", so required is walked back from
  // the end over optional kinds and stops at the first that isn't. For the kinds text,
  // optionalText, number, optionalNumber it goes from 4 to 3: only the last may be left out, since
  // the number at index 2 shields the optional one at index 1. If all are optional it reaches 0,
  // where the loop's first test stops it before the index could wrap.
  for (const Operation& op : operations()) {
    // Optional parameters may be left out only at the end.
    std::size_t required = op.args.size();
    while (required > 0 && is_optional(op.args[required - 1])) --required;
    out += fmt::format("  {}(", op.name);
    for (std::size_t i = 0; i < op.args.size(); ++i) {
      const bool omissible = i >= required;
      // An optional parameter that can't be omitted gets "| undefined" in place of "?". The caller
      // must still fill its position but may pass undefined there, so in the example above index 1
      // is typed "string | null | undefined" and index 3 is written with "?:" and "number | null".
      out += fmt::format("{}{}{}: {}{}", i == 0 ? "" : ", ", op.keys[i], omissible ? "?" : "", ts_type(op.args[i]),
                         is_optional(op.args[i]) && !omissible ? " | undefined" : "");
    }
    // Closes the signature with the result's type; an operation without arguments comes out as its
    // name, an empty pair of parentheses and that type.
    out += fmt::format("): {};\n", ts_type(op.result));
  }
  out += "}\n";
  return out;
}

}  // namespace calyra_wasm
