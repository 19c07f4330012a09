// Every operation of the interface client: the one method set that screens
// call, whichever client serves it (the native one inside the desktop window,
// the web one in a browser). Each method answers a promise; a failure rejects
// with the error text of the command behind it.

import type {
  AccountStatus,
  AccountUser,
  CalendarDto,
  CountsById,
  DeviceInfo,
  EmailAccountDto,
  EmailAttachmentDto,
  EmailDraftDto,
  EmailFolderDto,
  EmailMessageDto,
  EntityTagDto,
  ErrorReport,
  EventDto,
  HistoryEntryDto,
  ImportSummary,
  ListDto,
  ListKind,
  MailStatus,
  NoteAttachmentMetaDto,
  NoteBlockDto,
  NoteDbFieldDto,
  NoteDbRowDto,
  NoteDbTableDto,
  NoteDbViewDto,
  NotePageDto,
  NotePageKind,
  NotePageTagDto,
  NoteSearchHitDto,
  NoteTagDto,
  NoteTodoBlockDto,
  OnlineMessage,
  OnlineMessagePage,
  ProjectDetailDto,
  ProjectDto,
  ReadingListDto,
  SavedPageDto,
  SearchHitDto,
  SectionDto,
  StorageUsage,
  TaskCountsDto,
  TaskDto,
  VaultCreated,
  VaultDto,
} from "./types";

export interface NewProjectItem {
  uuid?: string | null;
  projectId: number;
  parentUuid?: string | null;
  name: string;
  startDate?: string | null;
  endDate?: string | null;
  isMilestone?: boolean;
  percentComplete?: number;
  position?: number | null;
}

export interface EmailDraftContent {
  toAddrs: string[];
  ccAddrs: string[];
  bccAddrs: string[];
  subject: string;
  bodyText: string;
  bodyHtml: string;
}

export interface NewEmailDraft extends EmailDraftContent {
  accountId: number;
  replyKind: string;
  inReplyToProviderMessageId?: string | null;
  inReplyToThreadId?: string | null;
}

export interface NoteDbTableChanges {
  name?: string | null;
  visible?: boolean | null;
  position?: number | null;
}
export interface NoteDbFieldChanges {
  name?: string | null;
  fieldType?: string | null;
  config?: string | null;
  position?: number | null;
}
export interface NoteDbRowChanges {
  data?: string | null;
  position?: number | null;
}
export interface NoteDbViewChanges {
  name?: string | null;
  viewType?: string | null;
  config?: string | null;
  visible?: boolean | null;
  isDefault?: boolean | null;
  position?: number | null;
}
export interface VaultSettingsChanges {
  name?: string | null;
  autoRelockSecs?: number | null;
  apps?: string[] | null;
}

export interface HistoryPage {
  beforeId?: number | null;
  limit?: number;
}

export interface CalyraApi {
  // account and sign-in
  login(email: string, password: string): Promise<AccountUser>;
  register(email: string, password: string, acquisitionSource?: string | null): Promise<AccountUser>;
  logout(): Promise<void>;
  deleteAccount(password: string): Promise<void>;
  currentAuth(): Promise<AccountUser | null>;
  accountStatus(): Promise<AccountStatus>;
  resendVerification(): Promise<void>;
  verifyEmail(token: string): Promise<void>;
  requestPasswordReset(email: string): Promise<void>;
  resetPassword(token: string, newPassword: string): Promise<void>;
  featureFlags(): Promise<string[]>;
  listDevices(): Promise<DeviceInfo[]>;
  syncNow(): Promise<void>;

  // account data and files
  exportAccountData(): Promise<void>;
  importAccountDataFromDialog(): Promise<ImportSummary | null>;
  saveFile(name: string, data: string | Uint8Array, mime: string): Promise<unknown>;

