// The browser engine's operation table, as the engine itself lists it
// (calyra-wasm's schema); written by its schema test and checked by it,
// so edit the table there, never this file.

export type ArgKind =
  | "text"
  | "optionalText"
  | "number"
  | "optionalNumber"
  | "boolean"
  | "optionalBoolean"
  | "bytes"
  | "json"
  | "optionalJson";
export type ResultKind = "none" | "number" | "text" | "optionalText" | "json" | "optionalJson" | "bytes";

export interface OperationSpec {
  readonly name: keyof CalyraDbOperations;
  readonly args: readonly { readonly name: string; readonly kind: ArgKind }[];
  readonly result: ResultKind;
}

/** Every operation; its index is its number in the engine's cw_call. */
export const operations: readonly OperationSpec[] = [
  {
    name: "addTaskList",
    args: [{ name: "name", kind: "text" }, { name: "kind", kind: "optionalText" }],
    result: "number",
  },
  {
    name: "renameTaskList",
    args: [{ name: "listId", kind: "number" }, { name: "name", kind: "text" }],
    result: "none",
  },
  {
    name: "deleteTaskList",
    args: [{ name: "listId", kind: "number" }],
    result: "none",
  },
  {
    name: "moveListInto",
    args: [{ name: "draggedId", kind: "number" }, { name: "newParentId", kind: "number" }],
    result: "none",
  },
  {
    name: "reorderList",
    args: [{ name: "draggedId", kind: "number" }, { name: "targetId", kind: "number" }, { name: "before", kind: "boolean" }],
    result: "none",
  },
  {
    name: "listLists",
    args: [],
    result: "json",
  },
  {
    name: "addSection",
    args: [{ name: "listId", kind: "number" }, { name: "name", kind: "text" }],
    result: "number",
  },
  {
    name: "renameSection",
    args: [{ name: "sectionId", kind: "number" }, { name: "name", kind: "text" }],
    result: "none",
  },
  {
    name: "deleteSection",
    args: [{ name: "sectionId", kind: "number" }],
    result: "none",
  },
  {
    name: "reorderSection",
    args: [{ name: "draggedId", kind: "number" }, { name: "targetId", kind: "number" }, { name: "before", kind: "boolean" }],
    result: "none",
  },
  {
    name: "setSectionArchived",
    args: [{ name: "sectionId", kind: "number" }, { name: "archived", kind: "boolean" }],
    result: "none",
  },
  {
    name: "listSections",
    args: [{ name: "listId", kind: "number" }],
    result: "json",
  },
  {
    name: "addTask",
    args: [{ name: "listId", kind: "number" }, { name: "title", kind: "text" }, { name: "sectionId", kind: "optionalNumber" }, { name: "dueDate", kind: "optionalText" }],
    result: "number",
  },
  {
    name: "addSubtask",
    args: [{ name: "parentId", kind: "number" }, { name: "title", kind: "text" }],
    result: "number",
  },
  {
    name: "setTitle",
    args: [{ name: "taskId", kind: "number" }, { name: "title", kind: "text" }],
    result: "none",
  },
  {
    name: "setNotes",
    args: [{ name: "taskId", kind: "number" }, { name: "notes", kind: "text" }],
    result: "none",
  },
  {
    name: "setDueDate",
    args: [{ name: "taskId", kind: "number" }, { name: "date", kind: "optionalText" }],
    result: "none",
  },
  {
    name: "setRecurrence",
    args: [{ name: "taskId", kind: "number" }, { name: "recurrence", kind: "optionalText" }],
    result: "none",
  },
  {
    name: "setCompleted",
    args: [{ name: "taskId", kind: "number" }, { name: "completed", kind: "boolean" }, { name: "completedOn", kind: "text" }],
    result: "none",
  },
  {
    name: "completeRecurring",
    args: [{ name: "taskId", kind: "number" }, { name: "nextDueDate", kind: "text" }, { name: "completedOn", kind: "text" }],
    result: "number",
  },
  {
    name: "setArchived",
    args: [{ name: "taskId", kind: "number" }, { name: "archived", kind: "boolean" }],
    result: "none",
  },
  {
    name: "setTaskSection",
    args: [{ name: "taskId", kind: "number" }, { name: "sectionId", kind: "optionalNumber" }],
    result: "none",
  },
  {
    name: "moveTask",
    args: [{ name: "taskId", kind: "number" }, { name: "targetListId", kind: "number" }],
    result: "none",
  },
  {
    name: "moveTaskInto",
    args: [{ name: "taskId", kind: "number" }, { name: "parentId", kind: "optionalNumber" }, { name: "position", kind: "number" }],
    result: "none",
  },
  {
    name: "reorderTask",
    args: [{ name: "draggedId", kind: "number" }, { name: "targetId", kind: "number" }, { name: "before", kind: "boolean" }],
    result: "none",
  },
  {
    name: "deleteTask",
    args: [{ name: "taskId", kind: "number" }],
    result: "none",
  },
  {
    name: "listTasks",
    args: [{ name: "listId", kind: "number" }],
    result: "json",
  },
  {
    name: "listTasksWithArchived",
    args: [{ name: "listId", kind: "number" }],
    result: "json",
  },
  {
    name: "listTasksDueInRange",
    args: [{ name: "from", kind: "text" }, { name: "to", kind: "text" }],
    result: "json",
  },
  {
    name: "listTasksCompletedInRange",
    args: [{ name: "from", kind: "text" }, { name: "to", kind: "text" }],
    result: "json",
  },
  {
    name: "listTasksCreatedInRange",
    args: [{ name: "from", kind: "text" }, { name: "to", kind: "text" }],
    result: "json",
  },
  {
    name: "taskCounts",
    args: [],
    result: "json",
  },
  {
    name: "openTaskCounts",
    args: [],
    result: "json",
  },
  {
    name: "dueTaskCounts",
    args: [{ name: "today", kind: "text" }],
    result: "json",
  },
  {
    name: "addProject",
    args: [{ name: "name", kind: "text" }],
    result: "number",
  },
  {
    name: "setProjectName",
    args: [{ name: "projectId", kind: "number" }, { name: "name", kind: "text" }],
    result: "none",
  },
  {
    name: "setProjectStatus",
    args: [{ name: "projectId", kind: "number" }, { name: "status", kind: "text" }],
    result: "none",
  },
  {
    name: "deleteProject",
    args: [{ name: "projectId", kind: "number" }],
    result: "none",
  },
  {
    name: "listProjects",
    args: [],
    result: "json",
  },
  {
    name: "projectDetail",
    args: [{ name: "projectId", kind: "number" }],
    result: "json",
  },
  {
    name: "addProjectItem",
    args: [{ name: "uuid", kind: "optionalText" }, { name: "projectId", kind: "number" }, { name: "parentUuid", kind: "optionalText" }, { name: "name", kind: "text" }, { name: "startDate", kind: "optionalText" }, { name: "endDate", kind: "optionalText" }, { name: "isMilestone", kind: "boolean" }, { name: "percentComplete", kind: "number" }, { name: "position", kind: "optionalNumber" }],
    result: "none",
  },
  {
    name: "setProjectItemName",
    args: [{ name: "uuid", kind: "text" }, { name: "name", kind: "text" }],
    result: "none",
  },
  {
    name: "setProjectItemDates",
    args: [{ name: "uuid", kind: "text" }, { name: "startDate", kind: "optionalText" }, { name: "endDate", kind: "optionalText" }, { name: "isMilestone", kind: "boolean" }],
    result: "none",
  },
  {
    name: "setProjectItemNotes",
    args: [{ name: "uuid", kind: "text" }, { name: "notes", kind: "text" }],
    result: "none",
  },
  {
    name: "setProjectItemPercent",
    args: [{ name: "uuid", kind: "text" }, { name: "percent", kind: "number" }],
    result: "none",
  },
  {
    name: "setProjectItemPosition",
    args: [{ name: "uuid", kind: "text" }, { name: "position", kind: "number" }],
    result: "none",
  },
  {
    name: "setProjectItemNa",
    args: [{ name: "uuid", kind: "text" }, { name: "notApplicable", kind: "boolean" }, { name: "percent", kind: "optionalNumber" }],
    result: "none",
  },
  {
    name: "moveProjectItem",
    args: [{ name: "uuid", kind: "text" }, { name: "parentUuid", kind: "optionalText" }, { name: "position", kind: "number" }],
    result: "none",
  },
  {
    name: "deleteProjectItem",
    args: [{ name: "uuid", kind: "text" }],
    result: "none",
  },
  {
    name: "addProjectLink",
    args: [{ name: "predUuid", kind: "text" }, { name: "succUuid", kind: "text" }, { name: "lagDays", kind: "number" }],
    result: "text",
  },
  {
    name: "setProjectLinkLag",
    args: [{ name: "uuid", kind: "text" }, { name: "lagDays", kind: "number" }],
    result: "none",
  },
  {
    name: "deleteProjectLink",
    args: [{ name: "uuid", kind: "text" }],
    result: "none",
  },
  {
    name: "addCalendar",
    args: [{ name: "name", kind: "text" }],
    result: "number",
  },
  {
    name: "listCalendars",
    args: [],
    result: "json",
  },
  {
    name: "addEvent",
    args: [{ name: "calendarId", kind: "number" }, { name: "title", kind: "text" }, { name: "startAt", kind: "text" }],
    result: "number",
  },
  {
    name: "deleteEvent",
    args: [{ name: "eventId", kind: "number" }],
    result: "none",
  },
  {
    name: "listEvents",
    args: [{ name: "calendarId", kind: "number" }],
    result: "json",
  },
  {
    name: "listEventsInRange",
    args: [{ name: "from", kind: "text" }, { name: "to", kind: "text" }],
    result: "json",
  },
  {
    name: "addReadingList",
    args: [{ name: "name", kind: "text" }],
    result: "number",
  },
  {
    name: "renameReadingList",
    args: [{ name: "listId", kind: "number" }, { name: "name", kind: "text" }],
    result: "none",
  },
  {
    name: "deleteReadingList",
    args: [{ name: "listId", kind: "number" }],
    result: "none",
  },
  {
    name: "listReadingLists",
    args: [],
    result: "json",
  },
  {
    name: "addSavedPage",
    args: [{ name: "readingListId", kind: "number" }, { name: "url", kind: "text" }, { name: "title", kind: "text" }],
    result: "number",
  },
  {
    name: "moveSavedPage",
    args: [{ name: "pageId", kind: "number" }, { name: "targetListId", kind: "number" }],
    result: "none",
  },
  {
    name: "setPageArchived",
    args: [{ name: "pageId", kind: "number" }, { name: "archived", kind: "boolean" }],
    result: "none",
  },
  {
    name: "setPageCompleted",
    args: [{ name: "pageId", kind: "number" }, { name: "completed", kind: "boolean" }, { name: "completedOn", kind: "text" }],
    result: "none",
  },
  {
    name: "setPageFavicon",
    args: [{ name: "pageId", kind: "number" }, { name: "favicon", kind: "optionalText" }],
    result: "none",
  },
  {
    name: "deleteSavedPage",
    args: [{ name: "pageId", kind: "number" }],
    result: "none",
  },
  {
    name: "listSavedPages",
    args: [{ name: "readingListId", kind: "number" }],
    result: "json",
  },
  {
    name: "listSavedPagesWithArchived",
    args: [{ name: "readingListId", kind: "number" }],
    result: "json",
  },
  {
    name: "listSavedPagesCompletedInRange",
    args: [{ name: "from", kind: "text" }, { name: "to", kind: "text" }],
    result: "json",
  },
  {
    name: "listSavedPagesCreatedInRange",
    args: [{ name: "from", kind: "text" }, { name: "to", kind: "text" }],
    result: "json",
  },
  {
    name: "unreadPageCounts",
    args: [],
    result: "json",
  },
  {
    name: "addNotePage",
    args: [{ name: "parentUuid", kind: "optionalText" }, { name: "title", kind: "text" }, { name: "kind", kind: "text" }, { name: "uuid", kind: "optionalText" }],
    result: "text",
  },
  {
    name: "setNotePageTitle",
    args: [{ name: "uuid", kind: "text" }, { name: "title", kind: "text" }],
    result: "none",
  },
  {
    name: "setNotePageIcon",
    args: [{ name: "uuid", kind: "text" }, { name: "icon", kind: "optionalText" }],
    result: "none",
  },
  {
    name: "setNotePageFavorite",
    args: [{ name: "uuid", kind: "text" }, { name: "favorite", kind: "boolean" }],
    result: "none",
  },
  {
    name: "setNotePageParent",
    args: [{ name: "uuid", kind: "text" }, { name: "parentUuid", kind: "optionalText" }],
    result: "none",
  },
  {
    name: "setNotePagePosition",
    args: [{ name: "uuid", kind: "text" }, { name: "position", kind: "number" }],
    result: "none",
  },
  {
    name: "deleteNotePage",
    args: [{ name: "uuid", kind: "text" }],
    result: "none",
  },
  {
    name: "listNotePages",
    args: [],
    result: "json",
  },
  {
    name: "addNoteBlock",
    args: [{ name: "uuid", kind: "text" }, { name: "pageUuid", kind: "text" }, { name: "blockType", kind: "text" }, { name: "content", kind: "text" }, { name: "plainText", kind: "text" }, { name: "position", kind: "number" }],
    result: "none",
  },
  {
    name: "addNoteBlocks",
    args: [{ name: "pageUuid", kind: "text" }, { name: "blocks", kind: "text" }],
    result: "none",
  },
  {
    name: "updateNoteBlock",
    args: [{ name: "uuid", kind: "text" }, { name: "content", kind: "text" }, { name: "plainText", kind: "text" }, { name: "blockType", kind: "text" }, { name: "position", kind: "number" }],
    result: "none",
  },
  {
    name: "deleteNoteBlock",
    args: [{ name: "uuid", kind: "text" }],
    result: "none",
  },
  {
    name: "listNoteBlocks",
    args: [{ name: "pageUuid", kind: "text" }],
    result: "json",
  },
  {
    name: "listNoteTodoBlocks",
    args: [],
    result: "json",
  },
  {
    name: "addNoteTag",
    args: [{ name: "name", kind: "text" }, { name: "color", kind: "optionalText" }],
    result: "text",
  },
  {
    name: "updateNoteTag",
    args: [{ name: "uuid", kind: "text" }, { name: "name", kind: "text" }, { name: "color", kind: "optionalText" }],
    result: "none",
  },
  {
    name: "deleteNoteTag",
    args: [{ name: "uuid", kind: "text" }],
    result: "none",
  },
  {
    name: "listNoteTags",
    args: [],
    result: "json",
  },
  {
    name: "addNotePageTag",
    args: [{ name: "pageUuid", kind: "text" }, { name: "tagUuid", kind: "text" }],
    result: "none",
  },
  {
    name: "removeNotePageTag",
    args: [{ name: "pageUuid", kind: "text" }, { name: "tagUuid", kind: "text" }],
    result: "none",
  },
  {
    name: "listNotePageTags",
    args: [],
    result: "json",
  },
  {
    name: "addNoteAttachment",
    args: [{ name: "pageUuid", kind: "text" }, { name: "mime", kind: "text" }, { name: "filename", kind: "text" }, { name: "data", kind: "bytes" }],
    result: "text",
  },
  {
    name: "noteAttachmentMeta",
    args: [{ name: "uuid", kind: "text" }],
    result: "json",
  },
  {
    name: "noteAttachmentData",
    args: [{ name: "uuid", kind: "text" }],
    result: "bytes",
  },
  {
    name: "deleteNoteAttachment",
    args: [{ name: "uuid", kind: "text" }],
    result: "none",
  },
  {
    name: "searchNotes",
    args: [{ name: "query", kind: "text" }],
    result: "json",
  },
  {
    name: "addNoteDbTable",
    args: [{ name: "pageUuid", kind: "text" }, { name: "name", kind: "text" }],
    result: "text",
  },
  {
    name: "updateNoteDbTable",
    args: [{ name: "uuid", kind: "text" }, { name: "name", kind: "optionalText" }, { name: "visible", kind: "optionalBoolean" }, { name: "position", kind: "optionalNumber" }],
    result: "none",
  },
  {
    name: "deleteNoteDbTable",
    args: [{ name: "uuid", kind: "text" }],
    result: "none",
  },
  {
    name: "listNoteDbTables",
    args: [{ name: "pageUuid", kind: "text" }],
    result: "json",
  },
  {
    name: "addNoteDbField",
    args: [{ name: "tableUuid", kind: "text" }, { name: "name", kind: "text" }, { name: "fieldType", kind: "text" }, { name: "config", kind: "text" }],
    result: "text",
  },
  {
    name: "updateNoteDbField",
    args: [{ name: "uuid", kind: "text" }, { name: "name", kind: "optionalText" }, { name: "fieldType", kind: "optionalText" }, { name: "config", kind: "optionalText" }, { name: "position", kind: "optionalNumber" }],
    result: "none",
  },
  {
    name: "deleteNoteDbField",
    args: [{ name: "uuid", kind: "text" }],
    result: "none",
  },
  {
    name: "listNoteDbFields",
    args: [{ name: "tableUuid", kind: "text" }],
    result: "json",
  },
  {
    name: "addNoteDbRow",
    args: [{ name: "tableUuid", kind: "text" }, { name: "data", kind: "text" }],
    result: "text",
  },
  {
    name: "updateNoteDbRow",
    args: [{ name: "uuid", kind: "text" }, { name: "data", kind: "optionalText" }, { name: "position", kind: "optionalNumber" }],
    result: "none",
  },
  {
    name: "deleteNoteDbRow",
    args: [{ name: "uuid", kind: "text" }],
    result: "none",
  },
  {
    name: "listNoteDbRows",
    args: [{ name: "tableUuid", kind: "text" }],
    result: "json",
  },
  {
    name: "addNoteDbView",
    args: [{ name: "pageUuid", kind: "text" }, { name: "name", kind: "text" }, { name: "viewType", kind: "text" }, { name: "config", kind: "text" }],
    result: "text",
  },
  {
    name: "updateNoteDbView",
    args: [{ name: "uuid", kind: "text" }, { name: "name", kind: "optionalText" }, { name: "viewType", kind: "optionalText" }, { name: "config", kind: "optionalText" }, { name: "visible", kind: "optionalBoolean" }, { name: "isDefault", kind: "optionalBoolean" }, { name: "position", kind: "optionalNumber" }],
    result: "none",
  },
  {
    name: "deleteNoteDbView",
    args: [{ name: "uuid", kind: "text" }],
    result: "none",
  },
  {
    name: "listNoteDbViews",
    args: [{ name: "pageUuid", kind: "text" }],
    result: "json",
  },
  {
    name: "addEntityTag",
    args: [{ name: "entityKind", kind: "text" }, { name: "entityUuid", kind: "text" }, { name: "tagUuid", kind: "text" }],
    result: "none",
  },
  {
    name: "removeEntityTag",
    args: [{ name: "entityKind", kind: "text" }, { name: "entityUuid", kind: "text" }, { name: "tagUuid", kind: "text" }],
    result: "none",
  },
  {
    name: "listEntityTags",
    args: [],
    result: "json",
  },
  {
    name: "listEmailAccounts",
    args: [],
    result: "json",
  },
  {
    name: "listEmailFolders",
    args: [{ name: "accountId", kind: "number" }],
    result: "json",
  },
  {
    name: "setEmailFolderOfflinePolicy",
    args: [{ name: "folderId", kind: "number" }, { name: "policy", kind: "text" }, { name: "limit", kind: "optionalNumber" }],
    result: "none",
  },
  {
    name: "listEmailMessages",
    args: [{ name: "folderId", kind: "number" }, { name: "offset", kind: "number" }, { name: "limit", kind: "number" }],
    result: "json",
  },
  {
    name: "countEmailMessages",
    args: [{ name: "folderId", kind: "number" }],
    result: "number",
  },
  {
    name: "getEmailMessage",
    args: [{ name: "messageId", kind: "number" }],
    result: "json",
  },
  {
    name: "setEmailMessageRead",
    args: [{ name: "messageId", kind: "number" }, { name: "isRead", kind: "boolean" }],
    result: "none",
  },
  {
    name: "setEmailMessageStarred",
    args: [{ name: "messageId", kind: "number" }, { name: "isStarred", kind: "boolean" }],
    result: "none",
  },
  {
    name: "moveEmailMessage",
    args: [{ name: "messageId", kind: "number" }, { name: "targetFolderId", kind: "number" }],
    result: "none",
  },
  {
    name: "deleteEmailMessage",
    args: [{ name: "messageId", kind: "number" }],
    result: "none",
  },
  {
    name: "listEmailAttachments",
    args: [{ name: "messageId", kind: "number" }],
    result: "json",
  },
  {
    name: "addEmailDraft",
    args: [{ name: "accountId", kind: "number" }, { name: "toAddrs", kind: "text" }, { name: "ccAddrs", kind: "text" }, { name: "bccAddrs", kind: "text" }, { name: "subject", kind: "text" }, { name: "bodyText", kind: "text" }, { name: "bodyHtml", kind: "text" }, { name: "replyKind", kind: "text" }, { name: "inReplyToProviderMessageId", kind: "optionalText" }, { name: "inReplyToThreadId", kind: "optionalText" }],
    result: "number",
  },
  {
    name: "updateEmailDraftContent",
    args: [{ name: "draftId", kind: "number" }, { name: "toAddrs", kind: "text" }, { name: "ccAddrs", kind: "text" }, { name: "bccAddrs", kind: "text" }, { name: "subject", kind: "text" }, { name: "bodyText", kind: "text" }, { name: "bodyHtml", kind: "text" }],
    result: "none",
  },
  {
    name: "deleteEmailDraft",
    args: [{ name: "draftId", kind: "number" }],
    result: "none",
  },
  {
    name: "listEmailDrafts",
    args: [{ name: "accountId", kind: "number" }],
    result: "json",
  },
  {
    name: "queueEmailDraftSend",
    args: [{ name: "draftId", kind: "number" }],
    result: "none",
  },
  {
    name: "createVault",
    args: [{ name: "name", kind: "text" }, { name: "password", kind: "text" }, { name: "apps", kind: "json" }],
    result: "json",
  },
  {
    name: "listVaults",
    args: [],
    result: "json",
  },
  {
    name: "listVaultMembers",
    args: [{ name: "uuid", kind: "text" }],
    result: "json",
  },
  {
    name: "unlockVault",
    args: [{ name: "uuid", kind: "text" }, { name: "password", kind: "text" }],
    result: "none",
  },
  {
    name: "unlockVaultWithRecovery",
    args: [{ name: "uuid", kind: "text" }, { name: "recoveryCode", kind: "text" }],
    result: "none",
  },
  {
    name: "relockVault",
    args: [{ name: "uuid", kind: "text" }],
    result: "none",
  },
  {
    name: "changeVaultPassword",
    args: [{ name: "uuid", kind: "text" }, { name: "currentPassword", kind: "text" }, { name: "newPassword", kind: "text" }],
    result: "none",
  },
  {
    name: "changeVaultPasswordWithRecovery",
    args: [{ name: "uuid", kind: "text" }, { name: "recoveryCode", kind: "text" }, { name: "newPassword", kind: "text" }],
    result: "none",
  },
  {
    name: "updateVaultSettings",
    args: [{ name: "uuid", kind: "text" }, { name: "name", kind: "optionalText" }, { name: "autoRelockSecs", kind: "optionalNumber" }, { name: "apps", kind: "optionalJson" }],
    result: "none",
  },
  {
    name: "secureContainer",
    args: [{ name: "vaultUuid", kind: "text" }, { name: "containerType", kind: "text" }, { name: "containerUuid", kind: "text" }],
    result: "none",
  },
  {
    name: "unsecureContainer",
    args: [{ name: "vaultUuid", kind: "text" }, { name: "containerType", kind: "text" }, { name: "containerUuid", kind: "text" }],
    result: "none",
  },
  {
    name: "deleteVault",
    args: [{ name: "uuid", kind: "text" }],
    result: "none",
  },
  {
    name: "historyFeed",
    args: [{ name: "beforeId", kind: "optionalNumber" }, { name: "limit", kind: "number" }, { name: "entityTypes", kind: "json" }],
    result: "json",
  },
  {
    name: "entityHistory",
    args: [{ name: "uuid", kind: "text" }, { name: "beforeId", kind: "optionalNumber" }, { name: "limit", kind: "number" }],
    result: "json",
  },
  {
    name: "searchAll",
    args: [{ name: "query", kind: "text" }],
    result: "json",
  },
  {
    name: "storageUsage",
    args: [],
    result: "optionalJson",
  },
  {
    name: "storageBreakdown",
    args: [],
    result: "json",
  },
  {
    name: "deviceId",
    args: [],
    result: "text",
  },
  {
    name: "lastSeq",
    args: [],
    result: "number",
  },
  {
    name: "setLastSeq",
    args: [{ name: "seq", kind: "number" }],
    result: "none",
  },
  {
    name: "pendingPush",
    args: [],
    result: "json",
  },
  {
    name: "markSynced",
    args: [{ name: "ids", kind: "json" }],
    result: "none",
  },
  {
    name: "applyPull",
    args: [{ name: "answer", kind: "text" }],
    result: "json",
  },
  {
    name: "recordRejected",
    args: [{ name: "count", kind: "number" }],
    result: "none",
  },
  {
    name: "recordStorageUsage",
    args: [{ name: "usageBytes", kind: "optionalNumber" }, { name: "quotaBytes", kind: "optionalNumber" }],
    result: "none",
  },
  {
    name: "syncWarning",
    args: [],
    result: "optionalText",
  },
];

