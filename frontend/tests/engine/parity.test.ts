// The built engine under node against the desktop's command surface: the
// same commands with the same inputs, one area after another, each answered
// by a test bridge (the desktop's commands on its own database, signed in on
// a stand-in server) and by a CalyraDb on the engine's. Answers and error
// texts must agree, once the values that are random or dated per database
// (uuids, times, recovery codes, device ids) are masked.
//
// The bridge and stand-in server come from QIRO_BUILD_DIR, as for the
// browser journeys.
import type { Browser } from "playwright-core";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { CalyraDb, type EngineLoader } from "../../src/client/engine/CalyraDb";
import type { LoadedModule } from "../../src/client/engine/loadEngine";
import { operations } from "../../src/client/engine/operations.generated";
import { startDevice, startStandIn, type Device, type StandInServer } from "../browser/support/road";
import { loadNodeEngine } from "./support/engine";

type Json = null | boolean | number | string | Json[] | { [key: string]: Json };

/** One command of an area: its name, its arguments, and the name its answer is kept under. */
type Step = [command: string, payload?: Record<string, Json>, saveAs?: string];

const camelCase = (snake: string) => snake.replace(/_([a-z])/g, (_, c: string) => c.toUpperCase());

const UUID = /[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}/g;
const TIME = /\d{4}-\d{2}-\d{2}[ T]\d{2}:\d{2}:\d{2}(\.\d+)?Z?/g;
const SECRET_KEYS = new Set(["recoveryCode", "deviceId"]);

function masked(value: unknown): unknown {
  if (typeof value === "string") return value.replace(UUID, "<uuid>").replace(TIME, "<time>");
  if (value instanceof Uint8Array) return Array.from(value);
  if (Array.isArray(value)) return value.map(masked);
  if (value !== null && typeof value === "object") {
    return Object.fromEntries(
      Object.entries(value).map(([key, item]) => [key, SECRET_KEYS.has(key) ? "<secret>" : masked(item)]),
    );
  }
  return value;
}

// A payload's "$name" texts become the value `name` saved on that side;
// "$name.key" a key of it.
function resolved(payload: Json, saved: Map<string, unknown>): unknown {
  if (typeof payload === "string" && payload.startsWith("$")) {
    const [name, key] = payload.slice(1).split(".");
    if (!saved.has(name)) throw new Error(`nothing saved as ${name}`);
    const value = saved.get(name);
    return key === undefined ? value : (value as Record<string, unknown>)[key];
  }
  if (Array.isArray(payload)) return payload.map((item) => resolved(item, saved));
  if (payload !== null && typeof payload === "object") {
    return Object.fromEntries(Object.entries(payload).map(([key, item]) => [key, resolved(item, saved)]));
  }
  return payload;
}

type Outcome = { ok: true; value: unknown } | { ok: false; error: string };

async function settle(run: () => unknown): Promise<Outcome> {
  try {
    return { ok: true, value: await run() };
  } catch (error) {
    return { ok: false, error: error instanceof Error ? error.message : String(error) };
  }
}

function engineCall(db: CalyraDb, command: string, payload: Record<string, unknown>): unknown {
  const name = camelCase(command);
  const spec = operations.find((op) => op.name === name);
  if (!spec) throw new Error(`the engine has no ${name}`);
  const answer = (db as unknown as Record<string, (...args: unknown[]) => unknown>)[name](
    ...spec.args.map((arg) => payload[arg.name] ?? null),
  );
  if (typeof answer === "string" && (spec.result === "json" || spec.result === "optionalJson")) {
    return JSON.parse(answer);
  }
  // the native command answers nothing as null
  return answer === undefined ? null : answer;
}

const MAIL_ACCOUNT = 1;

