// What follows a successful operation, by the native command that carries
// it: a change of stored data tells the subscribers at once and starts a
// sync ("change"); a few only tell ("notify") or only sync ("sync"); reads
// and the operations that change nothing the screens show do neither.
// Both clients follow this one table: the native one by the command it
// invokes, the web one by the engine operation or server call that serves
// the same command.

export type AfterChange = "change" | "notify" | "sync" | "none";

const CHANGE_PREFIX = /^(add_|set_|update_|delete_|move_|reorder_|rename_|remove_|complete_|secure_|unsecure_)/;

const EXCEPTIONS: Readonly<Record<string, AfterChange>> = {
  logout: "notify",
  delete_account: "notify",
  unlock_vault: "notify",
  unlock_vault_with_recovery: "notify",
  relock_vault: "notify",
  change_vault_password: "sync",
  change_vault_password_with_recovery: "sync",
  online_message_action: "sync",
  create_vault: "change",
  queue_email_draft_send: "change",
  disconnect_mail_account: "change",
  // the Markdown import's batches: the import tells and syncs once, when its page is whole
  add_note_blocks: "none",
};

/** What follows a success of `command` (a native command's name). */
export function afterChange(command: string): AfterChange {
  return EXCEPTIONS[command] ?? (CHANGE_PREFIX.test(command) ? "change" : "none");
}

/** The native command's name of an engine operation: lower camel case back to snake case. */
export function commandOf(operation: string): string {
  return operation.replace(/[A-Z]/g, (letter) => `_${letter.toLowerCase()}`);
}

/**
 * Runs the steps `after` asks for on `client`, telling the subscribers what
 * `command` can have changed; a failed sync is left to the sync status.
 */
export function followChange(
  client: { emitChange(change?: Change): void; syncNow(): Promise<void> },
  after: AfterChange,
  command?: string,
): void {
  if (after === "change" || after === "notify") client.emitChange(after === "change" && command ? changeOf(command) : ANYTHING);
  if (after === "change" || after === "sync") client.syncNow().catch(() => {});
}

// ---- which reads a change can reach ----
//
// Stored data fall into areas; a change names the areas it can alter, and a
// live query reads again only when one of them is among the areas its own
// reads come from. Whatever is not in these tables (history, search, storage,
// the account, a delete that may take other rows along, vault membership,
// the native "changed") counts as touching, or reading, everything.

export type Area =
  | "lists"
  | "sections"
  | "tasks"
  | "reading"
  | "calendar"
  | "projects"
  | "notes"
  | "note_db"
  | "tags"
  | "vaults"
  | "mail";

/** What a notification says may have changed: some areas, or null for anything at all. */
export interface Change {
  readonly areas: ReadonlySet<Area> | null;
}

/** A change of which nothing is known: every live query reads again. */
export const ANYTHING: Change = { areas: null };
/** A notification that changed no stored data (a sync status alone). */
export const NOTHING: Change = { areas: new Set() };

const words = (text: string) => text.trim().split(/\s+/);

// The reads, by the area their answers come from.
const READS: Readonly<Record<string, Area>> = Object.fromEntries(
  (
    [
      ["lists", "list_lists"],
      ["sections", "list_sections"],
      [
        "tasks",
        `list_tasks list_tasks_with_archived open_task_counts due_task_counts task_counts list_tasks_due_in_range
         list_tasks_completed_in_range list_tasks_created_in_range`,
      ],
      [
        "reading",
        `list_reading_lists list_saved_pages list_saved_pages_with_archived unread_page_counts
         list_saved_pages_created_in_range list_saved_pages_completed_in_range`,
      ],
      ["calendar", "list_calendars list_events list_events_in_range"],
      ["projects", "list_projects project_detail"],
      ["notes", "list_note_pages list_note_blocks list_note_todo_blocks note_attachment_meta"],
      ["note_db", "list_note_db_tables list_note_db_fields list_note_db_rows list_note_db_views"],
      ["tags", "list_note_tags list_note_page_tags list_entity_tags"],
      // every change of a vault counts as touching anything
      ["vaults", "list_vaults list_vault_members"],
      [
        "mail",
        `list_email_accounts list_email_folders list_email_messages count_email_messages get_email_message
         list_email_attachments list_email_drafts`,
      ],
    ] as const
  ).flatMap(([area, names]) => words(names).map((name) => [name, area])),
);

// The changes, by the areas they can alter. A list's or a section's change
// moves tasks with it (the lists' trees, the sections' order of tasks).
const CHANGES: Readonly<Record<string, readonly Area[]>> = Object.fromEntries(
  (
    [
      [
        ["tasks"],
        `add_task add_subtask move_task_into set_completed set_archived set_title set_notes set_due_date
         set_recurrence complete_recurring move_task set_task_section reorder_task`,
      ],
      [["lists", "tasks"], "add_task_list reorder_list move_list_into rename_task_list"],
      [["sections", "tasks"], "add_section rename_section set_section_archived reorder_section"],
      [
        ["reading"],
        "add_reading_list rename_reading_list add_saved_page set_page_completed set_page_archived move_saved_page",
      ],
      [["calendar"], "add_calendar add_event delete_event"],
      [
        ["projects"],
        `add_project set_project_name set_project_status add_project_item set_project_item_name
         set_project_item_percent set_project_item_na set_project_item_notes set_project_item_dates
         set_project_item_position move_project_item delete_project_item add_project_link set_project_link_lag
         delete_project_link`,
      ],
      // a new page may bring its database with it
      [
        ["notes", "note_db"],
        `add_note_page set_note_page_title set_note_page_icon set_note_page_favorite set_note_page_position
         set_note_page_parent`,
      ],
      [["notes"], "add_note_block update_note_block delete_note_block add_note_attachment delete_note_attachment"],
      [
        ["note_db"],
        `add_note_db_table update_note_db_table add_note_db_field update_note_db_field delete_note_db_field
         add_note_db_row update_note_db_row delete_note_db_row add_note_db_view update_note_db_view
         delete_note_db_view`,
      ],
      [["tags"], "add_note_tag update_note_tag add_note_page_tag remove_note_page_tag add_entity_tag remove_entity_tag"],
      [
        ["mail"],
        `set_email_message_read set_email_message_starred move_email_message delete_email_message
         set_email_folder_offline_policy add_email_draft update_email_draft_content queue_email_draft_send
         delete_email_draft`,
      ],
    ] as const
  ).flatMap(([areas, names]) => {
    const set: readonly Area[] = areas;
    return words(names).map((name) => [name, set]);
  }),
);

const changeCache = new Map<string, Change>();

/** What a successful `command` can have changed (ANYTHING for a command the table does not know). */
export function changeOf(command: string): Change {
  const areas = CHANGES[command];
  if (!areas) return ANYTHING;
  let change = changeCache.get(command);
  if (!change) changeCache.set(command, (change = { areas: new Set(areas) }));
  return change;
}

/** The area a read command's answer comes from; null when it may depend on anything. */
export function readAreaOf(command: string): Area | null {
  return READS[command] ?? null;
}

/** Whether a query that read `areas` (null: anything) may see `change`. */
export function reaches(change: Change, areas: ReadonlySet<Area> | null): boolean {
  if (change.areas === null) return true;
  if (areas === null) return change.areas.size > 0;
  for (const area of change.areas) if (areas.has(area)) return true;
  return false;
}