/** The instance operations of CalyraDb, all synchronous. */
export interface CalyraDbOperations {
  addTaskList(name: string, kind?: string | null): number;
  renameTaskList(listId: number, name: string): void;
  deleteTaskList(listId: number): void;
  moveListInto(draggedId: number, newParentId: number): void;
  reorderList(draggedId: number, targetId: number, before: boolean): void;
  listLists(): string;
  addSection(listId: number, name: string): number;
  renameSection(sectionId: number, name: string): void;
  deleteSection(sectionId: number): void;
  reorderSection(draggedId: number, targetId: number, before: boolean): void;
  setSectionArchived(sectionId: number, archived: boolean): void;
  listSections(listId: number): string;
  addTask(listId: number, title: string, sectionId?: number | null, dueDate?: string | null): number;
  addSubtask(parentId: number, title: string): number;
  setTitle(taskId: number, title: string): void;
  setNotes(taskId: number, notes: string): void;
  setDueDate(taskId: number, date?: string | null): void;
  setRecurrence(taskId: number, recurrence?: string | null): void;
  setCompleted(taskId: number, completed: boolean, completedOn: string): void;
  completeRecurring(taskId: number, nextDueDate: string, completedOn: string): number;
  setArchived(taskId: number, archived: boolean): void;
  setTaskSection(taskId: number, sectionId?: number | null): void;
  moveTask(taskId: number, targetListId: number): void;
  moveTaskInto(taskId: number, parentId: number | null | undefined, position: number): void;
  reorderTask(draggedId: number, targetId: number, before: boolean): void;
  deleteTask(taskId: number): void;
  listTasks(listId: number): string;
  listTasksWithArchived(listId: number): string;
  listTasksDueInRange(from: string, to: string): string;
  listTasksCompletedInRange(from: string, to: string): string;
  listTasksCreatedInRange(from: string, to: string): string;
  taskCounts(): string;
  openTaskCounts(): string;
  dueTaskCounts(today: string): string;
  addProject(name: string): number;
  setProjectName(projectId: number, name: string): void;
  setProjectStatus(projectId: number, status: string): void;
  deleteProject(projectId: number): void;
  listProjects(): string;
  projectDetail(projectId: number): string;
  addProjectItem(uuid: string | null | undefined, projectId: number, parentUuid: string | null | undefined, name: string, startDate: string | null | undefined, endDate: string | null | undefined, isMilestone: boolean, percentComplete: number, position?: number | null): void;
  setProjectItemName(uuid: string, name: string): void;
  setProjectItemDates(uuid: string, startDate: string | null | undefined, endDate: string | null | undefined, isMilestone: boolean): void;
  setProjectItemNotes(uuid: string, notes: string): void;
  setProjectItemPercent(uuid: string, percent: number): void;
  setProjectItemPosition(uuid: string, position: number): void;
  setProjectItemNa(uuid: string, notApplicable: boolean, percent?: number | null): void;
  moveProjectItem(uuid: string, parentUuid: string | null | undefined, position: number): void;
  deleteProjectItem(uuid: string): void;
  addProjectLink(predUuid: string, succUuid: string, lagDays: number): string;
  setProjectLinkLag(uuid: string, lagDays: number): void;
  deleteProjectLink(uuid: string): void;
  addCalendar(name: string): number;
  listCalendars(): string;
  addEvent(calendarId: number, title: string, startAt: string): number;
  deleteEvent(eventId: number): void;
  listEvents(calendarId: number): string;
  listEventsInRange(from: string, to: string): string;
  addReadingList(name: string): number;
  renameReadingList(listId: number, name: string): void;
  deleteReadingList(listId: number): void;
  listReadingLists(): string;
  addSavedPage(readingListId: number, url: string, title: string): number;
  moveSavedPage(pageId: number, targetListId: number): void;
  setPageArchived(pageId: number, archived: boolean): void;
  setPageCompleted(pageId: number, completed: boolean, completedOn: string): void;
  setPageFavicon(pageId: number, favicon?: string | null): void;
  deleteSavedPage(pageId: number): void;
  listSavedPages(readingListId: number): string;
  listSavedPagesWithArchived(readingListId: number): string;
  listSavedPagesCompletedInRange(from: string, to: string): string;
  listSavedPagesCreatedInRange(from: string, to: string): string;
  unreadPageCounts(): string;
  addNotePage(parentUuid: string | null | undefined, title: string, kind: string, uuid?: string | null): string;
  setNotePageTitle(uuid: string, title: string): void;
  setNotePageIcon(uuid: string, icon?: string | null): void;
  setNotePageFavorite(uuid: string, favorite: boolean): void;
  setNotePageParent(uuid: string, parentUuid?: string | null): void;
  setNotePagePosition(uuid: string, position: number): void;
  deleteNotePage(uuid: string): void;
  listNotePages(): string;
  addNoteBlock(uuid: string, pageUuid: string, blockType: string, content: string, plainText: string, position: number): void;
  addNoteBlocks(pageUuid: string, blocks: string): void;
  updateNoteBlock(uuid: string, content: string, plainText: string, blockType: string, position: number): void;
  deleteNoteBlock(uuid: string): void;
  listNoteBlocks(pageUuid: string): string;
  listNoteTodoBlocks(): string;
  addNoteTag(name: string, color?: string | null): string;
  updateNoteTag(uuid: string, name: string, color?: string | null): void;
  deleteNoteTag(uuid: string): void;
  listNoteTags(): string;
  addNotePageTag(pageUuid: string, tagUuid: string): void;
  removeNotePageTag(pageUuid: string, tagUuid: string): void;
  listNotePageTags(): string;
  addNoteAttachment(pageUuid: string, mime: string, filename: string, data: Uint8Array): string;
  noteAttachmentMeta(uuid: string): string;
  noteAttachmentData(uuid: string): Uint8Array;
  deleteNoteAttachment(uuid: string): void;
  searchNotes(query: string): string;
  addNoteDbTable(pageUuid: string, name: string): string;
  updateNoteDbTable(uuid: string, name?: string | null, visible?: boolean | null, position?: number | null): void;
  deleteNoteDbTable(uuid: string): void;
  listNoteDbTables(pageUuid: string): string;
  addNoteDbField(tableUuid: string, name: string, fieldType: string, config: string): string;
  updateNoteDbField(uuid: string, name?: string | null, fieldType?: string | null, config?: string | null, position?: number | null): void;
  deleteNoteDbField(uuid: string): void;
  listNoteDbFields(tableUuid: string): string;
  addNoteDbRow(tableUuid: string, data: string): string;
  updateNoteDbRow(uuid: string, data?: string | null, position?: number | null): void;
  deleteNoteDbRow(uuid: string): void;
  listNoteDbRows(tableUuid: string): string;
  addNoteDbView(pageUuid: string, name: string, viewType: string, config: string): string;
  updateNoteDbView(uuid: string, name?: string | null, viewType?: string | null, config?: string | null, visible?: boolean | null, isDefault?: boolean | null, position?: number | null): void;
  deleteNoteDbView(uuid: string): void;
  listNoteDbViews(pageUuid: string): string;
  addEntityTag(entityKind: string, entityUuid: string, tagUuid: string): void;
  removeEntityTag(entityKind: string, entityUuid: string, tagUuid: string): void;
  listEntityTags(): string;
  listEmailAccounts(): string;
  listEmailFolders(accountId: number): string;
  setEmailFolderOfflinePolicy(folderId: number, policy: string, limit?: number | null): void;
  listEmailMessages(folderId: number, offset: number, limit: number): string;
  countEmailMessages(folderId: number): number;
  getEmailMessage(messageId: number): string;
  setEmailMessageRead(messageId: number, isRead: boolean): void;
  setEmailMessageStarred(messageId: number, isStarred: boolean): void;
  moveEmailMessage(messageId: number, targetFolderId: number): void;
  deleteEmailMessage(messageId: number): void;
  listEmailAttachments(messageId: number): string;
  addEmailDraft(accountId: number, toAddrs: string, ccAddrs: string, bccAddrs: string, subject: string, bodyText: string, bodyHtml: string, replyKind: string, inReplyToProviderMessageId?: string | null, inReplyToThreadId?: string | null): number;
  updateEmailDraftContent(draftId: number, toAddrs: string, ccAddrs: string, bccAddrs: string, subject: string, bodyText: string, bodyHtml: string): void;
  deleteEmailDraft(draftId: number): void;
  listEmailDrafts(accountId: number): string;
  queueEmailDraftSend(draftId: number): void;
  createVault(name: string, password: string, apps: string): string;
  listVaults(): string;
  listVaultMembers(uuid: string): string;
  unlockVault(uuid: string, password: string): void;
  unlockVaultWithRecovery(uuid: string, recoveryCode: string): void;
  relockVault(uuid: string): void;
  changeVaultPassword(uuid: string, currentPassword: string, newPassword: string): void;
  changeVaultPasswordWithRecovery(uuid: string, recoveryCode: string, newPassword: string): void;
  updateVaultSettings(uuid: string, name?: string | null, autoRelockSecs?: number | null, apps?: string | null): void;
  secureContainer(vaultUuid: string, containerType: string, containerUuid: string): void;
  unsecureContainer(vaultUuid: string, containerType: string, containerUuid: string): void;
  deleteVault(uuid: string): void;
  historyFeed(beforeId: number | null | undefined, limit: number, entityTypes: string): string;
  entityHistory(uuid: string, beforeId: number | null | undefined, limit: number): string;
  searchAll(query: string): string;
  storageUsage(): string | null;
  storageBreakdown(): string;
  deviceId(): string;
  lastSeq(): number;
  setLastSeq(seq: number): void;
  pendingPush(): string;
  markSynced(ids: string): void;
  applyPull(answer: string): string;
  recordRejected(count: number): void;
  recordStorageUsage(usageBytes?: number | null, quotaBytes?: number | null): void;
  syncWarning(): string | null;
}