  // updates and desktop
  initialModule(): Promise<string | null>;
  checkForUpdate(): Promise<string | null>;
  installUpdate(): Promise<void>;
  openPageUrl(url: string): Promise<void>;
  fetchOfflineContent(pageUuid: string): Promise<string>;
  openOfflineCopy(pageUuid: string): Promise<void>;
  revealExtensionFolder(): Promise<string | null>;

  // task lists and tasks
  listLists(): Promise<ListDto[]>;
  listTasks(listId: number): Promise<TaskDto[]>;
  listTasksWithArchived(listId: number): Promise<TaskDto[]>;
  openTaskCounts(): Promise<CountsById>;
  dueTaskCounts(today: string): Promise<CountsById>;
  taskCounts(): Promise<Record<string, TaskCountsDto>>;
  addTask(listId: number, title: string, options?: { sectionId?: number | null; dueDate?: string | null }): Promise<number>;
  addSubtask(parentId: number, title: string): Promise<number>;
  moveTaskInto(taskId: number, parentId: number | null, position: number): Promise<void>;
  setCompleted(taskId: number, completed: boolean): Promise<void>;
  setArchived(taskId: number, archived: boolean): Promise<void>;
  deleteTask(taskId: number): Promise<void>;
  setTitle(taskId: number, title: string): Promise<void>;
  setNotes(taskId: number, notes: string): Promise<void>;
  setDueDate(taskId: number, date: string | null): Promise<void>;
  setRecurrence(taskId: number, recurrence: string | null): Promise<void>;
  completeRecurring(taskId: number, nextDueDate: string): Promise<number>;
  addList(name: string, kind?: ListKind): Promise<number>;
  deleteList(listId: number): Promise<void>;
  reorderList(draggedId: number, targetId: number, before: boolean): Promise<void>;
  moveListInto(draggedId: number, newParentId: number): Promise<void>;
  renameList(listId: number, name: string): Promise<void>;
  moveTask(taskId: number, targetListId: number): Promise<void>;

  // sections
  listSections(listId: number): Promise<SectionDto[]>;
  addSection(listId: number, name: string): Promise<number>;
  renameSection(sectionId: number, name: string): Promise<void>;
  setSectionArchived(sectionId: number, archived: boolean): Promise<void>;
  deleteSection(sectionId: number): Promise<void>;
  reorderSection(draggedId: number, targetId: number, before: boolean): Promise<void>;
  setTaskSection(taskId: number, sectionId: number | null): Promise<void>;
  reorderTask(draggedId: number, targetId: number, before: boolean): Promise<void>;

  // reading
  listReadingLists(): Promise<ReadingListDto[]>;
  listSavedPages(readingListId: number): Promise<SavedPageDto[]>;
  listSavedPagesWithArchived(readingListId: number): Promise<SavedPageDto[]>;
  addReadingList(name: string): Promise<number>;
  renameReadingList(listId: number, name: string): Promise<void>;
  deleteReadingList(listId: number): Promise<void>;
  addSavedPage(readingListId: number, url: string, title: string): Promise<number>;
  setPageCompleted(pageId: number, completed: boolean): Promise<void>;
  setPageArchived(pageId: number, archived: boolean): Promise<void>;
  deleteSavedPage(pageId: number): Promise<void>;
  moveSavedPage(pageId: number, targetListId: number): Promise<void>;
  unreadPageCounts(): Promise<CountsById>;

  // calendar and date ranges
  listCalendars(): Promise<CalendarDto[]>;
  listEvents(calendarId: number): Promise<EventDto[]>;
  addCalendar(name: string): Promise<number>;
  addEvent(calendarId: number, title: string, startAt: string): Promise<number>;
  deleteEvent(eventId: number): Promise<void>;
  listEventsInRange(from: string, to: string): Promise<EventDto[]>;
  listTasksDueInRange(from: string, to: string): Promise<TaskDto[]>;
  listTasksCompletedInRange(from: string, to: string): Promise<TaskDto[]>;
  listTasksCreatedInRange(from: string, to: string): Promise<TaskDto[]>;
  listSavedPagesCreatedInRange(from: string, to: string): Promise<SavedPageDto[]>;
  listSavedPagesCompletedInRange(from: string, to: string): Promise<SavedPageDto[]>;

