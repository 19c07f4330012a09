// The client inside the desktop window: every method invokes one native
// command by name with exactly its argument keys (an absent optional is sent
// as null, never left out).
//
// After a command succeeds, the client follows the after-change table
// (afterChange.ts) by the command's name; a failed command rejects with its
// error string and neither step runs.

import type {
  EmailDraftContent,
  HistoryPage,
  NewEmailDraft,
  NewProjectItem,
  NoteDbFieldChanges,
  NoteDbRowChanges,
  NoteDbTableChanges,
  NoteDbViewChanges,
  VaultSettingsChanges,
} from "./api";
import { afterChange, ANYTHING, followChange, NOTHING, type Change } from "./afterChange";
import { invoke, isPermissionGranted, listen, requestPermission, showNotification } from "./bridge";
import { CalyraClient } from "./client";
import { todayLocal } from "./dates";
import { detectPlatform, NATIVE_PLATFORM, nativeCapabilities, type Capabilities } from "./platform";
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
  SyncStatus,
  TaskCountsDto,
  TaskDto,
  VaultCreated,
  VaultDto,
} from "./types";

type Args = Record<string, unknown>;

const orNull = <T>(value: T | undefined): T | null => (value === undefined ? null : value);

export class NativeClient extends CalyraClient {
  readonly platform = NATIVE_PLATFORM;
  readonly capabilities: Capabilities = nativeCapabilities(detectPlatform());

  /** The last status and warning, as one text, to tell a repeated status. */
  private lastStatus = "idle\u0000";
  /** Whether the sync loop's pass is under way ("syncing" seen, its outcome not yet). */
  private passOpen = false;

  constructor() {
    super();
    listen("changed", () => this.emitChange()).catch(() => {});
    listen<Partial<SyncStatus> | null>("sync-status", ({ payload }) => {
      this.status = payload?.status ?? "idle";
      this.warningDetail = payload?.warning ?? null;
      this.emitChange(this.statusChange(payload));
    }).catch(() => {});
  }

  /**
   * What a status can tell of the stored data. Every subscriber hears of it
   * all the same; a live query reads again only when data may have changed:
   *   - a status that says whether its pull applied anything (sync_now's) says so;
   *   - "syncing" starts the loop's pass, which has applied nothing yet;
   *   - the outcome of that pass follows "changed" when its pull applied anything;
   *   - the same status again with no pass between brings nothing new;
   *   - any other status (a sign-in's, a sign-out's) may come with anything.
   */
  private statusChange(payload: Partial<SyncStatus> | null): Change {
    const status = payload?.status ?? "idle";
    const key = `${status}\u0000${payload?.warning ?? ""}`;
    const repeated = key === this.lastStatus;
    this.lastStatus = key;
    if (typeof payload?.applied === "boolean") return payload.applied ? ANYTHING : NOTHING;
    if (status === "syncing") {
      this.passOpen = true;
      return NOTHING;
    }
    if (this.passOpen) {
      this.passOpen = false;
      return NOTHING;
    }
    return repeated ? NOTHING : ANYTHING;
  }

  /** Invokes `command` and, once it has succeeded, runs what the after-change table asks for. */
  private async run<T>(command: string, args?: Args): Promise<T> {
    const owners = this.noteCall(command);
    let result: T;
    try {
      result = await invoke<T>(command, args);
    } finally {
      this.noteAnswered(owners);
    }
    followChange(this, afterChange(command), command);
    return result;
  }

  // ---- account and sign-in ----

