// The history sentence renderer: one recorded change (a history entry) as a
// short English sentence, the module it belongs to and the container it
// happened in. Shared by the History screen and every entity-history list.
//
// Entry values are JSON texts written by whichever device made the change,
// so they are read leniently: a value that does not parse, or has the wrong
// shape, simply gives no label and no scalar, and the sentence falls back to
// the entity's kind word.

import type { HistoryEntryDto } from "../../client/types";

export type HistoryModule = "todo" | "calendar" | "reading" | "projects" | "notes" | "email" | "other";

/** The modules in the order of the History screen's app filter, with their labels and entity types. */
export const HISTORY_MODULES: readonly { id: HistoryModule; label: string; entityTypes: readonly string[] }[] = [
  { id: "todo", label: "Todo", entityTypes: ["task", "list", "section"] },
  { id: "calendar", label: "Calendar", entityTypes: ["calendar", "event"] },
  { id: "reading", label: "Reading", entityTypes: ["reading_list", "saved_page"] },
  { id: "projects", label: "Projects", entityTypes: ["project", "project_item", "project_link"] },
  {
    id: "notes",
    label: "Notes",
    entityTypes: [
      "note_page",
      "note_block",
      "note_attachment",
      "note_tag",
      "note_page_tag",
      "note_db_table",
      "note_db_field",
      "note_db_row",
      "note_db_view",
    ],
  },
  { id: "email", label: "Email", entityTypes: ["email_account", "email_folder", "email_message", "email_attachment", "email_draft"] },
  // The app filter asks for tags alone; in rendering every unlisted type lands here too.
  { id: "other", label: "Tags", entityTypes: ["entity_tag"] },
];

const MODULE_OF_TYPE = new Map<string, HistoryModule>(
  HISTORY_MODULES.flatMap((m) => m.entityTypes.map((type) => [type, m.id] as const)),
);

export function moduleOfType(entityType: string): HistoryModule {
  return MODULE_OF_TYPE.get(entityType) ?? "other";
}

/** The entity types a module selection asks the feed for; no selection asks for all (an empty list). */
export function entityTypesFor(selection: ReadonlySet<HistoryModule>): string[] {
  return HISTORY_MODULES.filter((m) => selection.has(m.id)).flatMap((m) => m.entityTypes);
}

const KIND_WORDS: Record<string, string> = {
  task: "task",
  list: "list",
  section: "section",
  calendar: "calendar",
  event: "event",
  reading_list: "reading list",
  saved_page: "saved page",
  project: "project",
  project_item: "project item",
  project_link: "dependency",
  note_page: "page",
  note_block: "note",
  note_attachment: "attachment",
  note_tag: "tag",
  note_page_tag: "page tag",
  note_db_table: "database table",
  note_db_field: "database field",
  note_db_row: "database row",
  note_db_view: "database view",
  entity_tag: "tag",
  email_account: "email account",
  email_folder: "mail folder",
  email_message: "email",
  email_attachment: "mail attachment",
  email_draft: "draft",
};

/** The noun a sentence uses for an entity type; an unknown type reads as its name with spaces. */
export function kindWord(entityType: string): string {
  return KIND_WORDS[entityType] ?? entityType.replaceAll("_", " ");
}

export const quote = (text: string) => `“${text}”`;

type Scalar = string | number | boolean;
type JsonObject = Record<string, unknown>;

function parse(value: string | null): unknown {
  if (value === null) return undefined;
  try {
    return JSON.parse(value);
  } catch {
    return undefined;
  }
}

/** The value when it is a JSON text, number or boolean; otherwise none. */
export function scalarValue(value: string | null): Scalar | null {
  const parsed = parse(value);
  return typeof parsed === "string" || typeof parsed === "number" || typeof parsed === "boolean" ? parsed : null;
}

/** The value when it is a JSON object (not an array); otherwise none. */
export function objectValue(value: string | null): JsonObject | null {
  const parsed = parse(value);
  return typeof parsed === "object" && parsed !== null && !Array.isArray(parsed) ? (parsed as JsonObject) : null;
}

const isText = (v: unknown): v is string => typeof v === "string" && v.trim() !== "";

const LABEL_MEMBERS = ["title", "name", "subject", "filename"] as const;

/**
 * The name an entry is told by: the entity's current name; else, since the
 * native side empties deleted rows, the name in the change's own value; else,
 * for a note, its page's name.
 */
export function entryLabel(entry: HistoryEntryDto): string | null {
  if (isText(entry.entityLabel)) return entry.entityLabel;
  const object = objectValue(entry.value);
  if (object) {
    for (const member of LABEL_MEMBERS) {
      const text = object[member];
      if (isText(text)) return text;
    }
  }
  if (entry.entityType === "note_block" && isText(entry.scopeLabel)) return entry.scopeLabel;
  return null;
}

export interface Rendering {
  text: string;
  module: HistoryModule;
  scope: string | null;
}

