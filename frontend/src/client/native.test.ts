import { beforeEach, describe, expect, it, vi } from "vitest";
import { mockBridge } from "../../tests/support/mock";
import { afterChange, type AfterChange } from "./afterChange";
import { API_METHODS } from "./api";
import { NativeClient } from "./native";
import * as report from "./report";

type After = AfterChange;
type Row = [method: string, args: unknown[], command: string, payload: Record<string, unknown> | undefined, after: After];

const TODAY = "2025-06-14";

// One row per method: the call, the command it invokes with its exact
// argument object, and what follows a success.
const rows: Row[] = [
  // account and sign-in
  ["login", ["a@b.c", "pw"], "login", { email: "a@b.c", password: "pw" }, "none"],
  ["register", ["a@b.c", "pw", "ignored"], "register", { email: "a@b.c", password: "pw" }, "none"],
  ["logout", [], "logout", {}, "notify"],
  ["deleteAccount", ["pw"], "delete_account", { password: "pw" }, "notify"],
  ["currentAuth", [], "current_auth", {}, "none"],
  ["accountStatus", [], "account_status", {}, "none"],
  ["resendVerification", [], "resend_verification", {}, "none"],
  ["verifyEmail", ["tok"], "verify_email", { token: "tok" }, "none"],
  ["requestPasswordReset", ["a@b.c"], "request_password_reset", { email: "a@b.c" }, "none"],
  ["resetPassword", ["tok", "new"], "reset_password", { token: "tok", newPassword: "new" }, "none"],
  ["featureFlags", [], "feature_flags", {}, "none"],
  ["listDevices", [], "list_devices", {}, "none"],
  ["syncNow", [], "sync_now", {}, "none"],
  // account data and files
  ["exportAccountData", [], "export_account_data", {}, "none"],
  ["importAccountDataFromDialog", [], "import_account_data", {}, "none"],
  // updates and desktop
  ["initialModule", [], "cli_module", {}, "none"],
  ["checkForUpdate", [], "check_update", {}, "none"],
  ["installUpdate", [], "install_update", {}, "none"],
  ["openPageUrl", ["https://x.example/"], "open_external_url", { url: "https://x.example/" }, "none"],
  ["fetchOfflineContent", ["p1"], "read_offline_page", { pageUuid: "p1" }, "none"],
  ["revealExtensionFolder", [], "reveal_extension_folder", {}, "none"],
  // task lists and tasks
  ["listLists", [], "list_lists", {}, "none"],
  ["listTasks", [3], "list_tasks", { listId: 3 }, "none"],
  ["listTasksWithArchived", [3], "list_tasks_with_archived", { listId: 3 }, "none"],
  ["openTaskCounts", [], "open_task_counts", {}, "none"],
  ["dueTaskCounts", [TODAY], "due_task_counts", { today: TODAY }, "none"],
  ["taskCounts", [], "task_counts", {}, "none"],
  ["addTask", [3, "Milk"], "add_task", { listId: 3, title: "Milk", sectionId: null, dueDate: null }, "change"],
  ["addTask", [3, "Milk", { sectionId: 4, dueDate: TODAY }], "add_task", { listId: 3, title: "Milk", sectionId: 4, dueDate: TODAY }, "change"],
  ["addSubtask", [5, "Sub"], "add_subtask", { parentId: 5, title: "Sub" }, "change"],
  ["moveTaskInto", [5, null, 2000], "move_task_into", { taskId: 5, parentId: null, position: 2000 }, "change"],
  ["setCompleted", [5, true], "set_completed", { taskId: 5, completed: true, completedOn: TODAY }, "change"],
  ["setArchived", [5, true], "set_archived", { taskId: 5, archived: true }, "change"],
  ["deleteTask", [5], "delete_task", { taskId: 5 }, "change"],
  ["setTitle", [5, "T"], "set_title", { taskId: 5, title: "T" }, "change"],
  ["setNotes", [5, "N"], "set_notes", { taskId: 5, notes: "N" }, "change"],
  ["setDueDate", [5, null], "set_due_date", { taskId: 5, date: null }, "change"],
  ["setRecurrence", [5, '{"freq":"daily"}'], "set_recurrence", { taskId: 5, recurrence: '{"freq":"daily"}' }, "change"],
  ["completeRecurring", [5, "2025-06-15"], "complete_recurring", { taskId: 5, nextDueDate: "2025-06-15", completedOn: TODAY }, "change"],
  ["addList", ["Home"], "add_task_list", { name: "Home", kind: "list" }, "change"],
  ["addList", ["Area", "group"], "add_task_list", { name: "Area", kind: "group" }, "change"],
  ["deleteList", [3], "delete_task_list", { listId: 3 }, "change"],
  ["reorderList", [3, 4, true], "reorder_list", { draggedId: 3, targetId: 4, before: true }, "change"],
  ["moveListInto", [3, 4], "move_list_into", { draggedId: 3, newParentId: 4 }, "change"],
  ["renameList", [3, "L"], "rename_task_list", { listId: 3, name: "L" }, "change"],
  ["moveTask", [5, 4], "move_task", { taskId: 5, targetListId: 4 }, "change"],
  // sections
  ["listSections", [3], "list_sections", { listId: 3 }, "none"],
  ["addSection", [3, "S"], "add_section", { listId: 3, name: "S" }, "change"],
  ["renameSection", [7, "S"], "rename_section", { sectionId: 7, name: "S" }, "change"],
  ["setSectionArchived", [7, false], "set_section_archived", { sectionId: 7, archived: false }, "change"],
  ["deleteSection", [7], "delete_section", { sectionId: 7 }, "change"],
  ["reorderSection", [7, 8, false], "reorder_section", { draggedId: 7, targetId: 8, before: false }, "change"],
  ["setTaskSection", [5, null], "set_task_section", { taskId: 5, sectionId: null }, "change"],
  ["reorderTask", [5, 6, true], "reorder_task", { draggedId: 5, targetId: 6, before: true }, "change"],
  // reading
  ["listReadingLists", [], "list_reading_lists", {}, "none"],
  ["listSavedPages", [2], "list_saved_pages", { readingListId: 2 }, "none"],
  ["listSavedPagesWithArchived", [2], "list_saved_pages_with_archived", { readingListId: 2 }, "none"],
  ["addReadingList", ["R"], "add_reading_list", { name: "R" }, "change"],
  ["renameReadingList", [2, "R"], "rename_reading_list", { listId: 2, name: "R" }, "change"],
  ["deleteReadingList", [2], "delete_reading_list", { listId: 2 }, "change"],
  ["addSavedPage", [2, "https://a.example/", "A"], "add_saved_page", { readingListId: 2, url: "https://a.example/", title: "A" }, "change"],
  ["setPageCompleted", [9, true], "set_page_completed", { pageId: 9, completed: true, completedOn: TODAY }, "change"],
  ["setPageArchived", [9, true], "set_page_archived", { pageId: 9, archived: true }, "change"],
  ["deleteSavedPage", [9], "delete_saved_page", { pageId: 9 }, "change"],
  ["moveSavedPage", [9, 2], "move_saved_page", { pageId: 9, targetListId: 2 }, "change"],
  ["unreadPageCounts", [], "unread_page_counts", {}, "none"],
  // calendar and date ranges
  ["listCalendars", [], "list_calendars", {}, "none"],
  ["listEvents", [1], "list_events", { calendarId: 1 }, "none"],
  ["addCalendar", ["C"], "add_calendar", { name: "C" }, "change"],
  ["addEvent", [1, "E", TODAY], "add_event", { calendarId: 1, title: "E", startAt: TODAY }, "change"],
  ["deleteEvent", [11], "delete_event", { eventId: 11 }, "change"],
  ["listEventsInRange", ["a", "b"], "list_events_in_range", { from: "a", to: "b" }, "none"],
  ["listTasksDueInRange", ["a", "b"], "list_tasks_due_in_range", { from: "a", to: "b" }, "none"],
  ["listTasksCompletedInRange", ["a", "b"], "list_tasks_completed_in_range", { from: "a", to: "b" }, "none"],
  ["listTasksCreatedInRange", ["a", "b"], "list_tasks_created_in_range", { from: "a", to: "b" }, "none"],
  ["listSavedPagesCreatedInRange", ["a", "b"], "list_saved_pages_created_in_range", { from: "a", to: "b" }, "none"],
  ["listSavedPagesCompletedInRange", ["a", "b"], "list_saved_pages_completed_in_range", { from: "a", to: "b" }, "none"],
  // projects
  ["listProjects", [], "list_projects", {}, "none"],
  ["projectDetail", [4], "project_detail", { projectId: 4 }, "none"],
  ["addProject", ["P"], "add_project", { name: "P" }, "change"],
  ["setProjectName", [4, "P"], "set_project_name", { projectId: 4, name: "P" }, "change"],
  ["setProjectStatus", [4, "done"], "set_project_status", { projectId: 4, status: "done" }, "change"],
  ["deleteProject", [4], "delete_project", { projectId: 4 }, "change"],
  ["addProjectItem", [{ projectId: 4, name: "I" }], "add_project_item",
    { uuid: null, projectId: 4, parentUuid: null, name: "I", startDate: null, endDate: null, isMilestone: false, percentComplete: 0, position: null }, "change"],
  ["setProjectItemName", ["i1", "I"], "set_project_item_name", { uuid: "i1", name: "I" }, "change"],
  ["setProjectItemPercent", ["i1", 50], "set_project_item_percent", { uuid: "i1", percent: 50 }, "change"],
  ["setProjectItemNa", ["i1", true], "set_project_item_na", { uuid: "i1", notApplicable: true, percent: null }, "change"],
  ["setProjectItemNotes", ["i1", "N"], "set_project_item_notes", { uuid: "i1", notes: "N" }, "change"],
  ["setProjectItemDates", ["i1", "2025-01-01", null, false], "set_project_item_dates", { uuid: "i1", startDate: "2025-01-01", endDate: null, isMilestone: false }, "change"],
  ["setProjectItemPosition", ["i1", 3000], "set_project_item_position", { uuid: "i1", position: 3000 }, "change"],
  ["moveProjectItem", ["i1", null, 1000], "move_project_item", { uuid: "i1", parentUuid: null, position: 1000 }, "change"],
  ["deleteProjectItem", ["i1"], "delete_project_item", { uuid: "i1" }, "change"],
  ["addProjectLink", ["i1", "i2", 2], "add_project_link", { predUuid: "i1", succUuid: "i2", lagDays: 2 }, "change"],
  ["setProjectLinkLag", ["l1", 3], "set_project_link_lag", { uuid: "l1", lagDays: 3 }, "change"],
  ["deleteProjectLink", ["l1"], "delete_project_link", { uuid: "l1" }, "change"],
  // note pages and blocks
  ["listNotePages", [], "list_note_pages", {}, "none"],
  ["addNotePage", [null, "Untitled"], "add_note_page", { parentUuid: null, title: "Untitled", kind: "page", uuid: null }, "change"],
  ["setNotePageTitle", ["p1", "T"], "set_note_page_title", { uuid: "p1", title: "T" }, "change"],
  ["setNotePageIcon", ["p1", null], "set_note_page_icon", { uuid: "p1", icon: null }, "change"],
  ["setNotePageFavorite", ["p1", true], "set_note_page_favorite", { uuid: "p1", favorite: true }, "change"],
  ["setNotePagePosition", ["p1", 2000], "set_note_page_position", { uuid: "p1", position: 2000 }, "change"],
  ["setNotePageParent", ["p1", null], "set_note_page_parent", { uuid: "p1", parentUuid: null }, "change"],
  ["deleteNotePage", ["p1"], "delete_note_page", { uuid: "p1" }, "change"],
  ["listNoteBlocks", ["p1"], "list_note_blocks", { pageUuid: "p1" }, "none"],
  ["addNoteBlock", ["b1", "p1", "paragraph", "{}", "x", 1000], "add_note_block", { uuid: "b1", pageUuid: "p1", blockType: "paragraph", content: "{}", plainText: "x", position: 1000 }, "change"],
  ["addNoteBlocks", ["p1", "[]"], "add_note_blocks", { pageUuid: "p1", blocks: "[]" }, "none"],
  ["updateNoteBlock", ["b1", "{}", "x", "paragraph", 1000], "update_note_block", { uuid: "b1", content: "{}", plainText: "x", blockType: "paragraph", position: 1000 }, "change"],
  ["deleteNoteBlock", ["b1"], "delete_note_block", { uuid: "b1" }, "change"],
  ["listNoteTodoBlocks", [], "list_note_todo_blocks", {}, "none"],
  // note attachments
  ["addNoteAttachment", ["p1", "image/png", "a.png", new Uint8Array([0, 127, 255])], "add_note_attachment", { pageUuid: "p1", mime: "image/png", filename: "a.png", data: [0, 127, 255] }, "change"],
  ["noteAttachmentMeta", ["a1"], "note_attachment_meta", { uuid: "a1" }, "none"],
  ["deleteNoteAttachment", ["a1"], "delete_note_attachment", { uuid: "a1" }, "change"],
  // search and history
  ["searchNotes", ["q"], "search_notes", { query: "q" }, "none"],
  ["searchAll", ["q"], "search_all", { query: "q" }, "none"],
  ["getHistoryFeed", [{ limit: 200 }], "history_feed", { beforeId: null, limit: 200, entityTypes: [] }, "none"],
  ["getHistoryFeed", [{ beforeId: 9, limit: 200, entityTypes: ["task"] }], "history_feed", { beforeId: 9, limit: 200, entityTypes: ["task"] }, "none"],
  ["getEntityHistory", ["u1"], "entity_history", { uuid: "u1", beforeId: null, limit: 100 }, "none"],
  // tags
  ["listNoteTags", [], "list_note_tags", {}, "none"],
  ["addNoteTag", ["t", null], "add_note_tag", { name: "t", color: null }, "change"],
  ["updateNoteTag", ["g1", "t", "#fff"], "update_note_tag", { uuid: "g1", name: "t", color: "#fff" }, "change"],
  ["deleteNoteTag", ["g1"], "delete_note_tag", { uuid: "g1" }, "change"],
  ["listNotePageTags", [], "list_note_page_tags", {}, "none"],
  ["addNotePageTag", ["p1", "g1"], "add_note_page_tag", { pageUuid: "p1", tagUuid: "g1" }, "change"],
  ["removeNotePageTag", ["p1", "g1"], "remove_note_page_tag", { pageUuid: "p1", tagUuid: "g1" }, "change"],
  ["listEntityTags", [], "list_entity_tags", {}, "none"],
  ["addEntityTag", ["task", "u1", "g1"], "add_entity_tag", { entityKind: "task", entityUuid: "u1", tagUuid: "g1" }, "change"],
  ["removeEntityTag", ["task", "u1", "g1"], "remove_entity_tag", { entityKind: "task", entityUuid: "u1", tagUuid: "g1" }, "change"],
  // note databases
  ["listNoteDbTables", ["p1"], "list_note_db_tables", { pageUuid: "p1" }, "none"],
  ["addNoteDbTable", ["p1", "T"], "add_note_db_table", { pageUuid: "p1", name: "T" }, "change"],
  ["updateNoteDbTable", ["t1", { name: "T" }], "update_note_db_table", { uuid: "t1", name: "T", visible: null, position: null }, "change"],
  ["deleteNoteDbTable", ["t1"], "delete_note_db_table", { uuid: "t1" }, "change"],
  ["listNoteDbFields", ["t1"], "list_note_db_fields", { tableUuid: "t1" }, "none"],
  ["addNoteDbField", ["t1", "F", "text", "{}"], "add_note_db_field", { tableUuid: "t1", name: "F", fieldType: "text", config: "{}" }, "change"],
  ["updateNoteDbField", ["f1", { position: 2 }], "update_note_db_field", { uuid: "f1", name: null, fieldType: null, config: null, position: 2 }, "change"],
  ["deleteNoteDbField", ["f1"], "delete_note_db_field", { uuid: "f1" }, "change"],
  ["listNoteDbRows", ["t1"], "list_note_db_rows", { tableUuid: "t1" }, "none"],
  ["addNoteDbRow", ["t1", "{}"], "add_note_db_row", { tableUuid: "t1", data: "{}" }, "change"],
  ["updateNoteDbRow", ["r1", {}], "update_note_db_row", { uuid: "r1", data: null, position: null }, "change"],
  ["deleteNoteDbRow", ["r1"], "delete_note_db_row", { uuid: "r1" }, "change"],
  ["listNoteDbViews", ["p1"], "list_note_db_views", { pageUuid: "p1" }, "none"],
  ["addNoteDbView", ["p1", "V", "table", "{}"], "add_note_db_view", { pageUuid: "p1", name: "V", viewType: "table", config: "{}" }, "change"],
  ["updateNoteDbView", ["v1", { isDefault: true }], "update_note_db_view", { uuid: "v1", name: null, viewType: null, config: null, visible: null, isDefault: true, position: null }, "change"],
  ["deleteNoteDbView", ["v1"], "delete_note_db_view", { uuid: "v1" }, "change"],
  // vaults
  ["listVaults", [], "list_vaults", {}, "none"],
  ["listVaultMembers", ["v1"], "list_vault_members", { uuid: "v1" }, "none"],
  ["createVault", ["V", "pw", ["notes"]], "create_vault", { name: "V", password: "pw", apps: ["notes"] }, "change"],
  ["unlockVault", ["v1", "pw"], "unlock_vault", { uuid: "v1", password: "pw" }, "notify"],
  ["unlockVaultWithRecovery", ["v1", "rc"], "unlock_vault_with_recovery", { uuid: "v1", recoveryCode: "rc" }, "notify"],
  ["relockVault", ["v1"], "relock_vault", { uuid: "v1" }, "notify"],
  ["changeVaultPassword", ["v1", "old", "new"], "change_vault_password", { uuid: "v1", currentPassword: "old", newPassword: "new" }, "sync"],
  ["changeVaultPasswordWithRecovery", ["v1", "rc", "new"], "change_vault_password_with_recovery", { uuid: "v1", recoveryCode: "rc", newPassword: "new" }, "sync"],
  ["updateVaultSettings", ["v1", { autoRelockSecs: 0 }], "update_vault_settings", { uuid: "v1", name: null, autoRelockSecs: 0, apps: null }, "change"],
  ["deleteVault", ["v1"], "delete_vault", { uuid: "v1" }, "change"],
  ["secureContainer", ["v1", "note_page", "p1"], "secure_container", { vaultUuid: "v1", containerType: "note_page", containerUuid: "p1" }, "change"],
  ["unsecureContainer", ["v1", "note_page", "p1"], "unsecure_container", { vaultUuid: "v1", containerType: "note_page", containerUuid: "p1" }, "change"],
  // local mail
  ["listEmailAccounts", [], "list_email_accounts", {}, "none"],
  ["listEmailFolders", [1], "list_email_folders", { accountId: 1 }, "none"],
  ["listEmailMessages", [2, 0, 50], "list_email_messages", { folderId: 2, offset: 0, limit: 50 }, "none"],
  ["countEmailMessages", [2], "count_email_messages", { folderId: 2 }, "none"],
  ["getEmailMessage", [3], "get_email_message", { messageId: 3 }, "none"],
  ["listEmailAttachments", [3], "list_email_attachments", { messageId: 3 }, "none"],
  ["listEmailDrafts", [1], "list_email_drafts", { accountId: 1 }, "none"],
  ["setEmailMessageRead", [3, true], "set_email_message_read", { messageId: 3, isRead: true }, "change"],
  ["setEmailMessageStarred", [3, false], "set_email_message_starred", { messageId: 3, isStarred: false }, "change"],
  ["moveEmailMessage", [3, 4], "move_email_message", { messageId: 3, targetFolderId: 4 }, "change"],
  ["deleteEmailMessage", [3], "delete_email_message", { messageId: 3 }, "change"],
  ["setEmailFolderOfflinePolicy", [2, "recent", null], "set_email_folder_offline_policy", { folderId: 2, policy: "recent", limit: null }, "change"],
  ["addEmailDraft", [{ accountId: 1, toAddrs: ["x@y.z"], ccAddrs: [], bccAddrs: [], subject: "S", bodyText: "B", bodyHtml: "<p>B</p>", replyKind: "new" }],
    "add_email_draft", { accountId: 1, toAddrs: '["x@y.z"]', ccAddrs: "[]", bccAddrs: "[]", subject: "S", bodyText: "B", bodyHtml: "<p>B</p>", replyKind: "new", inReplyToProviderMessageId: null, inReplyToThreadId: null }, "change"],
  ["updateEmailDraftContent", [5, { toAddrs: [], ccAddrs: ["c@d.e"], bccAddrs: [], subject: "S", bodyText: "B", bodyHtml: "" }],
    "update_email_draft_content", { draftId: 5, toAddrs: "[]", ccAddrs: '["c@d.e"]', bccAddrs: "[]", subject: "S", bodyText: "B", bodyHtml: "" }, "change"],
  ["queueEmailDraftSend", [5], "queue_email_draft_send", { draftId: 5 }, "change"],
  ["deleteEmailDraft", [5], "delete_email_draft", { draftId: 5 }, "change"],
  // server mail
  ["mailStatus", [], "mail_status", {}, "none"],
  ["startMailOAuth", ["gmail"], "start_mail_oauth", { provider: "gmail" }, "none"],
  ["disconnectMailAccount", ["acc"], "disconnect_mail_account", { accountUuid: "acc" }, "change"],
  ["mailAttachmentUrl", ["m1", "a1"], "mail_attachment_token", { messageUuid: "m1", attUuid: "a1" }, "none"],
  ["listOnlineMessages", ["acc", "f1", null, 50], "list_online_messages", { accountUuid: "acc", folderUuid: "f1", pageToken: null, limit: 50 }, "none"],
  ["getOnlineMessage", ["acc", "pm"], "get_online_message", { accountUuid: "acc", providerId: "pm" }, "none"],
  ["onlineMessageAction", ["acc", "pm", "archive"], "online_message_action", { accountUuid: "acc", providerId: "pm", kind: "archive", targetFolderUuid: null }, "sync"],
  // storage and error reports
  ["storageBreakdown", [], "storage_breakdown", {}, "none"],
  ["storageUsage", [], "storage_usage", {}, "none"],
  ["fetchStorageUsage", [], "fetch_storage_usage", {}, "none"],
  ["reportError", [{ message: "m" }], "report_error", { report: { message: "m" } }, "none"],
];