  login(email: string, password: string): Promise<AccountUser> {
    return this.run("login", { email, password });
  }
  register(email: string, password: string): Promise<AccountUser> {
    return this.run("register", { email, password });
  }
  logout(): Promise<void> {
    return this.run("logout");
  }
  deleteAccount(password: string): Promise<void> {
    return this.run("delete_account", { password });
  }
  currentAuth(): Promise<AccountUser | null> {
    return this.run("current_auth");
  }
  accountStatus(): Promise<AccountStatus> {
    return this.run("account_status");
  }
  resendVerification(): Promise<void> {
    return this.run("resend_verification");
  }
  verifyEmail(token: string): Promise<void> {
    return this.run("verify_email", { token });
  }
  requestPasswordReset(email: string): Promise<void> {
    return this.run("request_password_reset", { email });
  }
  resetPassword(token: string, newPassword: string): Promise<void> {
    return this.run("reset_password", { token, newPassword });
  }
  featureFlags(): Promise<string[]> {
    return this.run("feature_flags");
  }
  listDevices(): Promise<DeviceInfo[]> {
    return this.run("list_devices");
  }
  syncNow(): Promise<void> {
    return this.run("sync_now");
  }

  // ---- account data and files ----

  async exportAccountData(): Promise<void> {
    await this.run("export_account_data");
  }
  importAccountDataFromDialog(): Promise<ImportSummary | null> {
    return this.run("import_account_data");
  }
  saveFile(name: string, data: string | Uint8Array, mime: string): Promise<unknown> {
    const bytes = typeof data === "string" ? new TextEncoder().encode(data) : data;
    return invoke("save_file", bytes, { "x-filename": encodeURIComponent(name), "x-mime": mime });
  }

  // ---- updates and desktop ----

  async initialModule(): Promise<string | null> {
    try {
      return (await this.run<string | null>("cli_module")) || null;
    } catch {
      return null;
    }
  }
  async checkForUpdate(): Promise<string | null> {
    try {
      return (await this.run<string | null>("check_update")) || null;
    } catch {
      return null;
    }
  }
  installUpdate(): Promise<void> {
    return this.run("install_update");
  }
  openPageUrl(url: string): Promise<void> {
    return this.run("open_external_url", { url });
  }
  fetchOfflineContent(pageUuid: string): Promise<string> {
    return this.run("read_offline_page", { pageUuid });
  }
  revealExtensionFolder(): Promise<string | null> {
    return this.run("reveal_extension_folder");
  }

  // ---- task lists and tasks ----

  listLists(): Promise<ListDto[]> {
    return this.run("list_lists");
  }
  listTasks(listId: number): Promise<TaskDto[]> {
    return this.run("list_tasks", { listId });
  }
  listTasksWithArchived(listId: number): Promise<TaskDto[]> {
    return this.run("list_tasks_with_archived", { listId });
  }
  openTaskCounts(): Promise<CountsById> {
    return this.run("open_task_counts");
  }
  dueTaskCounts(today: string): Promise<CountsById> {
    return this.run("due_task_counts", { today });
  }
  taskCounts(): Promise<Record<string, TaskCountsDto>> {
    return this.run("task_counts");
  }
  addTask(listId: number, title: string, options: { sectionId?: number | null; dueDate?: string | null } = {}): Promise<number> {
    return this.run("add_task", { listId, title, sectionId: orNull(options.sectionId), dueDate: orNull(options.dueDate) });
  }
  addSubtask(parentId: number, title: string): Promise<number> {
    return this.run("add_subtask", { parentId, title });
  }
  moveTaskInto(taskId: number, parentId: number | null, position: number): Promise<void> {
    return this.run("move_task_into", { taskId, parentId: orNull(parentId), position });
  }
  setCompleted(taskId: number, completed: boolean): Promise<void> {
    return this.run("set_completed", { taskId, completed, completedOn: todayLocal() });
  }
  setArchived(taskId: number, archived: boolean): Promise<void> {
    return this.run("set_archived", { taskId, archived });
  }
  deleteTask(taskId: number): Promise<void> {
    return this.run("delete_task", { taskId });
  }
  setTitle(taskId: number, title: string): Promise<void> {
    return this.run("set_title", { taskId, title });
  }
  setNotes(taskId: number, notes: string): Promise<void> {
    return this.run("set_notes", { taskId, notes });
  }
  setDueDate(taskId: number, date: string | null): Promise<void> {
    return this.run("set_due_date", { taskId, date: orNull(date) });
  }
  setRecurrence(taskId: number, recurrence: string | null): Promise<void> {
    return this.run("set_recurrence", { taskId, recurrence: orNull(recurrence) });
  }
  completeRecurring(taskId: number, nextDueDate: string): Promise<number> {
    return this.run("complete_recurring", { taskId, nextDueDate, completedOn: todayLocal() });
  }
  addList(name: string, kind: ListKind = "list"): Promise<number> {
    return this.run("add_task_list", { name, kind });
  }
  deleteList(listId: number): Promise<void> {
    return this.run("delete_task_list", { listId });
  }
  reorderList(draggedId: number, targetId: number, before: boolean): Promise<void> {
    return this.run("reorder_list", { draggedId, targetId, before });
  }
  moveListInto(draggedId: number, newParentId: number): Promise<void> {
    return this.run("move_list_into", { draggedId, newParentId });
  }
  renameList(listId: number, name: string): Promise<void> {
    return this.run("rename_task_list", { listId, name });
  }
  moveTask(taskId: number, targetListId: number): Promise<void> {
    return this.run("move_task", { taskId, targetListId });
  }