const CREATE_WITH_LABEL: Record<string, string> = {
  task: "Added task ",
  list: "Created list ",
  section: "Added section ",
  event: "Added event ",
  calendar: "Created calendar ",
  saved_page: "Saved ",
  reading_list: "Created reading list ",
  project: "Created project ",
  project_item: "Added ",
  note_block: "Added to ",
  note_attachment: "Attached ",
  note_tag: "Created tag ",
  email_draft: "Drafted ",
};

const CREATE_VERB: Record<string, string> = {
  list: "Created",
  calendar: "Created",
  reading_list: "Created",
  project: "Created",
  note_page: "Created",
  note_tag: "Created",
  saved_page: "Saved",
  note_attachment: "Attached",
  email_draft: "Drafted",
};

function createText(entry: HistoryEntryDto, label: string | null): string {
  const type = entry.entityType;
  if (type === "project_link") return "Linked two items";
  if (type === "note_page_tag" || type === "entity_tag") return "Added a tag";
  const kind = kindWord(type);
  if (label === null) return `${CREATE_VERB[type] ?? "Added"} a ${kind}`;
  if (type === "note_page") {
    const pageKind = objectValue(entry.value)?.kind;
    return `Created ${pageKind === "folder" || pageKind === "database" ? pageKind : "page"} ${quote(label)}`;
  }
  const prefix = CREATE_WITH_LABEL[type];
  return prefix ? prefix + quote(label) : `Added ${kind || "item"} ${quote(label)}`;
}

const MOVE_FIELDS = new Set([
  "move",
  "move_into",
  "section_move",
  "section_id",
  "list_id",
  "parent_uuid",
  "calendar_uuid",
  "reading_list_uuid",
  "folder_uuid",
]);

function updateText(entry: HistoryEntryDto, subject: string): string {
  const v = scalarValue(entry.value);
  const o = objectValue(entry.value);
  switch (entry.field) {
    case "title":
    case "name":
      if (typeof v === "string") return `Renamed ${kindWord(entry.entityType) || "item"} to ${quote(v)}`;
      if (typeof o?.name === "string") return `Renamed tag to ${quote(o.name)}`;
      return `Renamed ${subject}`;
    case "completed":
    case "complete":
      return v === true ? `Completed ${subject}` : `Reopened ${subject}`;
    case "complete_cascade":
      return o?.completed === true ? `Completed ${subject}` : `Reopened ${subject}`;
    case "complete_recurring":
      return `Completed ${subject}`;
    case "completed_at":
      return `Updated completion of ${subject}`;
    case "due_date":
      return v === null ? `Cleared due date on ${subject}` : `Set ${subject} due ${v}`;
    case "start_at":
    case "end_at":
    case "all_day":
    case "dates":
      return `Rescheduled ${subject}`;
    case "recurrence":
      return v === null ? `Removed repeat from ${subject}` : `Set ${subject} to repeat`;
    case "position":
      return `Reordered ${subject}`;
    case "archived_at":
      return v === null ? `Unarchived ${subject}` : `Archived ${subject}`;
    case "favorite":
      return v === true ? `Favorited ${subject}` : `Unfavorited ${subject}`;
    case "content":
      return `Edited ${subject}`;
    case "notes":
    case "description":
    case "excerpt":
      return `Updated notes on ${subject}`;
    case "percent_complete":
      return typeof v === "number" ? `Set ${subject} to ${v}%` : `Updated progress on ${subject}`;
    case "progress": {
      if (o?.not_applicable === true) return `Marked ${subject} n/a`;
      const percent = o?.percent_complete;
      return `Cleared n/a on ${subject}${typeof percent === "number" ? ` at ${percent}%` : ""}`;
    }
    case "status":
      return typeof v === "string" ? `Marked ${subject} ${v.replaceAll("_", " ")}` : `Updated status of ${subject}`;
    case "lag_days":
      return "Updated a dependency";
    case "is_read":
      return v === true ? `Marked ${subject} read` : `Marked ${subject} unread`;
    case "is_starred":
      return v === true ? `Starred ${subject}` : `Unstarred ${subject}`;
    case "icon":
      return `Changed icon on ${subject}`;
    case "color":
      return `Recolored ${subject}`;
    default:
      return entry.field !== null && MOVE_FIELDS.has(entry.field) ? `Moved ${subject}` : `Updated ${subject}`;
  }
}

/** One entry as a sentence, with its module and (when it differs from the entity) its container's name. */
export function renderEntry(entry: HistoryEntryDto): Rendering {
  const label = entryLabel(entry);
  const kind = kindWord(entry.entityType);
  const subject = label !== null ? quote(label) : `a ${kind}`;
  let text: string;
  if (entry.operation === "create") text = createText(entry, label);
  else if (entry.operation === "delete") text = label !== null ? `Deleted ${kind} ${quote(label)}` : `Deleted a ${kind}`;
  else text = updateText(entry, subject);
  const scope = entry.scopeLabel && entry.scopeUuid !== entry.entityUuid ? entry.scopeLabel : null;
  return { text, module: moduleOfType(entry.entityType), scope };
}
