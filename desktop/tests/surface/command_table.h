// The 182 commands as the page knows them: name, synchronous or not, and
// the keys in the order they are read, each with its JSON type. Written
// independently of the surface's own rows, so a row that reads the wrong
// key, type or order shows up as a failing case.
//
// Key types: i64, str, bool, strs (array of strings), bytes (array of 0 to
// 255), u32, any; a trailing "?" marks "or null".
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace app_lib::surface::testing {

// How a command answers. The test driver waits for either kind in the same way and up to the same
// deadline, so this value is a statement about the command, not a choice of how to call it.
enum class Run { sync, async };

// One row of kCommands. Rows are filled by position, so the order of the fields matters: name and
// keys are both string views, and exchanging their two declarations would still compile. The views
// point at string literals, which last for the whole run; a case built from a temporary string
// would dangle.
struct CommandCase {
  // The exact text the page sends. invoke_handler leaves a name it does not know unanswered, so
  // one wrong letter, as in add_taskk, has a different outcome from a rejection.
  std::string_view name;
  // The name does not tell the kind: storage_usage is synchronous and fetch_storage_usage
  // asynchronous, and sync_now is asynchronous too.
  Run run;
  // Words are parted by whitespace, with none around the colon. An empty string is a command
  // without keys. Where a row is split over two literals, they are joined with nothing between, so
  // the first must end in a space: without it "isMilestone:bool" and "percentComplete:i64" would
  // become a single word, read as the key isMilestone of type "boolpercentComplete:i64".
  std::string_view keys;  // "key:type key:type?"
};

// One word of CommandCase::keys, taken apart by keys_of. It owns its strings, so it may outlive
// the case it came from. keys_of fills key and type by position and sets optional afterwards.
struct KeyCase {
  // Spelled as the page sends it, in camelCase, though command names use underscores. Related
  // commands may differ: add_project_item has percentComplete and set_project_item_percent has
  // percent; rename_reading_list has listId and list_saved_pages has readingListId.
  std::string key;
  // The JSON type as sent, not what a text holds: config of add_note_db_field is str although it
  // carries JSON, and an object there is refused. The same key can differ by command: data is
  // bytes for add_note_attachment and str for add_note_db_row; limit is u32 for
  // list_online_messages and i64 for history_feed.
  std::string type;  // without the "?"
  // Set when the word ends in "?"; the mark is taken off the type, so "str?" and "str" both give
  // the type str. The body tests call add_task with sectionId null and without dueDate, and both
  // are accepted. A key without the mark, such as completedOn, must be present.
  bool optional = false;
};

// The keys of a case, in order.
std::vector<KeyCase> keys_of(const CommandCase& command);

// A short name that keeps most rows on one line. It sits in the namespace of this header, so each
// file that includes it sees the name, and a second S at the same level would clash. The rows
// marked with it are grouped by subject and make up 151 of the 182.
inline constexpr Run S = Run::sync;
// Marks the remaining 31 rows, which stand in alphabetical order at the end of the table. Three of
// them are named again in kStateless, by text alone, so a renamed command has to be changed in
// both places; nothing ties the two lists together when compiling.
inline constexpr Run A = Run::async;

// The array takes its length from the rows, so a new command needs no count changed here. The
// order of the keys is part of the case: set_completed reads taskId, completed, completedOn, and a
// call that gives the first two is refused over the third. Identifiers come in two sorts that
// cannot be exchanged: tasks, lists, projects and calendars use i64 ids, while project items,
// notes and vaults use str uuids. Local mail takes accountId as i64, the online mail commands
// accountUuid as str.
inline constexpr CommandCase kCommands[] = {
    // tasks, lists and sections
    {"list_lists", S, ""},
    {"add_task_list", S, "name:str kind:str?"},
    {"rename_task_list", S, "listId:i64 name:str"},
    {"delete_task_list", S, "listId:i64"},
    {"move_list_into", S, "draggedId:i64 newParentId:i64"},
    {"reorder_list", S, "draggedId:i64 targetId:i64 before:bool"},
    {"list_sections", S, "listId:i64"},
    {"add_section", S, "listId:i64 name:str"},
    {"rename_section", S, "sectionId:i64 name:str"},
    {"delete_section", S, "sectionId:i64"},
    {"set_section_archived", S, "sectionId:i64 archived:bool"},
    {"reorder_section", S, "draggedId:i64 targetId:i64 before:bool"},
    {"list_tasks", S, "listId:i64"},
    {"list_tasks_with_archived", S, "listId:i64"},
    {"add_task", S, "listId:i64 title:str sectionId:i64? dueDate:str?"},
    {"add_subtask", S, "parentId:i64 title:str"},
    {"delete_task", S, "taskId:i64"},
    {"set_title", S, "taskId:i64 title:str"},
    {"set_notes", S, "taskId:i64 notes:str"},
    {"set_due_date", S, "taskId:i64 date:str?"},
    {"set_recurrence", S, "taskId:i64 recurrence:str?"},
    {"set_completed", S, "taskId:i64 completed:bool completedOn:str"},
    {"complete_recurring", S, "taskId:i64 nextDueDate:str completedOn:str"},
    {"set_archived", S, "taskId:i64 archived:bool"},
    {"move_task", S, "taskId:i64 targetListId:i64"},
    {"move_task_into", S, "taskId:i64 parentId:i64? position:i64"},
    {"set_task_section", S, "taskId:i64 sectionId:i64?"},
    {"reorder_task", S, "draggedId:i64 targetId:i64 before:bool"},
    {"list_tasks_due_in_range", S, "from:str to:str"},
    {"list_tasks_created_in_range", S, "from:str to:str"},
    {"list_tasks_completed_in_range", S, "from:str to:str"},
    {"task_counts", S, ""},
    {"due_task_counts", S, "today:str"},
    {"open_task_counts", S, ""},
    // projects and calendars
    {"add_project", S, "name:str"},
    {"list_projects", S, ""},
    {"project_detail", S, "projectId:i64"},
    {"set_project_name", S, "projectId:i64 name:str"},
    {"set_project_status", S, "projectId:i64 status:str"},
    {"delete_project", S, "projectId:i64"},
    {"add_project_item", S,
     "uuid:str? projectId:i64 parentUuid:str? name:str startDate:str? endDate:str? isMilestone:bool "
     "percentComplete:i64 position:i64?"},
    {"move_project_item", S, "uuid:str parentUuid:str? position:i64"},
    {"delete_project_item", S, "uuid:str"},
    {"set_project_item_name", S, "uuid:str name:str"},
    {"set_project_item_dates", S, "uuid:str startDate:str? endDate:str? isMilestone:bool"},
    {"set_project_item_notes", S, "uuid:str notes:str"},
    {"set_project_item_percent", S, "uuid:str percent:i64"},
    {"set_project_item_na", S, "uuid:str notApplicable:bool percent:i64?"},
    {"set_project_item_position", S, "uuid:str position:i64"},
    {"add_project_link", S, "predUuid:str succUuid:str lagDays:i64"},
    {"set_project_link_lag", S, "uuid:str lagDays:i64"},
    {"delete_project_link", S, "uuid:str"},
    {"add_calendar", S, "name:str"},
    {"list_calendars", S, ""},
    {"add_event", S, "calendarId:i64 title:str startAt:str"},
    {"list_events", S, "calendarId:i64"},
    {"list_events_in_range", S, "from:str to:str"},
    {"delete_event", S, "eventId:i64"},
    // reading lists
    {"add_reading_list", S, "name:str"},
    {"list_reading_lists", S, ""},
    {"rename_reading_list", S, "listId:i64 name:str"},
    {"delete_reading_list", S, "listId:i64"},
    {"add_saved_page", S, "readingListId:i64 url:str title:str"},
    {"list_saved_pages", S, "readingListId:i64"},
    {"list_saved_pages_with_archived", S, "readingListId:i64"},
    {"list_saved_pages_created_in_range", S, "from:str to:str"},
    {"list_saved_pages_completed_in_range", S, "from:str to:str"},
    {"move_saved_page", S, "pageId:i64 targetListId:i64"},
    {"set_page_archived", S, "pageId:i64 archived:bool"},
    {"set_page_completed", S, "pageId:i64 completed:bool completedOn:str"},
    {"delete_saved_page", S, "pageId:i64"},
    {"unread_page_counts", S, ""},
    // notes, tags, attachments, history and search
    {"list_note_tags", S, ""},
    {"add_note_tag", S, "name:str color:str?"},
    {"update_note_tag", S, "uuid:str name:str color:str?"},
    {"delete_note_tag", S, "uuid:str"},
    {"list_note_page_tags", S, ""},
    {"add_note_page_tag", S, "pageUuid:str tagUuid:str"},
    {"remove_note_page_tag", S, "pageUuid:str tagUuid:str"},
    {"list_note_pages", S, ""},
    {"add_note_page", S, "parentUuid:str? title:str kind:str uuid:str?"},
    {"set_note_page_title", S, "uuid:str title:str"},
    {"set_note_page_icon", S, "uuid:str icon:str?"},
    {"set_note_page_favorite", S, "uuid:str favorite:bool"},
    {"set_note_page_position", S, "uuid:str position:i64"},
    {"set_note_page_parent", S, "uuid:str parentUuid:str?"},
    {"delete_note_page", S, "uuid:str"},
    {"list_note_blocks", S, "pageUuid:str"},
    {"add_note_block", S, "uuid:str pageUuid:str blockType:str content:str plainText:str position:i64"},
    {"add_note_blocks", S, "pageUuid:str blocks:str"},
    {"update_note_block", S, "uuid:str content:str plainText:str blockType:str position:i64"},
    {"delete_note_block", S, "uuid:str"},
    {"list_note_todo_blocks", S, ""},
    {"add_note_attachment", S, "pageUuid:str mime:str filename:str data:bytes"},
    {"note_attachment_meta", S, "uuid:str"},
    {"note_attachment_data", S, "uuid:str"},
    {"delete_note_attachment", S, "uuid:str"},
    {"entity_history", S, "uuid:str beforeId:i64? limit:i64"},
    {"history_feed", S, "beforeId:i64? limit:i64 entityTypes:strs"},
    {"search_all", S, "query:str"},
    {"search_notes", S, "query:str"},
    // note databases and entity tags
    {"list_note_db_tables", S, "pageUuid:str"},
    {"add_note_db_table", S, "pageUuid:str name:str"},
    {"update_note_db_table", S, "uuid:str name:str? visible:bool? position:i64?"},
    {"delete_note_db_table", S, "uuid:str"},
    {"list_note_db_fields", S, "tableUuid:str"},
    {"add_note_db_field", S, "tableUuid:str name:str fieldType:str config:str"},
    {"update_note_db_field", S, "uuid:str name:str? fieldType:str? config:str? position:i64?"},
    {"delete_note_db_field", S, "uuid:str"},
    {"list_note_db_rows", S, "tableUuid:str"},
    {"add_note_db_row", S, "tableUuid:str data:str"},
    {"update_note_db_row", S, "uuid:str data:str? position:i64?"},
    {"delete_note_db_row", S, "uuid:str"},
    {"list_note_db_views", S, "pageUuid:str"},
    {"add_note_db_view", S, "pageUuid:str name:str viewType:str config:str"},
    {"update_note_db_view", S,
     "uuid:str name:str? viewType:str? config:str? visible:bool? isDefault:bool? position:i64?"},
    {"delete_note_db_view", S, "uuid:str"},
    {"list_entity_tags", S, ""},
    {"add_entity_tag", S, "entityKind:str entityUuid:str tagUuid:str"},
    {"remove_entity_tag", S, "entityKind:str entityUuid:str tagUuid:str"},
    // storage
    {"storage_usage", S, ""},
    {"storage_breakdown", S, ""},
    // local mail
    {"list_email_accounts", S, ""},
    {"list_email_folders", S, "accountId:i64"},
    {"set_email_folder_offline_policy", S, "folderId:i64 policy:str limit:i64?"},
    {"list_email_messages", S, "folderId:i64 offset:i64 limit:i64"},
    {"count_email_messages", S, "folderId:i64"},
    {"get_email_message", S, "messageId:i64"},
    {"list_email_attachments", S, "messageId:i64"},
    {"set_email_message_read", S, "messageId:i64 isRead:bool"},
    {"set_email_message_starred", S, "messageId:i64 isStarred:bool"},
    {"move_email_message", S, "messageId:i64 targetFolderId:i64"},
    {"delete_email_message", S, "messageId:i64"},
    {"list_email_drafts", S, "accountId:i64"},
    {"add_email_draft", S,
     "accountId:i64 toAddrs:str ccAddrs:str bccAddrs:str subject:str bodyText:str bodyHtml:str replyKind:str "
     "inReplyToProviderMessageId:str? inReplyToThreadId:str?"},
    {"update_email_draft_content", S,
     "draftId:i64 toAddrs:str ccAddrs:str bccAddrs:str subject:str bodyText:str bodyHtml:str"},
    {"queue_email_draft_send", S, "draftId:i64"},
    {"delete_email_draft", S, "draftId:i64"},
    // vaults
    {"list_vaults", S, ""},
    {"create_vault", S, "name:str password:str apps:strs"},
    {"list_vault_members", S, "uuid:str"},
    {"unlock_vault", S, "uuid:str password:str"},
    {"unlock_vault_with_recovery", S, "uuid:str recoveryCode:str"},
    {"relock_vault", S, "uuid:str"},
    {"change_vault_password", S, "uuid:str currentPassword:str newPassword:str"},
    {"change_vault_password_with_recovery", S, "uuid:str recoveryCode:str newPassword:str"},
    {"update_vault_settings", S, "uuid:str name:str? autoRelockSecs:i64? apps:strs?"},
    {"delete_vault", S, "uuid:str"},
    {"secure_container", S, "vaultUuid:str containerType:str containerUuid:str"},
    {"unsecure_container", S, "vaultUuid:str containerType:str containerUuid:str"},
    // the command line
    {"cli_module", S, ""},
    // asynchronous
    {"account_status", A, ""},
    {"check_update", A, ""},
    {"current_auth", A, ""},
    {"delete_account", A, "password:str"},
    {"disconnect_mail_account", A, "accountUuid:str"},
    {"export_account_data", A, ""},
    {"feature_flags", A, ""},
    {"fetch_storage_usage", A, ""},
    {"get_online_message", A, "accountUuid:str providerId:str"},
    {"import_account_data", A, ""},
    {"install_update", A, ""},
    {"list_devices", A, ""},
    {"list_online_messages", A, "accountUuid:str folderUuid:str pageToken:str? limit:u32?"},
    {"login", A, "email:str password:str"},
    {"logout", A, ""},
    {"mail_attachment_token", A, "messageUuid:str attUuid:str"},
    {"mail_body_token", A, "messageUuid:str"},
    {"mail_status", A, ""},
    {"online_message_action", A, "accountUuid:str providerId:str kind:str targetFolderUuid:str?"},
    {"open_external_url", A, "url:str"},
    {"read_offline_page", A, "pageUuid:str"},
    {"register", A, "email:str password:str"},
    {"report_error", A, "report:any"},
    {"request_password_reset", A, "email:str"},
    {"resend_verification", A, ""},
    {"reset_password", A, "token:str newPassword:str"},
    {"reveal_extension_folder", A, ""},
    {"save_file", A, ""},
    {"start_mail_oauth", A, "provider:str"},
    {"sync_now", A, ""},
    {"verify_email", A, "token:str"},
};

// The three asynchronous commands that never read the state.
inline constexpr std::string_view kStateless[] = {"open_external_url", "reveal_extension_folder", "save_file"};

}  // namespace app_lib::surface::testing