  // ---- sections ----

  listSections(listId: number): Promise<SectionDto[]> {
    return this.run("list_sections", { listId });
  }
  addSection(listId: number, name: string): Promise<number> {
    return this.run("add_section", { listId, name });
  }
  renameSection(sectionId: number, name: string): Promise<void> {
    return this.run("rename_section", { sectionId, name });
  }
  setSectionArchived(sectionId: number, archived: boolean): Promise<void> {
    return this.run("set_section_archived", { sectionId, archived });
  }
  deleteSection(sectionId: number): Promise<void> {
    return this.run("delete_section", { sectionId });
  }
  reorderSection(draggedId: number, targetId: number, before: boolean): Promise<void> {
    return this.run("reorder_section", { draggedId, targetId, before });
  }
  setTaskSection(taskId: number, sectionId: number | null): Promise<void> {
    return this.run("set_task_section", { taskId, sectionId: orNull(sectionId) });
  }
  reorderTask(draggedId: number, targetId: number, before: boolean): Promise<void> {
    return this.run("reorder_task", { draggedId, targetId, before });
  }

  // ---- reading ----

  listReadingLists(): Promise<ReadingListDto[]> {
    return this.run("list_reading_lists");
  }
  listSavedPages(readingListId: number): Promise<SavedPageDto[]> {
    return this.run("list_saved_pages", { readingListId });
  }
  listSavedPagesWithArchived(readingListId: number): Promise<SavedPageDto[]> {
    return this.run("list_saved_pages_with_archived", { readingListId });
  }
  addReadingList(name: string): Promise<number> {
    return this.run("add_reading_list", { name });
  }
  renameReadingList(listId: number, name: string): Promise<void> {
    return this.run("rename_reading_list", { listId, name });
  }
  deleteReadingList(listId: number): Promise<void> {
    return this.run("delete_reading_list", { listId });
  }
  addSavedPage(readingListId: number, url: string, title: string): Promise<number> {
    return this.run("add_saved_page", { readingListId, url, title });
  }
  setPageCompleted(pageId: number, completed: boolean): Promise<void> {
    return this.run("set_page_completed", { pageId, completed, completedOn: todayLocal() });
  }
  setPageArchived(pageId: number, archived: boolean): Promise<void> {
    return this.run("set_page_archived", { pageId, archived });
  }
  deleteSavedPage(pageId: number): Promise<void> {
    return this.run("delete_saved_page", { pageId });
  }
  moveSavedPage(pageId: number, targetListId: number): Promise<void> {
    return this.run("move_saved_page", { pageId, targetListId });
  }
  unreadPageCounts(): Promise<CountsById> {
    return this.run("unread_page_counts");
  }

  // ---- calendar and date ranges ----

