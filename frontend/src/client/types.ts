// The records the native commands answer with, as the interface receives
// them: camelCase keys (StorageUsage alone keeps the server's snake_case);
// ids, counts, positions and sizes are integers; an absent optional is null.

export interface TaskDto {
  id: number;
  uuid: string;
  listId: number;
  title: string;
  completed: boolean;
  completedAt: string | null;
  dueDate: string | null;
  position: number;
  sectionId: number | null;
  archivedAt: string | null;
  notes: string;
  /** JSON text of the recurrence rule */
  recurrence: string | null;
  parentId: number | null;
  autoCompleted: boolean;
}

export interface TaskCountsDto {
  open: number;
  total: number;
}

export type ListKind = "list" | "group";

export interface ListDto {
  id: number;
  uuid: string;
  name: string;
  parentId: number | null;
  position: number;
  kind: ListKind;
}

export interface SectionDto {
  id: number;
  uuid: string;
  listId: number;
  name: string;
  position: number;
  archivedAt: string | null;
}

export interface CalendarDto {
  id: number;
  uuid: string;
  name: string;
  color: string | null;
}

export interface EventDto {
  id: number;
  uuid: string;
  calendarId: number;
  title: string;
  startAt: string;
  endAt: string;
  allDay: boolean;
  notes: string;
}

export interface ProjectDto {
  id: number;
  uuid: string;
  name: string;
  description: string;
  status: string;
  position: number;
}

export interface ProjectItemDto {
  uuid: string;
  parentUuid: string | null;
  name: string;
  startDate: string | null;
  endDate: string | null;
  isMilestone: boolean;
  percentComplete: number;
  notApplicable: boolean;
  notes: string;
  position: number;
}

export interface ProjectLinkDto {
  uuid: string;
  predUuid: string;
  succUuid: string;
  lagDays: number;
}

export interface ProjectDetailDto {
  items: ProjectItemDto[];
  links: ProjectLinkDto[];
}

export type NotePageKind = "page" | "folder" | "database";

export interface NotePageDto {
  uuid: string;
  parentUuid: string | null;
  title: string;
  icon: string | null;
  favorite: boolean;
  position: number;
  kind: NotePageKind;
  updatedAt: string;
}

export interface NoteBlockDto {
  uuid: string;
  pageUuid: string;
  blockType: string;
  /** JSON text */
  content: string;
  plainText: string;
  position: number;
  updatedAt: string;
}

export interface NoteTodoBlockDto {
  blockUuid: string;
  pageUuid: string;
  pageTitle: string;
  blockType: string;
  content: string;
  position: number;
}

export interface NoteTagDto {
  uuid: string;
  name: string;
  color: string;
  position: number;
  updatedAt: string;
}

export interface NotePageTagDto {
  uuid: string;
  pageUuid: string;
  tagUuid: string;
}

export interface EntityTagDto {
  uuid: string;
  entityKind: string;
  entityUuid: string;
  tagUuid: string;
}

export interface NoteAttachmentMetaDto {
  uuid: string;
  pageUuid: string;
  mime: string;
  filename: string;
  sizeBytes: number;
}

export interface NoteDbTableDto {
  uuid: string;
  pageUuid: string;
  name: string;
  visible: boolean;
  position: number;
  updatedAt: string;
}

export interface NoteDbFieldDto {
  uuid: string;
  tableUuid: string;
  name: string;
  fieldType: string;
  /** JSON text */
  config: string;
  position: number;
  updatedAt: string;
}

export interface NoteDbRowDto {
  uuid: string;
  tableUuid: string;
  /** JSON text */
  data: string;
  position: number;
  updatedAt: string;
}

export interface NoteDbViewDto {
  uuid: string;
  pageUuid: string;
  name: string;
  viewType: string;
  /** JSON text */
  config: string;
  visible: boolean;
  isDefault: boolean;
  position: number;
  updatedAt: string;
}

export interface NoteSearchHitDto {
  pageUuid: string;
  pageTitle: string;
  /** null for a hit on a page title */
  blockUuid: string | null;
  snippet: string;
  /** lower is better */
  rank: number;
}

export interface SearchHitDto {
  kind: string;
  id: number | null;
  uuid: string | null;
  title: string;
  snippet: string;
  rank: number;
  context: string | null;
  parentId: number | null;
  parentUuid: string | null;
  extra: string | null;
}

export interface HistoryEntryDto {
  id: number;
  entityType: string;
  entityUuid: string;
  operation: "create" | "update" | "delete";
  field: string | null;
  /** JSON text */
  value: string | null;
  opTimestamp: string;
  recordedAt: string;
  origin: "local" | "remote";
  deviceId: string | null;
  scopeUuid: string | null;
  entityLabel: string | null;
  scopeLabel: string | null;
}

export interface ReadingListDto {
  id: number;
  uuid: string;
  name: string;
}