  // projects
  listProjects(): Promise<ProjectDto[]>;
  projectDetail(projectId: number): Promise<ProjectDetailDto>;
  addProject(name: string): Promise<number>;
  setProjectName(projectId: number, name: string): Promise<void>;
  setProjectStatus(projectId: number, status: string): Promise<void>;
  deleteProject(projectId: number): Promise<void>;
  addProjectItem(item: NewProjectItem): Promise<void>;
  setProjectItemName(uuid: string, name: string): Promise<void>;
  setProjectItemPercent(uuid: string, percent: number): Promise<void>;
  setProjectItemNa(uuid: string, notApplicable: boolean, percent?: number | null): Promise<void>;
  setProjectItemNotes(uuid: string, notes: string): Promise<void>;
  setProjectItemDates(uuid: string, startDate: string | null, endDate: string | null, isMilestone: boolean): Promise<void>;
  setProjectItemPosition(uuid: string, position: number): Promise<void>;
  moveProjectItem(uuid: string, parentUuid: string | null, position: number): Promise<void>;
  deleteProjectItem(uuid: string): Promise<void>;
  addProjectLink(predUuid: string, succUuid: string, lagDays: number): Promise<string>;
  setProjectLinkLag(uuid: string, lagDays: number): Promise<void>;
  deleteProjectLink(uuid: string): Promise<void>;

  // note pages and blocks
  listNotePages(): Promise<NotePageDto[]>;
  addNotePage(parentUuid: string | null, title: string, kind?: NotePageKind, uuid?: string | null): Promise<string>;
  setNotePageTitle(uuid: string, title: string): Promise<void>;
  setNotePageIcon(uuid: string, icon: string | null): Promise<void>;
  setNotePageFavorite(uuid: string, favorite: boolean): Promise<void>;
  setNotePagePosition(uuid: string, position: number): Promise<void>;
  setNotePageParent(uuid: string, parentUuid: string | null): Promise<void>;
  deleteNotePage(uuid: string): Promise<void>;
  listNoteBlocks(pageUuid: string): Promise<NoteBlockDto[]>;
  addNoteBlock(uuid: string, pageUuid: string, blockType: string, content: string, plainText: string, position: number): Promise<void>;
  /** Many blocks of one page in one transaction: `blocks` is the JSON text of a list of {uuid, blockType, content, plainText, position}; all or none are added. */
  addNoteBlocks(pageUuid: string, blocks: string): Promise<void>;
  updateNoteBlock(uuid: string, content: string, plainText: string, blockType: string, position: number): Promise<void>;
  deleteNoteBlock(uuid: string): Promise<void>;
  listNoteTodoBlocks(): Promise<NoteTodoBlockDto[]>;

  // note attachments
  addNoteAttachment(pageUuid: string, mime: string, filename: string, bytes: Uint8Array): Promise<string>;
  noteAttachmentMeta(uuid: string): Promise<NoteAttachmentMetaDto>;
  noteAttachmentData(uuid: string): Promise<Uint8Array>;
  deleteNoteAttachment(uuid: string): Promise<void>;

  // search and history
  searchNotes(query: string): Promise<NoteSearchHitDto[]>;
  searchAll(query: string): Promise<SearchHitDto[]>;
  getHistoryFeed(options?: { beforeId?: number | null; limit?: number; entityTypes?: string[] }): Promise<HistoryEntryDto[]>;
  getEntityHistory(uuid: string, options?: HistoryPage): Promise<HistoryEntryDto[]>;