  listCalendars(): Promise<CalendarDto[]> {
    return this.run("list_calendars");
  }
  listEvents(calendarId: number): Promise<EventDto[]> {
    return this.run("list_events", { calendarId });
  }
  addCalendar(name: string): Promise<number> {
    return this.run("add_calendar", { name });
  }
  addEvent(calendarId: number, title: string, startAt: string): Promise<number> {
    return this.run("add_event", { calendarId, title, startAt });
  }
  deleteEvent(eventId: number): Promise<void> {
    return this.run("delete_event", { eventId });
  }
  listEventsInRange(from: string, to: string): Promise<EventDto[]> {
    return this.run("list_events_in_range", { from, to });
  }
  listTasksDueInRange(from: string, to: string): Promise<TaskDto[]> {
    return this.run("list_tasks_due_in_range", { from, to });
  }
  listTasksCompletedInRange(from: string, to: string): Promise<TaskDto[]> {
    return this.run("list_tasks_completed_in_range", { from, to });
  }
  listTasksCreatedInRange(from: string, to: string): Promise<TaskDto[]> {
    return this.run("list_tasks_created_in_range", { from, to });
  }
  listSavedPagesCreatedInRange(from: string, to: string): Promise<SavedPageDto[]> {
    return this.run("list_saved_pages_created_in_range", { from, to });
  }
  listSavedPagesCompletedInRange(from: string, to: string): Promise<SavedPageDto[]> {
    return this.run("list_saved_pages_completed_in_range", { from, to });
  }

  // ---- projects ----

  listProjects(): Promise<ProjectDto[]> {
    return this.run("list_projects");
  }
  projectDetail(projectId: number): Promise<ProjectDetailDto> {
    return this.run("project_detail", { projectId });
  }
  addProject(name: string): Promise<number> {
    return this.run("add_project", { name });
  }
  setProjectName(projectId: number, name: string): Promise<void> {
    return this.run("set_project_name", { projectId, name });
  }
  setProjectStatus(projectId: number, status: string): Promise<void> {
    return this.run("set_project_status", { projectId, status });
  }
  deleteProject(projectId: number): Promise<void> {
    return this.run("delete_project", { projectId });
  }
  async addProjectItem(item: NewProjectItem): Promise<void> {
    await this.run("add_project_item", {
      uuid: orNull(item.uuid),
      projectId: item.projectId,
      parentUuid: orNull(item.parentUuid),
      name: item.name,
      startDate: orNull(item.startDate),
      endDate: orNull(item.endDate),
      isMilestone: item.isMilestone ?? false,
      percentComplete: item.percentComplete ?? 0,
      position: orNull(item.position),
    });
  }
  setProjectItemName(uuid: string, name: string): Promise<void> {
    return this.run("set_project_item_name", { uuid, name });
  }
  setProjectItemPercent(uuid: string, percent: number): Promise<void> {
    return this.run("set_project_item_percent", { uuid, percent });
  }
  setProjectItemNa(uuid: string, notApplicable: boolean, percent?: number | null): Promise<void> {
    return this.run("set_project_item_na", { uuid, notApplicable, percent: orNull(percent) });
  }
  setProjectItemNotes(uuid: string, notes: string): Promise<void> {
    return this.run("set_project_item_notes", { uuid, notes });
  }
  setProjectItemDates(uuid: string, startDate: string | null, endDate: string | null, isMilestone: boolean): Promise<void> {
    return this.run("set_project_item_dates", { uuid, startDate: orNull(startDate), endDate: orNull(endDate), isMilestone });
  }
  setProjectItemPosition(uuid: string, position: number): Promise<void> {
    return this.run("set_project_item_position", { uuid, position });
  }
  moveProjectItem(uuid: string, parentUuid: string | null, position: number): Promise<void> {
    return this.run("move_project_item", { uuid, parentUuid: orNull(parentUuid), position });
  }
  deleteProjectItem(uuid: string): Promise<void> {
    return this.run("delete_project_item", { uuid });
  }
  addProjectLink(predUuid: string, succUuid: string, lagDays: number): Promise<string> {
    return this.run("add_project_link", { predUuid, succUuid, lagDays });
  }
  setProjectLinkLag(uuid: string, lagDays: number): Promise<void> {
    return this.run("set_project_link_lag", { uuid, lagDays });
  }
  deleteProjectLink(uuid: string): Promise<void> {
    return this.run("delete_project_link", { uuid });
  }