const areas: Record<string, Step[]> = {
  "lists, sections and tasks": [
    ["add_task_list", { name: "Home", kind: null }, "home"],
    ["add_task_list", { name: "Bad", kind: "folder" }],
    ["add_task_list", { name: "Group", kind: "group" }, "group"],
    ["move_list_into", { draggedId: "$home", newParentId: "$group" }],
    ["move_list_into", { draggedId: "$group", newParentId: "$home" }],
    ["add_section", { listId: "$home", name: "Shop" }, "shop"],
    ["add_task", { listId: "$home", title: "Milk", sectionId: "$shop", dueDate: "2026-12-20" }, "milk"],
    ["add_task", { listId: "$home", title: "Bread", sectionId: null, dueDate: null }, "bread"],
    ["add_subtask", { parentId: "$milk", title: "Oat" }, "oat"],
    ["move_task_into", { taskId: "$milk", parentId: "$oat", position: 0 }],
    ["set_recurrence", { taskId: "$bread", recurrence: '{"freq":"daily","interval":1}' }],
    ["complete_recurring", { taskId: "$bread", nextDueDate: "2026-12-21", completedOn: "2026-12-20" }],
    ["set_completed", { taskId: "$milk", completed: true, completedOn: "2026-12-19" }],
    ["set_title", { taskId: 9999, title: "x" }],
    ["list_tasks", { listId: "$home" }],
    ["list_sections", { listId: "$home" }],
    ["list_lists"],
    ["due_task_counts", { today: "2026-12-31" }],
    ["delete_task_list", { listId: "$group" }],
    ["list_lists"],
  ],
  projects: [
    ["add_project", { name: "Launch" }, "project"],
    [
      "add_project_item",
      {
        uuid: "aaaaaaaa-0000-4000-8000-000000000001",
        projectId: "$project",
        parentUuid: null,
        name: "Design",
        startDate: "2026-12-01",
        endDate: "2026-12-10",
        isMilestone: false,
        percentComplete: 20,
        position: null,
      },
    ],
    [
      "add_project_item",
      {
        uuid: "aaaaaaaa-0000-4000-8000-000000000002",
        projectId: "$project",
        parentUuid: null,
        name: "Ship",
        startDate: null,
        endDate: null,
        isMilestone: true,
        percentComplete: 0,
        position: 5,
      },
    ],
    [
      "add_project_link",
      { predUuid: "aaaaaaaa-0000-4000-8000-000000000001", succUuid: "aaaaaaaa-0000-4000-8000-000000000002", lagDays: 2 },
    ],
    [
      "add_project_link",
      { predUuid: "aaaaaaaa-0000-4000-8000-000000000001", succUuid: "aaaaaaaa-0000-4000-8000-000000000001", lagDays: 0 },
    ],
    ["set_project_status", { projectId: "$project", status: "active" }],
    ["project_detail", { projectId: "$project" }],
    ["list_projects"],
    ["project_detail", { projectId: 999 }],
  ],
  "notes and attachments": [
    ["add_note_page", { parentUuid: null, title: "Plans", kind: "page", uuid: "bbbbbbbb-0000-4000-8000-000000000001" }],
    [
      "add_note_block",
      {
        uuid: "bbbbbbbb-0000-4000-8000-0000000000b1",
        pageUuid: "bbbbbbbb-0000-4000-8000-000000000001",
        blockType: "paragraph",
        content: '[{"type":"text","text":"Buy a kettle"}]',
        plainText: "Buy a kettle",
        position: 1000,
      },
    ],
    [
      "add_note_block",
      {
        uuid: "bbbbbbbb-0000-4000-8000-0000000000b1",
        pageUuid: "bbbbbbbb-0000-4000-8000-000000000001",
        blockType: "paragraph",
        content: "[]",
        plainText: "",
        position: 2000,
      },
    ],
    ["list_note_blocks", { pageUuid: "bbbbbbbb-0000-4000-8000-000000000001" }],
    ["add_note_tag", { name: "home", color: null }, "tag"],
    ["add_note_page_tag", { pageUuid: "bbbbbbbb-0000-4000-8000-000000000001", tagUuid: "$tag" }],
    ["list_note_page_tags"],
    [
      "add_note_attachment",
      { pageUuid: "bbbbbbbb-0000-4000-8000-000000000001", mime: "text/plain", filename: "a.txt", data: [104, 105, 0, 255] },
      "attachment",
    ],
    ["note_attachment_data", { uuid: "$attachment" }],
    ["note_attachment_meta", { uuid: "no-such" }],
    ["list_note_pages"],
    ["search_notes", { query: "kettle" }],
  ],
  "note databases": [
    ["add_note_page", { parentUuid: null, title: "Books", kind: "database", uuid: "cccccccc-0000-4000-8000-000000000001" }],
    ["add_note_db_table", { pageUuid: "cccccccc-0000-4000-8000-000000000001", name: "Read" }, "table"],
    ["add_note_db_field", { tableUuid: "$table", name: "Title", fieldType: "text", config: "{}" }, "field"],
    ["add_note_db_row", { tableUuid: "$table", data: '{"Title":"Dune"}' }, "row"],
    ["update_note_db_row", { uuid: "$row", data: null, position: 5 }],
    ["list_note_db_fields", { tableUuid: "$table" }],
    ["list_note_db_rows", { tableUuid: "$table" }],
    ["list_note_db_rows", { tableUuid: "no-such" }],
    ["delete_note_db_field", { uuid: "$field" }],
    ["list_note_db_fields", { tableUuid: "$table" }],
  ],
  // Mail only ever arrives from the server, so both stores are empty here:
  // their reads and their refusals must agree.
  "mail store": [
    ["list_email_accounts"],
    ["list_email_folders", { accountId: MAIL_ACCOUNT }],
    ["count_email_messages", { folderId: 1 }],
    ["get_email_message", { messageId: 99 }],
    ["list_email_attachments", { messageId: 99 }],
    [
      "add_email_draft",
      {
        accountId: MAIL_ACCOUNT,
        toAddrs: '["a@example.com"]',
        ccAddrs: "[]",
        bccAddrs: "[]",
        subject: "Hi",
        bodyText: "Hello",
        bodyHtml: "",
        replyKind: "new",
        inReplyToProviderMessageId: null,
        inReplyToThreadId: null,
      },
    ],
    ["list_email_drafts", { accountId: MAIL_ACCOUNT }],
  ],
  "vaults with a wrong password": [
    ["create_vault", { name: "Private", password: "correct horse", apps: ["notes"] }, "vault"],
    ["relock_vault", { uuid: "$vault.uuid" }],
    ["unlock_vault", { uuid: "$vault.uuid", password: "wrong" }],
    ["unlock_vault_with_recovery", { uuid: "$vault.uuid", recoveryCode: "AAAA-BBBB" }],
    ["change_vault_password", { uuid: "$vault.uuid", currentPassword: "wrong", newPassword: "x" }],
    ["list_vaults"],
    ["unlock_vault", { uuid: "$vault.uuid", password: "correct horse" }],
    ["list_vaults"],
  ],
  "search, history and storage": [
    ["add_task_list", { name: "Errands", kind: null }, "list"],
    ["add_task", { listId: "$list", title: "Return the kettle", sectionId: null, dueDate: null }, "task"],
    ["set_notes", { taskId: "$task", notes: "receipt in the drawer" }],
    ["add_reading_list", { name: "Later" }, "reading"],
    ["add_saved_page", { readingListId: "$reading", url: "https://example.com/kettles", title: "Kettles" }],
    ["search_all", { query: "kettle" }],
    ["search_all", { query: "" }],
    ["history_feed", { beforeId: null, limit: 50, entityTypes: ["task"] }],
    ["storage_usage"],
    ["storage_breakdown"],
  ],
};

