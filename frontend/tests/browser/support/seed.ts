// Realistic data for a signed-in device, made through the native commands as
// the screens would make them: lists with sections, nested tasks and due
// dates; a note page with several kinds of blocks; a note database; a
// project with items and a link; a calendar month of events; a reading list
// with a saved page; and mail from the stand-in's mailbox. Used by the
// screenshot run and by any test that wants a full account.
import { mkdirSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import type { Device, StandInServer } from "./road";

/** "YYYY-MM-DD" of today plus `days`, in local time. */
export function dayFromToday(days: number): string {
  const d = new Date();
  d.setDate(d.getDate() + days);
  const two = (n: number) => String(n).padStart(2, "0");
  return `${d.getFullYear()}-${two(d.getMonth() + 1)}-${two(d.getDate())}`;
}

/** "YYYY-MM-DD" of day `day` of this month. */
function dayOfThisMonth(day: number): string {
  const d = new Date();
  const two = (n: number) => String(n).padStart(2, "0");
  return `${d.getFullYear()}-${two(d.getMonth() + 1)}-${two(day)}`;
}

async function seedTodo(device: Device): Promise<void> {
  const groceries = await device.invoke<number>("add_task_list", { name: "Groceries", kind: "list" });
  for (const [title, due] of [
    ["Oat milk", dayFromToday(0)],
    ["Sourdough bread", dayFromToday(1)],
    ["Coffee beans", null],
  ] as const) {
    await device.invoke("add_task", { listId: groceries, title, sectionId: null, dueDate: due });
  }
  const work = await device.invoke<number>("add_task_list", { name: "Work", kind: "list" });
  const thisWeek = await device.invoke<number>("add_section", { listId: work, name: "This week" });
  const later = await device.invoke<number>("add_section", { listId: work, name: "Later" });
  const report = await device.invoke<number>("add_task", {
    listId: work,
    title: "Quarterly report",
    sectionId: thisWeek,
    dueDate: dayFromToday(2),
  });
  for (const title of ["Collect the numbers", "Draft the summary", "Send to Maria for review"]) {
    const sub = await device.invoke<number>("add_subtask", { parentId: report, title });
    if (title === "Draft the summary") await device.invoke("add_subtask", { parentId: sub, title: "Charts for the sales section" });
  }
  await device.invoke("add_task", { listId: work, title: "Book the team offsite", sectionId: thisWeek, dueDate: dayFromToday(-1) });
  await device.invoke("add_task", { listId: work, title: "Review the hiring plan", sectionId: later, dueDate: dayFromToday(14) });
}

const text = (t: string) => [{ type: "text", text: t, styles: {} }];
const block = (type: string, props: object, content: unknown) => JSON.stringify({ type, props, content, children: [] });
const plain = { textColor: "default", backgroundColor: "default", textAlignment: "left" };

async function seedNotes(device: Device): Promise<void> {
  const page = await device.invoke<string>("add_note_page", { parentUuid: null, title: "Trip to Lisbon", kind: "page", uuid: null });
  const blocks: [string, string, string][] = [
    ["heading", block("heading", { ...plain, level: 1 }, text("Trip to Lisbon")), "Trip to Lisbon"],
    ["paragraph", block("paragraph", plain, text("Four days in May, flying out on Thursday morning.")), "Four days in May, flying out on Thursday morning."],
    ["heading", block("heading", { ...plain, level: 2 }, text("Packing")), "Packing"],
    ["checkListItem", block("checkListItem", { ...plain, checked: true }, text("Passport")), "Passport"],
    ["checkListItem", block("checkListItem", { ...plain, checked: false }, text("Adapter plug")), "Adapter plug"],
    ["bulletListItem", block("bulletListItem", plain, text("Pastéis de Belém before noon")), "Pastéis de Belém before noon"],
    ["numberedListItem", block("numberedListItem", plain, text("Tram 28 to Alfama")), "Tram 28 to Alfama"],
    ["quote", block("quote", plain, text("Lisbon is a city of seven hills.")), "Lisbon is a city of seven hills."],
  ];
  for (const [i, [blockType, content, plainText]] of blocks.entries()) {
    await device.invoke("add_note_block", { uuid: crypto.randomUUID(), pageUuid: page, blockType, content, plainText, position: (i + 1) * 1000 });
  }

  const database = await device.invoke<string>("add_note_page", { parentUuid: null, title: "Reading log", kind: "database", uuid: null });
  const table = await device.invoke<string>("add_note_db_table", { pageUuid: database, name: "Books" });
  const title = await device.invoke<string>("add_note_db_field", { tableUuid: table, name: "Title", fieldType: "text", config: "{}" });
  const pages = await device.invoke<string>("add_note_db_field", { tableUuid: table, name: "Pages", fieldType: "number", config: "{}" });
  const finished = await device.invoke<string>("add_note_db_field", { tableUuid: table, name: "Finished", fieldType: "date", config: "{}" });
  for (const [name, count, date] of [
    ["The Left Hand of Darkness", 304, dayFromToday(-30)],
    ["Piranesi", 272, dayFromToday(-12)],
    ["The Dispossessed", 387, null],
  ] as const) {
    await device.invoke("add_note_db_row", { tableUuid: table, data: JSON.stringify({ [title]: name, [pages]: count, [finished]: date }) });
  }
  await device.invoke("add_note_db_view", {
    pageUuid: database,
    name: "All books",
    viewType: "table",
    config: JSON.stringify({ table_uuid: table, columns: null, sort: [] }),
  });
}

async function seedProjects(device: Device): Promise<void> {
  const project = await device.invoke<number>("add_project", { name: "Website relaunch" });
  const items = [
    { name: "Content audit", start: -10, end: -3, done: 100 },
    { name: "New design", start: -2, end: 8, done: 40 },
    { name: "Build pages", start: 9, end: 25, done: 0 },
    { name: "Launch", start: 26, end: 26, done: 0, milestone: true },
  ];
  const uuids: string[] = [];
  for (const [i, item] of items.entries()) {
    const uuid = crypto.randomUUID();
    uuids.push(uuid);
    await device.invoke("add_project_item", {
      uuid,
      projectId: project,
      parentUuid: null,
      name: item.name,
      startDate: dayFromToday(item.start),
      endDate: dayFromToday(item.end),
      isMilestone: item.milestone === true,
      percentComplete: item.done,
      position: (i + 1) * 1000,
    });
  }
  for (let i = 1; i < uuids.length; i++) {
    await device.invoke("add_project_link", { predUuid: uuids[i - 1], succUuid: uuids[i], lagDays: 0 });
  }
}

async function seedCalendar(device: Device): Promise<void> {
  const family = await device.invoke<number>("add_calendar", { name: "Family" });
  for (const [title, day] of [
    ["Dentist", 3],
    ["Lena's birthday", 9],
    ["Parents' evening", 15],
    ["Weekend in the mountains", 21],
    ["Bin day", 27],
  ] as const) {
    await device.invoke("add_event", { calendarId: family, title, startAt: dayOfThisMonth(day) });
  }
}

async function seedReading(device: Device): Promise<void> {
  const list = await device.invoke<number>("add_reading_list", { name: "Weekend reads" });
  await device.invoke("add_saved_page", { readingListId: list, url: "https://example.com/slow-web", title: "The case for a slower web" });
  await device.invoke("add_saved_page", { readingListId: list, url: "https://example.com/sourdough", title: "Sourdough, step by step" });
}

function mailFile(from: string, subject: string, body: string, daysAgo: number): string {
  const date = new Date(Date.now() - daysAgo * 86_400_000).toUTCString();
  return [`From: ${from}`, "To: me@example.com", `Subject: ${subject}`, `Date: ${date}`, "Content-Type: text/plain; charset=utf-8", "", body, ""].join("\r\n");
}

/** Mail in the stand-in's mailbox, then an account connected over it (the account arrives with the next pull). */
async function seedMail(device: Device, server: StandInServer): Promise<void> {
  const inbox = join(server.folder, "mailbox", "Inbox");
  mkdirSync(inbox, { recursive: true });
  writeFileSync(join(inbox, "1.eml"), mailFile("Maria Silva <maria@example.com>", "Quarterly numbers", "Here are the numbers for the report.", 0));
  writeFileSync(join(inbox, "2.eml"), mailFile("Lisbon Hotels <stay@example.com>", "Your booking is confirmed", "See you in May!", 1));
  writeFileSync(join(inbox, "3.eml"), mailFile("Library <no-reply@example.com>", "A book you reserved is ready", "Pick it up within a week.", 3));
  const address = await device.invoke<string>("start_mail_oauth", { provider: "gmail" });
  const visited = await fetch(address, { redirect: "manual" });
  if (visited.status >= 400) throw new Error(`connecting the mail account failed: ${visited.status} ${await visited.text()}`);
}

/** Seeds every module's data on the signed-in `device`, then syncs it (mail arrives by the pull). */
export async function seedAccount(device: Device, server: StandInServer): Promise<void> {
  await seedTodo(device);
  await seedNotes(device);
  await seedProjects(device);
  await seedCalendar(device);
  await seedReading(device);
  await seedMail(device, server);
  await device.invoke("sync_now");
}