  // ---- note pages and blocks ----

  listNotePages(): Promise<NotePageDto[]> {
    return this.run("list_note_pages");
  }
  addNotePage(parentUuid: string | null, title: string, kind: NotePageKind = "page", uuid?: string | null): Promise<string> {
    return this.run("add_note_page", { parentUuid: orNull(parentUuid), title, kind, uuid: orNull(uuid) });
  }
  setNotePageTitle(uuid: string, title: string): Promise<void> {
    return this.run("set_note_page_title", { uuid, title });
  }
  setNotePageIcon(uuid: string, icon: string | null): Promise<void> {
    return this.run("set_note_page_icon", { uuid, icon: orNull(icon) });
  }
  setNotePageFavorite(uuid: string, favorite: boolean): Promise<void> {
    return this.run("set_note_page_favorite", { uuid, favorite });
  }
  setNotePagePosition(uuid: string, position: number): Promise<void> {
    return this.run("set_note_page_position", { uuid, position });
  }
  setNotePageParent(uuid: string, parentUuid: string | null): Promise<void> {
    return this.run("set_note_page_parent", { uuid, parentUuid: orNull(parentUuid) });
  }
  deleteNotePage(uuid: string): Promise<void> {
    return this.run("delete_note_page", { uuid });
  }
  listNoteBlocks(pageUuid: string): Promise<NoteBlockDto[]> {
    return this.run("list_note_blocks", { pageUuid });
  }
  addNoteBlock(uuid: string, pageUuid: string, blockType: string, content: string, plainText: string, position: number): Promise<void> {
    return this.run("add_note_block", { uuid, pageUuid, blockType, content, plainText, position });
  }
  addNoteBlocks(pageUuid: string, blocks: string): Promise<void> {
    return this.run("add_note_blocks", { pageUuid, blocks });
  }
  updateNoteBlock(uuid: string, content: string, plainText: string, blockType: string, position: number): Promise<void> {
    return this.run("update_note_block", { uuid, content, plainText, blockType, position });
  }
  deleteNoteBlock(uuid: string): Promise<void> {
    return this.run("delete_note_block", { uuid });
  }
  listNoteTodoBlocks(): Promise<NoteTodoBlockDto[]> {
    return this.run("list_note_todo_blocks");
  }

  // ---- note attachments ----

  addNoteAttachment(pageUuid: string, mime: string, filename: string, bytes: Uint8Array): Promise<string> {
    return this.run("add_note_attachment", { pageUuid, mime, filename, data: Array.from(bytes) });
  }
  noteAttachmentMeta(uuid: string): Promise<NoteAttachmentMetaDto> {
    return this.run("note_attachment_meta", { uuid });
  }
  async noteAttachmentData(uuid: string): Promise<Uint8Array> {
    return Uint8Array.from(await this.run<number[]>("note_attachment_data", { uuid }));
  }
  deleteNoteAttachment(uuid: string): Promise<void> {
    return this.run("delete_note_attachment", { uuid });
  }

  // ---- search and history ----

  searchNotes(query: string): Promise<NoteSearchHitDto[]> {
    return this.run("search_notes", { query });
  }
  searchAll(query: string): Promise<SearchHitDto[]> {
    return this.run("search_all", { query });
  }
  getHistoryFeed(options: { beforeId?: number | null; limit?: number; entityTypes?: string[] } = {}): Promise<HistoryEntryDto[]> {
    return this.run("history_feed", {
      beforeId: orNull(options.beforeId),
      // the command needs a limit; an absent one takes the entity history's page size
      limit: options.limit ?? 100,
      entityTypes: options.entityTypes ?? [],
    });
  }
  getEntityHistory(uuid: string, options: HistoryPage = {}): Promise<HistoryEntryDto[]> {
    return this.run("entity_history", { uuid, beforeId: orNull(options.beforeId), limit: options.limit ?? 100 });
  }