  // tags
  listNoteTags(): Promise<NoteTagDto[]>;
  addNoteTag(name: string, color: string | null): Promise<string>;
  updateNoteTag(uuid: string, name: string, color: string | null): Promise<void>;
  deleteNoteTag(uuid: string): Promise<void>;
  listNotePageTags(): Promise<NotePageTagDto[]>;
  addNotePageTag(pageUuid: string, tagUuid: string): Promise<void>;
  removeNotePageTag(pageUuid: string, tagUuid: string): Promise<void>;
  listEntityTags(): Promise<EntityTagDto[]>;
  addEntityTag(entityKind: string, entityUuid: string, tagUuid: string): Promise<void>;
  removeEntityTag(entityKind: string, entityUuid: string, tagUuid: string): Promise<void>;

  // note databases
  listNoteDbTables(pageUuid: string): Promise<NoteDbTableDto[]>;
  addNoteDbTable(pageUuid: string, name: string): Promise<string>;
  updateNoteDbTable(uuid: string, changes: NoteDbTableChanges): Promise<void>;
  deleteNoteDbTable(uuid: string): Promise<void>;
  listNoteDbFields(tableUuid: string): Promise<NoteDbFieldDto[]>;
  addNoteDbField(tableUuid: string, name: string, fieldType: string, config: string): Promise<string>;
  updateNoteDbField(uuid: string, changes: NoteDbFieldChanges): Promise<void>;
  deleteNoteDbField(uuid: string): Promise<void>;
  listNoteDbRows(tableUuid: string): Promise<NoteDbRowDto[]>;
  addNoteDbRow(tableUuid: string, data: string): Promise<string>;
  updateNoteDbRow(uuid: string, changes: NoteDbRowChanges): Promise<void>;
  deleteNoteDbRow(uuid: string): Promise<void>;
  listNoteDbViews(pageUuid: string): Promise<NoteDbViewDto[]>;
  addNoteDbView(pageUuid: string, name: string, viewType: string, config: string): Promise<string>;
  updateNoteDbView(uuid: string, changes: NoteDbViewChanges): Promise<void>;
  deleteNoteDbView(uuid: string): Promise<void>;

  // vaults
  listVaults(): Promise<VaultDto[]>;
  listVaultMembers(uuid: string): Promise<string[]>;
  createVault(name: string, password: string, apps: string[]): Promise<VaultCreated>;
  unlockVault(uuid: string, password: string): Promise<void>;
  unlockVaultWithRecovery(uuid: string, recoveryCode: string): Promise<void>;
  relockVault(uuid: string): Promise<void>;
  changeVaultPassword(uuid: string, currentPassword: string, newPassword: string): Promise<void>;
  changeVaultPasswordWithRecovery(uuid: string, recoveryCode: string, newPassword: string): Promise<void>;
  updateVaultSettings(uuid: string, changes: VaultSettingsChanges): Promise<void>;
  deleteVault(uuid: string): Promise<void>;
  secureContainer(vaultUuid: string, containerType: string, containerUuid: string): Promise<void>;
  unsecureContainer(vaultUuid: string, containerType: string, containerUuid: string): Promise<void>;

  // local mail
  listEmailAccounts(): Promise<EmailAccountDto[]>;
  listEmailFolders(accountId: number): Promise<EmailFolderDto[]>;
  listEmailMessages(folderId: number, offset: number, limit: number): Promise<EmailMessageDto[]>;
  countEmailMessages(folderId: number): Promise<number>;
  getEmailMessage(messageId: number): Promise<EmailMessageDto>;
  listEmailAttachments(messageId: number): Promise<EmailAttachmentDto[]>;
  listEmailDrafts(accountId: number): Promise<EmailDraftDto[]>;
  setEmailMessageRead(messageId: number, isRead: boolean): Promise<void>;
  setEmailMessageStarred(messageId: number, isStarred: boolean): Promise<void>;
  moveEmailMessage(messageId: number, targetFolderId: number): Promise<void>;
  deleteEmailMessage(messageId: number): Promise<void>;
  setEmailFolderOfflinePolicy(folderId: number, policy: string, limit: number | null): Promise<void>;
  addEmailDraft(draft: NewEmailDraft): Promise<number>;
  updateEmailDraftContent(draftId: number, draft: EmailDraftContent): Promise<void>;
  queueEmailDraftSend(draftId: number): Promise<void>;
  deleteEmailDraft(draftId: number): Promise<void>;