let engine: LoadedModule;
let server: StandInServer;
let device: Device;
let db: CalyraDb;
const loader: EngineLoader = async () => ({
  module: engine,
  files: { load: async (userId) => `/calyra_${userId}.db`, remove: async () => {}, written: async () => {} },
});
const nativeSaved = new Map<string, unknown>();
const engineSaved = new Map<string, unknown>();

// One account on each side for every area, in order, as a user would go
// from one module to the next.
beforeAll(async () => {
  [engine, server] = await Promise.all([loadNodeEngine(), startStandIn()]);
  // This device never opens a page, so it needs no browser; its sync loop
  // waits an hour, so nothing the server answers changes its rows between
  // the two sides' calls.
  device = await startDevice(null as unknown as Browser, server, { syncIntervalMs: 3_600_000 });
  await device.signUp();
  db = await CalyraDb.open("parity", loader);
  // The signed-up account starts with its Tasks list, and its sign-in
  // fetched the server's storage figures: the web client records the same
  // through its sync operation.
  db.addTaskList("Tasks", "list");
  const usage = await device.invoke<{ usage_bytes: number; quota_bytes: number | null } | null>("storage_usage");
  db.recordStorageUsage(usage?.usage_bytes ?? null, usage?.quota_bytes ?? null);
});

afterAll(async () => {
  db?.free();
  await device?.stop();
  await server?.stop();
});

describe("the engine and the desktop's commands agree", () => {
  it.each(Object.entries(areas))("%s", async (_area, steps) => {
    for (const [command, payload = {}, saveAs] of steps) {
      const native = await settle(() => device.invoke(command, resolved(payload, nativeSaved) as object));
      const mine = await settle(() => engineCall(db, command, resolved(payload, engineSaved) as Record<string, unknown>));
      if (native.ok && mine.ok) {
        expect(masked(mine.value), command).toEqual(masked(native.value));
      } else {
        expect(mine, command).toEqual(native);
      }
      if (saveAs) {
        if (native.ok) nativeSaved.set(saveAs, native.value);
        if (mine.ok) engineSaved.set(saveAs, mine.value);
      }
    }
  });
});