  // ---- tags ----

  listNoteTags(): Promise<NoteTagDto[]> {
    return this.run("list_note_tags");
  }
  addNoteTag(name: string, color: string | null): Promise<string> {
    return this.run("add_note_tag", { name, color: orNull(color) });
  }
  updateNoteTag(uuid: string, name: string, color: string | null): Promise<void> {
    return this.run("update_note_tag", { uuid, name, color: orNull(color) });
  }
  deleteNoteTag(uuid: string): Promise<void> {
    return this.run("delete_note_tag", { uuid });
  }
  listNotePageTags(): Promise<NotePageTagDto[]> {
    return this.run("list_note_page_tags");
  }
  addNotePageTag(pageUuid: string, tagUuid: string): Promise<void> {
    return this.run("add_note_page_tag", { pageUuid, tagUuid });
  }
  removeNotePageTag(pageUuid: string, tagUuid: string): Promise<void> {
    return this.run("remove_note_page_tag", { pageUuid, tagUuid });
  }
  listEntityTags(): Promise<EntityTagDto[]> {
    return this.run("list_entity_tags");
  }
  addEntityTag(entityKind: string, entityUuid: string, tagUuid: string): Promise<void> {
    return this.run("add_entity_tag", { entityKind, entityUuid, tagUuid });
  }
  removeEntityTag(entityKind: string, entityUuid: string, tagUuid: string): Promise<void> {
    return this.run("remove_entity_tag", { entityKind, entityUuid, tagUuid });
  }

  // ---- note databases ----

  listNoteDbTables(pageUuid: string): Promise<NoteDbTableDto[]> {
    return this.run("list_note_db_tables", { pageUuid });
  }
  addNoteDbTable(pageUuid: string, name: string): Promise<string> {
    return this.run("add_note_db_table", { pageUuid, name });
  }
  updateNoteDbTable(uuid: string, changes: NoteDbTableChanges): Promise<void> {
    return this.run("update_note_db_table", {
      uuid,
      name: orNull(changes.name),
      visible: orNull(changes.visible),
      position: orNull(changes.position),
    });
  }
  deleteNoteDbTable(uuid: string): Promise<void> {
    return this.run("delete_note_db_table", { uuid });
  }
  listNoteDbFields(tableUuid: string): Promise<NoteDbFieldDto[]> {
    return this.run("list_note_db_fields", { tableUuid });
  }
  addNoteDbField(tableUuid: string, name: string, fieldType: string, config: string): Promise<string> {
    return this.run("add_note_db_field", { tableUuid, name, fieldType, config });
  }
  updateNoteDbField(uuid: string, changes: NoteDbFieldChanges): Promise<void> {
    return this.run("update_note_db_field", {
      uuid,
      name: orNull(changes.name),
      fieldType: orNull(changes.fieldType),
      config: orNull(changes.config),
      position: orNull(changes.position),
    });
  }
  deleteNoteDbField(uuid: string): Promise<void> {
    return this.run("delete_note_db_field", { uuid });
  }
  listNoteDbRows(tableUuid: string): Promise<NoteDbRowDto[]> {
    return this.run("list_note_db_rows", { tableUuid });
  }
  addNoteDbRow(tableUuid: string, data: string): Promise<string> {
    return this.run("add_note_db_row", { tableUuid, data });
  }
  updateNoteDbRow(uuid: string, changes: NoteDbRowChanges): Promise<void> {
    return this.run("update_note_db_row", { uuid, data: orNull(changes.data), position: orNull(changes.position) });
  }
  deleteNoteDbRow(uuid: string): Promise<void> {
    return this.run("delete_note_db_row", { uuid });
  }
  listNoteDbViews(pageUuid: string): Promise<NoteDbViewDto[]> {
    return this.run("list_note_db_views", { pageUuid });
  }
  addNoteDbView(pageUuid: string, name: string, viewType: string, config: string): Promise<string> {
    return this.run("add_note_db_view", { pageUuid, name, viewType, config });
  }
  updateNoteDbView(uuid: string, changes: NoteDbViewChanges): Promise<void> {
    return this.run("update_note_db_view", {
      uuid,
      name: orNull(changes.name),
      viewType: orNull(changes.viewType),
      config: orNull(changes.config),
      visible: orNull(changes.visible),
      isDefault: orNull(changes.isDefault),
      position: orNull(changes.position),
    });
  }
  deleteNoteDbView(uuid: string): Promise<void> {
    return this.run("delete_note_db_view", { uuid });
  }