export interface SavedPageDto {
  id: number;
  uuid: string;
  readingListId: number;
  url: string;
  title: string;
  excerpt: string | null;
  completed: boolean;
  completedAt: string | null;
  archivedAt: string | null;
  /** "available" when a saved copy exists on the server */
  contentStatus: string | null;
  favicon: string | null;
}

export interface VaultDto {
  uuid: string;
  name: string;
  /** seconds; 0 for never */
  autoRelockSecs: number;
  /** module ids */
  apps: string[];
  position: number;
  locked: boolean;
}

export interface VaultCreated {
  uuid: string;
  recoveryCode: string;
}

export interface EmailAccountDto {
  id: number;
  uuid: string;
  provider: string;
  emailAddress: string;
  displayName: string | null;
  status: string;
  position: number;
  createdAt: string;
  updatedAt: string;
  deletedAt: string | null;
}

export interface EmailFolderDto {
  id: number;
  uuid: string;
  accountId: number;
  providerFolderId: string;
  name: string;
  kind: string;
  offlinePolicy: string;
  offlineLimit: number | null;
  position: number;
  unreadCount: number;
  totalCount: number;
  createdAt: string;
  updatedAt: string;
  deletedAt: string | null;
}

export interface EmailMessageDto {
  id: number;
  uuid: string;
  accountId: number;
  folderId: number;
  providerMessageId: string;
  providerThreadId: string | null;
  subject: string;
  fromName: string | null;
  fromAddr: string;
  /** JSON text of an address array */
  toAddrs: string;
  /** JSON text of an address array */
  ccAddrs: string;
  sentAt: string | null;
  snippet: string;
  isRead: boolean;
  isStarred: boolean;
  hasAttachments: boolean;
  bodyStatus: string;
  bodySizeBytes: number | null;
  createdAt: string;
  updatedAt: string;
  deletedAt: string | null;
}

export interface EmailAttachmentDto {
  id: number;
  uuid: string;
  messageId: number;
  providerAttachmentId: string;
  filename: string;
  mime: string;
  sizeBytes: number;
  createdAt: string;
  updatedAt: string;
  deletedAt: string | null;
}

export interface EmailDraftDto {
  id: number;
  uuid: string;
  accountId: number;
  /** JSON text of an address array */
  toAddrs: string;
  ccAddrs: string;
  bccAddrs: string;
  subject: string;
  bodyText: string;
  bodyHtml: string;
  replyKind: string;
  inReplyToProviderMessageId: string | null;
  inReplyToThreadId: string | null;
  status: string;
  sendError: string | null;
  createdAt: string;
  updatedAt: string;
  deletedAt: string | null;
}

export interface AccountUser {
  userId: string;
  email: string;
}

export interface AccountStatus {
  emailVerified: boolean;
}

export interface StorageUsage {
  usage_bytes: number;
  quota_bytes: number | null;
}

export type NativeSyncStatus =
  | "idle"
  | "syncing"
  | "offline"
  | "signed_out"
  | "security_error"
  | "unverified"
  | "over_quota"
  | "error";

/** The statuses the interface shows: the native ones (the web client's passes end in "error" too) and the derived "warning". */
export type SyncStatusValue = NativeSyncStatus | "warning";

export interface SyncStatus {
  status: NativeSyncStatus;
  warning: string | null;
  /** Sent with the outcome of a `sync_now`: whether its pull applied any operation. */
  applied?: boolean;
}

/** The server's answer to an account import. */
export interface ImportSummary {
  imported: number;
  pages_restored: number;
  rejected: number;
}

/** One device of the account, as the server lists it. */
export interface DeviceInfo {
  device_id: string;
  device_name: string | null;
  platform: string;
  client_version?: string;
  last_seen_at: string;
}

export interface MailStatus {
  enabled: boolean;
  providers: string[];
}

export interface OnlineMessageSummary {
  providerMessageId: string;
  fromName: string | null;
  fromAddr: string;
  subject: string;
  snippet: string;
  sentAt: string | null;
  isRead: boolean;
  isStarred: boolean;
  hasAttachments: boolean;
}

export interface OnlineMessagePage {
  messages: OnlineMessageSummary[];
  nextPageToken?: string | null;
}

export interface OnlineMessage {
  providerMessageId: string;
  providerThreadId: string | null;
  subject: string;
  fromName: string | null;
  fromAddr: string;
  toAddrs: string[];
  ccAddrs: string[];
  sentAt: string | null;
  isStarred: boolean;
  bodyHtml: string | null;
  bodyText: string | null;
  attachments: { providerAttachmentId: string; filename: string; sizeBytes: number }[];
}

/** The error report sent with report_error. */
export interface ErrorReport {
  message: string;
  stack: string;
  route: string;
  platform: string;
  app_version: string;
  fingerprint: string;
}

/** Objects keyed by a local id written as text. */
export type CountsById = Record<string, number>;