  // server mail
  mailStatus(): Promise<MailStatus>;
  startMailOAuth(provider: string): Promise<string>;
  disconnectMailAccount(accountUuid: string): Promise<void>;
  mailBodyUrl(messageUuid: string, withImages?: boolean): Promise<string>;
  mailAttachmentUrl(messageUuid: string, attUuid: string): Promise<string>;
  listOnlineMessages(accountUuid: string, folderUuid: string, pageToken: string | null, limit: number): Promise<OnlineMessagePage>;
  getOnlineMessage(accountUuid: string, providerId: string): Promise<OnlineMessage>;
  onlineMessageAction(accountUuid: string, providerId: string, kind: string, targetFolderUuid?: string | null): Promise<void>;

  // storage and error reports
  storageBreakdown(): Promise<Record<string, number>>;
  storageUsage(): Promise<StorageUsage | null>;
  fetchStorageUsage(): Promise<StorageUsage>;
  reportError(report: ErrorReport): Promise<void>;

  // notifications
  requestNotificationPermission(): Promise<boolean>;
  notify(title: string, body: string): Promise<void>;

  // admin console (web edition only)
  adminProbe(): Promise<unknown>;
  adminOverview(): Promise<unknown>;
  adminUsers(...args: unknown[]): Promise<unknown>;
  adminDevices(...args: unknown[]): Promise<unknown>;
  adminMailQueue(...args: unknown[]): Promise<unknown>;
  adminErrors(...args: unknown[]): Promise<unknown>;
  adminSentry(...args: unknown[]): Promise<unknown>;
  adminReleases(...args: unknown[]): Promise<unknown>;
  adminFlags(...args: unknown[]): Promise<unknown>;
  adminSetFlagGlobal(...args: unknown[]): Promise<unknown>;
  adminSetFlagUser(...args: unknown[]): Promise<unknown>;
}

/** The operations only the web edition serves; every other client rejects them. */
export const ADMIN_METHODS = [
  "adminProbe", "adminOverview", "adminUsers", "adminDevices", "adminMailQueue", "adminErrors", "adminSentry",
  "adminReleases", "adminFlags", "adminSetFlagGlobal", "adminSetFlagUser",
] as const satisfies readonly (keyof CalyraApi)[];