  // ---- vaults ----

  listVaults(): Promise<VaultDto[]> {
    return this.run("list_vaults");
  }
  listVaultMembers(uuid: string): Promise<string[]> {
    return this.run("list_vault_members", { uuid });
  }
  createVault(name: string, password: string, apps: string[]): Promise<VaultCreated> {
    return this.run("create_vault", { name, password, apps });
  }
  unlockVault(uuid: string, password: string): Promise<void> {
    return this.run("unlock_vault", { uuid, password });
  }
  unlockVaultWithRecovery(uuid: string, recoveryCode: string): Promise<void> {
    return this.run("unlock_vault_with_recovery", { uuid, recoveryCode });
  }
  relockVault(uuid: string): Promise<void> {
    return this.run("relock_vault", { uuid });
  }
  changeVaultPassword(uuid: string, currentPassword: string, newPassword: string): Promise<void> {
    return this.run("change_vault_password", { uuid, currentPassword, newPassword });
  }
  changeVaultPasswordWithRecovery(uuid: string, recoveryCode: string, newPassword: string): Promise<void> {
    return this.run("change_vault_password_with_recovery", { uuid, recoveryCode, newPassword });
  }
  updateVaultSettings(uuid: string, changes: VaultSettingsChanges): Promise<void> {
    return this.run("update_vault_settings", {
      uuid,
      name: orNull(changes.name),
      autoRelockSecs: orNull(changes.autoRelockSecs),
      apps: orNull(changes.apps),
    });
  }
  deleteVault(uuid: string): Promise<void> {
    return this.run("delete_vault", { uuid });
  }
  secureContainer(vaultUuid: string, containerType: string, containerUuid: string): Promise<void> {
    return this.run("secure_container", { vaultUuid, containerType, containerUuid });
  }
  unsecureContainer(vaultUuid: string, containerType: string, containerUuid: string): Promise<void> {
    return this.run("unsecure_container", { vaultUuid, containerType, containerUuid });
  }

  // ---- local mail ----

  listEmailAccounts(): Promise<EmailAccountDto[]> {
    return this.run("list_email_accounts");
  }
  listEmailFolders(accountId: number): Promise<EmailFolderDto[]> {
    return this.run("list_email_folders", { accountId });
  }
  listEmailMessages(folderId: number, offset: number, limit: number): Promise<EmailMessageDto[]> {
    return this.run("list_email_messages", { folderId, offset, limit });
  }
  countEmailMessages(folderId: number): Promise<number> {
    return this.run("count_email_messages", { folderId });
  }
  getEmailMessage(messageId: number): Promise<EmailMessageDto> {
    return this.run("get_email_message", { messageId });
  }
  listEmailAttachments(messageId: number): Promise<EmailAttachmentDto[]> {
    return this.run("list_email_attachments", { messageId });
  }
  listEmailDrafts(accountId: number): Promise<EmailDraftDto[]> {
    return this.run("list_email_drafts", { accountId });
  }
  setEmailMessageRead(messageId: number, isRead: boolean): Promise<void> {
    return this.run("set_email_message_read", { messageId, isRead });
  }
  setEmailMessageStarred(messageId: number, isStarred: boolean): Promise<void> {
    return this.run("set_email_message_starred", { messageId, isStarred });
  }
  moveEmailMessage(messageId: number, targetFolderId: number): Promise<void> {
    return this.run("move_email_message", { messageId, targetFolderId });
  }
  deleteEmailMessage(messageId: number): Promise<void> {
    return this.run("delete_email_message", { messageId });
  }
  setEmailFolderOfflinePolicy(folderId: number, policy: string, limit: number | null): Promise<void> {
    return this.run("set_email_folder_offline_policy", { folderId, policy, limit: orNull(limit) });
  }
  addEmailDraft(draft: NewEmailDraft): Promise<number> {
    return this.run("add_email_draft", {
      accountId: draft.accountId,
      ...addressTexts(draft),
      subject: draft.subject,
      bodyText: draft.bodyText,
      bodyHtml: draft.bodyHtml,
      replyKind: draft.replyKind,
      inReplyToProviderMessageId: orNull(draft.inReplyToProviderMessageId),
      inReplyToThreadId: orNull(draft.inReplyToThreadId),
    });
  }
  updateEmailDraftContent(draftId: number, draft: EmailDraftContent): Promise<void> {
    return this.run("update_email_draft_content", {
      draftId,
      ...addressTexts(draft),
      subject: draft.subject,
      bodyText: draft.bodyText,
      bodyHtml: draft.bodyHtml,
    });
  }
  queueEmailDraftSend(draftId: number): Promise<void> {
    return this.run("queue_email_draft_send", { draftId });
  }
  deleteEmailDraft(draftId: number): Promise<void> {
    return this.run("delete_email_draft", { draftId });
  }