// The rows must agree with the shared after-change table both clients follow.
const ruleFor = afterChange;

const nextTick = () => new Promise((resolve) => setTimeout(resolve, 0));

let bridge: ReturnType<typeof mockBridge>;
let client: NativeClient;
let changes: number;

beforeEach(async () => {
  vi.useFakeTimers({ toFake: ["Date"] });
  vi.setSystemTime(new Date(2025, 5, 14, 12, 0, 0));
  bridge = mockBridge();
  bridge.reset();
  client = new NativeClient();
  changes = 0;
  client.subscribe(() => changes++);
  await nextTick();
  bridge.clearCalls();
});

describe("native client commands", () => {
  it.each(rows)("%s(…) invokes its command with exactly its keys", async (method, args, command, payload, after) => {
    expect(ruleFor(command)).toBe(after);
    await (client as unknown as Record<string, (...a: unknown[]) => Promise<unknown>>)[method](...args);
    await nextTick();
    const own = bridge.calls.filter((c) => c.command !== "sync_now" || command === "sync_now");
    expect(own).toHaveLength(1);
    expect(own[0].command).toBe(command);
    expect(own[0].payload).toStrictEqual(payload);
    const syncs = bridge.callsOf("sync_now").length - (command === "sync_now" ? 1 : 0);
    expect({ notified: changes > 0, synced: syncs > 0 }).toEqual({
      notified: after === "change" || after === "notify",
      synced: after === "change" || after === "sync",
    });
  });

  it("covers every method that invokes a command", () => {
    const tested = new Set(rows.map((r) => r[0]));
    const special = ["saveFile", "noteAttachmentData", "mailBodyUrl", "openOfflineCopy", "requestNotificationPermission", "notify"];
    const admin = API_METHODS.filter((m) => m.startsWith("admin"));
    const untested = API_METHODS.filter((m) => !tested.has(m) && !special.includes(m) && !admin.includes(m as never));
    expect(untested).toEqual([]);
  });

  it("sends a file as a raw body with its name percent-encoded and its type", async () => {
    await client.saveFile("Q3 report — ü.md", "héllo", "text/markdown");
    const [call] = bridge.calls;
    expect(call.command).toBe("save_file");
    expect(Array.from(call.payload as Uint8Array)).toEqual(Array.from(new TextEncoder().encode("héllo")));
    expect(call.headers).toEqual({ "x-filename": encodeURIComponent("Q3 report — ü.md"), "x-mime": "text/markdown" });
    bridge.clearCalls();
    await client.saveFile("a.bin", new Uint8Array([1, 2]), "application/octet-stream");
    expect(Array.from(bridge.calls[0].payload as Uint8Array)).toEqual([1, 2]);
    expect(changes).toBe(0);
  });

  it("reads attachment bytes back as a byte array", async () => {
    bridge.respond("note_attachment_data", [0, 128, 255]);
    const data = await client.noteAttachmentData("a1");
    expect(data).toBeInstanceOf(Uint8Array);
    expect(Array.from(data)).toEqual([0, 128, 255]);
    expect(bridge.calls[0].payload).toStrictEqual({ uuid: "a1" });
  });

  it("appends the images switch to the body address only when asked", async () => {
    bridge.respond("mail_body_token", "https://srv.example/api/mail/messages/m1/body?ct=t");
    expect(await client.mailBodyUrl("m1", true)).toBe("https://srv.example/api/mail/messages/m1/body?ct=t&images=1");
    expect(await client.mailBodyUrl("m1")).toBe("https://srv.example/api/mail/messages/m1/body?ct=t");
    expect(bridge.callsOf("mail_body_token")).toEqual([{ messageUuid: "m1" }, { messageUuid: "m1" }]);
  });

  it.each([
    ["a failure", () => bridge.fail("cli_module", "boom")],
    ["an empty answer", () => bridge.respond("cli_module", "")],
  ])("answers null for the start module and the update check on %s", async (_, arrange) => {
    arrange();
    bridge.fail("check_update", "update check timed out");
    expect(await client.initialModule()).toBeNull();
    expect(await client.checkForUpdate()).toBeNull();
  });

  it("always resolves an error report", async () => {
    bridge.fail("report_error", "offline");
    await expect(client.reportError({ message: "m", stack: "", route: "/", platform: "desktop", app_version: "1.0.10", fingerprint: "|m" })).resolves.toBeUndefined();
  });

  it("rejects a failed change with the native text and neither notifies nor syncs", async () => {
    bridge.fail("add_task", "add_task_with: section belongs to a different list");
    await expect(client.addTask(1, "x", { sectionId: 9 })).rejects.toBe("add_task_with: section belongs to a different list");
    await nextTick();
    expect(changes).toBe(0);
    expect(bridge.callsOf("sync_now")).toEqual([]);
  });

  it("does not leave a rejected sync after a change unhandled", async () => {
    const unhandled = vi.fn();
    process.on("unhandledRejection", unhandled);
    bridge.fail("sync_now", "offline");
    await client.addCalendar("C");
    await nextTick();
    await nextTick();
    process.off("unhandledRejection", unhandled);
    expect(unhandled).not.toHaveBeenCalled();
    expect(bridge.callsOf("sync_now")).toHaveLength(1);
  });
});