/** The method names of CalyraApi, for the defaults the base client installs. */
export const API_METHODS = [
  "login", "register", "logout", "deleteAccount", "currentAuth", "accountStatus", "resendVerification",
  "verifyEmail", "requestPasswordReset", "resetPassword", "featureFlags", "listDevices", "syncNow",
  "exportAccountData", "importAccountDataFromDialog", "saveFile",
  "initialModule", "checkForUpdate", "installUpdate", "openPageUrl", "fetchOfflineContent", "openOfflineCopy",
  "revealExtensionFolder",
  "listLists", "listTasks", "listTasksWithArchived", "openTaskCounts", "dueTaskCounts", "taskCounts", "addTask",
  "addSubtask", "moveTaskInto", "setCompleted", "setArchived", "deleteTask", "setTitle", "setNotes", "setDueDate",
  "setRecurrence", "completeRecurring", "addList", "deleteList", "reorderList", "moveListInto", "renameList",
  "moveTask",
  "listSections", "addSection", "renameSection", "setSectionArchived", "deleteSection", "reorderSection",
  "setTaskSection", "reorderTask",
  "listReadingLists", "listSavedPages", "listSavedPagesWithArchived", "addReadingList", "renameReadingList",
  "deleteReadingList", "addSavedPage", "setPageCompleted", "setPageArchived", "deleteSavedPage", "moveSavedPage",
  "unreadPageCounts",
  "listCalendars", "listEvents", "addCalendar", "addEvent", "deleteEvent", "listEventsInRange",
  "listTasksDueInRange", "listTasksCompletedInRange", "listTasksCreatedInRange", "listSavedPagesCreatedInRange",
  "listSavedPagesCompletedInRange",
  "listProjects", "projectDetail", "addProject", "setProjectName", "setProjectStatus", "deleteProject",
  "addProjectItem", "setProjectItemName", "setProjectItemPercent", "setProjectItemNa", "setProjectItemNotes",
  "setProjectItemDates", "setProjectItemPosition", "moveProjectItem", "deleteProjectItem", "addProjectLink",
  "setProjectLinkLag", "deleteProjectLink",
  "listNotePages", "addNotePage", "setNotePageTitle", "setNotePageIcon", "setNotePageFavorite",
  "setNotePagePosition", "setNotePageParent", "deleteNotePage", "listNoteBlocks", "addNoteBlock",
  "addNoteBlocks", "updateNoteBlock", "deleteNoteBlock", "listNoteTodoBlocks",
  "addNoteAttachment", "noteAttachmentMeta", "noteAttachmentData", "deleteNoteAttachment",
  "searchNotes", "searchAll", "getHistoryFeed", "getEntityHistory",
  "listNoteTags", "addNoteTag", "updateNoteTag", "deleteNoteTag", "listNotePageTags", "addNotePageTag",
  "removeNotePageTag", "listEntityTags", "addEntityTag", "removeEntityTag",
  "listNoteDbTables", "addNoteDbTable", "updateNoteDbTable", "deleteNoteDbTable", "listNoteDbFields",
  "addNoteDbField", "updateNoteDbField", "deleteNoteDbField", "listNoteDbRows", "addNoteDbRow", "updateNoteDbRow",
  "deleteNoteDbRow", "listNoteDbViews", "addNoteDbView", "updateNoteDbView", "deleteNoteDbView",
  "listVaults", "listVaultMembers", "createVault", "unlockVault", "unlockVaultWithRecovery", "relockVault",
  "changeVaultPassword", "changeVaultPasswordWithRecovery", "updateVaultSettings", "deleteVault",
  "secureContainer", "unsecureContainer",
  "listEmailAccounts", "listEmailFolders", "listEmailMessages", "countEmailMessages", "getEmailMessage",
  "listEmailAttachments", "listEmailDrafts", "setEmailMessageRead", "setEmailMessageStarred", "moveEmailMessage",
  "deleteEmailMessage", "setEmailFolderOfflinePolicy", "addEmailDraft", "updateEmailDraftContent",
  "queueEmailDraftSend", "deleteEmailDraft",
  "mailStatus", "startMailOAuth", "disconnectMailAccount", "mailBodyUrl", "mailAttachmentUrl",
  "listOnlineMessages", "getOnlineMessage", "onlineMessageAction",
  "storageBreakdown", "storageUsage", "fetchStorageUsage", "reportError",
  "requestNotificationPermission", "notify",
  ...ADMIN_METHODS,
] as const satisfies readonly (keyof CalyraApi)[];

// Fails to compile when a method of CalyraApi is missing from the list above.
type Unlisted = Exclude<keyof CalyraApi, (typeof API_METHODS)[number]>;
export const API_METHODS_COMPLETE: [Unlisted] extends [never] ? true : Unlisted = true;

// Fails to compile when an admin method of CalyraApi is missing from ADMIN_METHODS.
type UnlistedAdmin = Exclude<Extract<keyof CalyraApi, `admin${string}`>, (typeof ADMIN_METHODS)[number]>;
export const ADMIN_METHODS_COMPLETE: [UnlistedAdmin] extends [never] ? true : UnlistedAdmin = true;