  // ---- server mail ----

  mailStatus(): Promise<MailStatus> {
    return this.run("mail_status");
  }
  startMailOAuth(provider: string): Promise<string> {
    return this.run("start_mail_oauth", { provider });
  }
  disconnectMailAccount(accountUuid: string): Promise<void> {
    return this.run("disconnect_mail_account", { accountUuid });
  }
  async mailBodyUrl(messageUuid: string, withImages = false): Promise<string> {
    const url = await this.run<string>("mail_body_token", { messageUuid });
    return withImages ? `${url}&images=1` : url;
  }
  mailAttachmentUrl(messageUuid: string, attUuid: string): Promise<string> {
    return this.run("mail_attachment_token", { messageUuid, attUuid });
  }
  listOnlineMessages(accountUuid: string, folderUuid: string, pageToken: string | null, limit: number): Promise<OnlineMessagePage> {
    return this.run("list_online_messages", { accountUuid, folderUuid, pageToken: orNull(pageToken), limit });
  }
  getOnlineMessage(accountUuid: string, providerId: string): Promise<OnlineMessage> {
    return this.run("get_online_message", { accountUuid, providerId });
  }
  async onlineMessageAction(accountUuid: string, providerId: string, kind: string, targetFolderUuid?: string | null): Promise<void> {
    await this.run("online_message_action", { accountUuid, providerId, kind, targetFolderUuid: orNull(targetFolderUuid) });
  }

  // ---- storage and error reports ----

  storageBreakdown(): Promise<Record<string, number>> {
    return this.run("storage_breakdown");
  }
  storageUsage(): Promise<StorageUsage | null> {
    return this.run("storage_usage");
  }
  fetchStorageUsage(): Promise<StorageUsage> {
    return this.run("fetch_storage_usage");
  }
  async reportError(report: ErrorReport): Promise<void> {
    try {
      await this.run("report_error", { report });
    } catch {
      // a report that cannot be sent is not retried
    }
  }

  // ---- notifications ----

  async requestNotificationPermission(): Promise<boolean> {
    if (await isPermissionGranted()) return true;
    return (await requestPermission()) === "granted";
  }
  async notify(title: string, body: string): Promise<void> {
    if (await isPermissionGranted()) showNotification(title, body);
  }
}

function addressTexts(draft: EmailDraftContent): { toAddrs: string; ccAddrs: string; bccAddrs: string } {
  return {
    toAddrs: JSON.stringify(draft.toAddrs),
    ccAddrs: JSON.stringify(draft.ccAddrs),
    bccAddrs: JSON.stringify(draft.bccAddrs),
  };
}