describe("native client events and status", () => {
  it("subscribes to both events and follows sync-status, deriving warning", async () => {
    bridge.reset();
    client = new NativeClient();
    client.subscribe(() => changes++);
    await nextTick();
    expect(bridge.callsOf("plugin:event|listen").map((p) => [p.event, p.target, typeof p.handler])).toEqual([
      ["changed", { kind: "Any" }, "number"],
      ["sync-status", { kind: "Any" }, "number"],
    ]);
    expect(client.syncStatus()).toBe("idle");
    bridge.emit("changed", null);
    expect(changes).toBe(1);
    bridge.emit("sync-status", { status: "syncing", warning: null });
    expect([client.syncStatus(), client.syncStatusDetail(), changes]).toEqual(["syncing", null, 2]);
    bridge.emit("sync-status", { status: "idle", warning: "2 changes were skipped" });
    expect([client.syncStatus(), client.syncStatusDetail()]).toEqual(["warning", "2 changes were skipped"]);
    bridge.emit("sync-status", { status: "idle" });
    expect([client.syncStatus(), client.syncStatusDetail()]).toEqual(["idle", null]);
  });

  it("tells the live queries of a status only when stored data may have changed with it", async () => {
    bridge.reset();
    client = new NativeClient();
    const heard: string[] = [];
    client.watch((change) => heard.push(change.areas === null ? "anything" : change.areas.size === 0 ? "nothing" : "some"));
    let plain = 0;
    client.subscribe(() => plain++);
    await nextTick();
    const steps: [payload: Record<string, unknown>, expected: string][] = [
      [{ status: "idle", warning: null }, "nothing"], // the same as the start: no pass came between
      [{ status: "syncing", warning: null }, "nothing"], // the loop's pass starts
      [{ status: "idle", warning: null }, "nothing"], // and ends; what it pulled came as "changed"
      [{ status: "idle", warning: null, applied: false }, "nothing"], // sync_now pulled nothing
      [{ status: "idle", warning: null, applied: true }, "anything"], // sync_now pulled something
      [{ status: "offline", warning: null }, "anything"], // another status, no pass around it
      [{ status: "offline", warning: null }, "nothing"],
      [{ status: "idle", warning: "2 changes were skipped" }, "anything"],
    ];
    for (const [payload] of steps) bridge.emit("sync-status", payload);
    bridge.emit("changed", null);
    expect(heard).toEqual([...steps.map(([, expected]) => expected), "anything"]);
    expect(plain).toBe(steps.length + 1);
  });

  it("reports a throwing subscriber and still calls the others", () => {
    const spy = vi.spyOn(report, "reportClientError").mockImplementation(() => {});
    const after = vi.fn();
    client.subscribe(() => {
      throw new Error("bad listener");
    });
    client.subscribe(after);
    client.emitChange();
    expect(after).toHaveBeenCalledTimes(1);
    expect(spy).toHaveBeenCalledWith(expect.objectContaining({ message: "bad listener" }), { source: "client/emitChange" });
  });

  it("runs the operations the shell does not serve as the base defaults", async () => {
    await expect(client.openOfflineCopy("p1")).resolves.toBeUndefined();
    await expect(client.adminOverview()).rejects.toBe("admin endpoints are web-only");
  });
});
