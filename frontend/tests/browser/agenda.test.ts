// The agenda on the real road: a task added for the day, overdue tasks on
// today only, a repeating task's next occurrence, a dated checklist item of a
// note ticked from here, the day note made with its derived uuids, the day
// following midnight, and screenshots of a full day.
import { mkdirSync } from "node:fs";
import { join } from "node:path";
import type { Page } from "playwright-core";
import { describe, expect, it } from "vitest";
import { uuidV5 } from "../../src/services/uuidV5";
import { NARROW, POLL_MS, ROAD_TIMEOUT, realRoad, type Device } from "./support/realRoad";
import { dayFromToday } from "./support/seed";

const shotsDir = process.env.QIRO_SHOTS_DIR;
const NAMESPACE = "3f0c9a2e-7b1d-4b8f-9c6a-2d5e8f1a4b7c";
const eventually = <T,>(fn: () => T | Promise<T>) => expect.poll(fn, { timeout: POLL_MS });

interface Task {
  id: number;
  title: string;
  dueDate: string | null;
  completed: boolean;
}

const section = (page: Page, title: string) => page.getByRole("region", { name: title, exact: true });
const plain = { textColor: "default", backgroundColor: "default", textAlignment: "left" };
const checkItem = (text: string, checked = false) =>
  JSON.stringify({ type: "checkListItem", props: { ...plain, checked }, content: [{ type: "text", text, styles: {} }], children: [] });

async function addList(device: Device, name: string): Promise<number> {
  return device.invoke<number>("add_task_list", { name, kind: "list" });
}
const addTask = (device: Device, listId: number, title: string, dueDate: string | null) =>
  device.invoke<number>("add_task", { listId, title, sectionId: null, dueDate });

async function addChecklistPage(device: Device, title: string, items: [string, boolean][]): Promise<{ page: string; blocks: string[] }> {
  const page = await device.invoke<string>("add_note_page", { parentUuid: null, title, kind: "page", uuid: null });
  const blocks: string[] = [];
  for (const [i, [text, checked]] of items.entries()) {
    const uuid = crypto.randomUUID();
    await device.invoke("add_note_block", { uuid, pageUuid: page, blockType: "checkListItem", content: checkItem(text, checked), plainText: text, position: (i + 1) * 1000 });
    blocks.push(uuid);
  }
  return { page, blocks };
}

describe("agenda", { timeout: ROAD_TIMEOUT }, () => {
  const road = realRoad();

  it("adds a task for the day to the Inbox with today's chip", async () => {
    const device = await road.device();
    await device.signUp();
    const inbox = await addList(device, "Inbox");
    const page = await device.open("/#/agenda");
    await page.locator('[data-tour="agenda-day"]').getByText("Today", { exact: true }).waitFor();
    const field = page.getByPlaceholder("Add a task for this day…");
    await field.fill("  Buy milk ");
    await field.press("Enter");
    const row = section(page, "Due").getByRole("checkbox", { name: 'Complete "Buy milk"' });
    await row.waitFor();
    expect(await field.inputValue()).toBe("");
    expect(await section(page, "Due").locator('[data-tone="today"]').textContent()).toContain("Today");
    const tasks = await device.invoke<Task[]>("list_tasks", { listId: inbox });
    expect(tasks.map((t) => [t.title, t.dueDate])).toEqual([["Buy milk", dayFromToday(0)]]);
    expect(device.errors).toEqual([]);
  });

  it("keeps the typed title and says so when there is no list to add to", async () => {
    const device = await road.device();
    await device.invoke("register", { email: `agenda-${crypto.randomUUID()}@example.com`, password: "secret-pass-1" });
    const page = await device.open("/#/agenda");
    const field = page.getByPlaceholder("Add a task for this day…");
    await field.fill("Buy milk");
    await field.press("Enter");
    await eventually(async () => (await device.dialogs()).map((d: { message: string }) => d.message)).toEqual(["No list to add the task to."]);
    expect(await field.inputValue()).toBe("Buy milk");
    expect(await section(page, "Due").getByRole("checkbox").count()).toBe(0);
  });

  it("shows yesterday's task as overdue today only, and completing a repeating one makes the next", async () => {
    const device = await road.device();
    await device.signUp();
    const list = await addList(device, "Chores");
    await addTask(device, list, "Pay rent", dayFromToday(-1));
    const water = await addTask(device, list, "Water plants", dayFromToday(0));
    await device.invoke("set_recurrence", { taskId: water, recurrence: JSON.stringify({ type: "days", n: 2 }) });
    const page = await device.open("/#/agenda");

    await section(page, "Overdue").getByRole("checkbox", { name: 'Complete "Pay rent"' }).waitFor();
    expect(await section(page, "Overdue").locator('[data-tone="overdue"]').count()).toBe(1);

    await page.getByRole("navigation", { name: "Days" }).getByRole("button", { name: "Yesterday" }).click();
    await section(page, "Due").getByRole("checkbox", { name: 'Complete "Pay rent"' }).waitFor();
    expect(await section(page, "Overdue").count()).toBe(0);
    await page.locator('[data-badge="Yesterday"]').waitFor();
    await page.getByRole("button", { name: "Today", exact: true }).last().click();
    await page.locator('[data-badge="Today"]').waitFor();

    await section(page, "Due").getByRole("checkbox", { name: 'Complete "Water plants"' }).click();
    await eventually(async () => {
      const tasks = await device.invoke<Task[]>("list_tasks", { listId: list });
      return tasks.filter((t) => t.title === "Water plants").map((t) => [t.completed, t.dueDate]).sort();
    }).toEqual([
      [false, dayFromToday(2)],
      [true, dayFromToday(0)],
    ]);
    await section(page, "Completed").getByRole("checkbox", { name: 'Mark "Water plants" incomplete' }).waitFor();
    expect(device.errors).toEqual([]);
  });

  it("ticks a note's dated checklist item from the Due section", async () => {
    const device = await road.device();
    await device.signUp();
    const today = dayFromToday(0);
    const { blocks } = await addChecklistPage(device, "Errands", [[`Call Bob @${today}`, false]]);
    const page = await device.open("/#/agenda");
    const due = section(page, "Due");
    const box = due.getByRole("checkbox", { name: `Complete "Call Bob @${today}"` });
    await box.waitFor();
    await due.getByText("Errands").waitFor();
    await box.click();
    await due.getByRole("checkbox", { name: `Mark "Call Bob @${today}" incomplete` }).waitFor();
    const [pageUuid] = (await device.invoke<{ uuid: string; title: string }[]>("list_note_pages")).filter((p) => p.title === "Errands").map((p) => p.uuid);
    const stored = await device.invoke<{ uuid: string; content: string; plainText: string; position: number }[]>("list_note_blocks", { pageUuid });
    expect(stored.map((b) => b.uuid)).toEqual(blocks);
    expect(stored[0].content).toContain('"checked":true');
    expect(stored[0].plainText).toBe(`Call Bob @${today}`);
    expect(stored[0].position).toBe(1000);
    expect(device.errors).toEqual([]);
  });

  it("makes the day note under Daily Notes with the derived uuids, and keeps what is typed in it", async () => {
    const device = await road.device();
    await device.signUp();
    const today = dayFromToday(0);
    const account = await device.invoke<{ userId: string | number }>("current_auth");
    const page = await device.open("/#/agenda");
    await page.getByRole("button", { name: "Add notes for this day" }).click();
    const editor = page.locator("[data-day-note] .bn-editor");
    await editor.waitFor({ timeout: 60_000 });

    const pages = await device.invoke<{ uuid: string; parentUuid: string | null; title: string; kind: string }[]>("list_note_pages");
    const folder = await uuidV5(NAMESPACE, `${account.userId}|daily-notes-folder`);
    const note = await uuidV5(NAMESPACE, `${account.userId}|daily-note|${today}`);
    expect(pages.map((p) => [p.uuid, p.parentUuid, p.title, p.kind]).sort()).toEqual(
      [
        [folder, null, "Daily Notes", "folder"],
        [note, folder, today, "page"],
      ].sort(),
    );

    await editor.click();
    await page.keyboard.type("Standup moved to ten");
    await eventually(async () => (await device.invoke<{ plainText: string }[]>("list_note_blocks", { pageUuid: note })).map((b) => b.plainText)).toEqual([
      "Standup moved to ten",
    ]);
    await page.reload();
    await page.locator("[data-day-note] .bn-editor").getByText("Standup moved to ten").waitFor({ timeout: 60_000 });
    expect(await page.getByRole("button", { name: "Add notes for this day" }).count()).toBe(0);
    expect(device.errors).toEqual([]);
  });

  it("moves to the next day at midnight when it showed today", async () => {
    const device = await road.device();
    await device.signUp();
    const page = await device.open("/#/agenda");
    await page.clock.install({ time: new Date(2027, 2, 10, 23, 59, 30) });
    await page.reload();
    const title = page.locator('[data-tour="agenda-day"] h2');
    await title.filter({ hasText: "Wednesday, March 10, 2027" }).waitFor();
    await page.clock.runFor(61_000);
    await title.filter({ hasText: "Thursday, March 11, 2027" }).waitFor();
    await page.locator('[data-badge="Today"]').waitFor();
  });

  it("fills every section of a day, at both widths", { timeout: ROAD_TIMEOUT * 2 }, async () => {
    const device = await road.device();
    await device.signUp();
    const today = dayFromToday(0);
    const home = await addList(device, "Inbox");
    await addTask(device, home, "Renew the car insurance", dayFromToday(-3));
    await addTask(device, home, "Buy milk", today);
    await addTask(device, home, "Send the quarterly report to Dana", today);
    const done = await addTask(device, home, "Book dentist", today);
    await device.invoke("set_completed", { taskId: done, completed: true, completedOn: today });
    await addTask(device, home, "Plan the garden", dayFromToday(5));
    await addChecklistPage(device, "Weekend trip", [
      [`Pack the tent @${today}`, false],
      [`Charge the camera @${today}`, true],
      [`Reserve the campsite @${dayFromToday(-2)}`, false],
    ]);
    const calendar = await device.invoke<number>("add_calendar", { name: "Work" });
    await device.invoke("add_event", { calendarId: calendar, title: "Design review", startAt: `${today}T10:30:00` });
    await device.invoke("add_event", { calendarId: calendar, title: "Company offsite", startAt: today });
    const reading = await device.invoke<number>("add_reading_list", { name: "Weekend reads" });
    await device.invoke("add_saved_page", { readingListId: reading, url: "https://example.com/slow-web", title: "The case for a slower web" });
    const finished = await device.invoke<number>("add_saved_page", { readingListId: reading, url: "https://example.com/sourdough-step-by-step", title: "" });
    await device.invoke("set_page_completed", { pageId: finished, completed: true, completedOn: today });

    for (const [viewport, name] of [
      [undefined, "1280"],
      [NARROW, "700"],
    ] as const) {
      const page = await device.open("/#/agenda", viewport);
      await section(page, "Events").getByText("Company offsite").waitFor();
      await section(page, "Overdue").getByText("Renew the car insurance").waitFor();
      await section(page, "Overdue").getByText(`Reserve the campsite @${dayFromToday(-2)}`).waitFor();
      await section(page, "Completed").getByText("Book dentist").waitFor();
      await section(page, "Added").getByText("Plan the garden").waitFor();
      await section(page, "Reading").getByText("The case for a slower web").waitFor();
      // events made by add_event are whole-day ones
      expect((await section(page, "Events").locator(":scope > div button").allTextContents()).sort()).toEqual([
        "All dayCompany offsite",
        "All dayDesign review",
      ]);
      if (name === "1280") {
        await page.getByRole("button", { name: "Add notes for this day" }).click();
        await page.locator("[data-day-note] .bn-editor").waitFor({ timeout: 60_000 });
        await page.locator("[data-day-note] .bn-editor").click();
        await page.keyboard.type("Call the plumber about the kitchen tap.");
        const note = (await device.invoke<{ uuid: string; title: string }[]>("list_note_pages")).find((p) => p.title === today)!;
        await eventually(async () => (await device.invoke<unknown[]>("list_note_blocks", { pageUuid: note.uuid })).length).toBe(1);
      } else {
        await page.locator("[data-day-note] .bn-editor").getByText("Call the plumber").waitFor({ timeout: 60_000 });
      }
      if (shotsDir) {
        mkdirSync(shotsDir, { recursive: true });
        // the top of the day, then the rest of it scrolled into view
        const scroller = page.locator('[data-tour="agenda-day"]').locator("xpath=../..");
        await scroller.evaluate((el) => el.scrollTo(0, 0));
        await page.screenshot({ path: join(shotsDir, `agenda-${name}.png`) });
        await scroller.evaluate((el) => el.scrollTo(0, el.scrollHeight));
        await page.screenshot({ path: join(shotsDir, `agenda-${name}-end.png`) });
      }
    }
    expect(device.errors).toEqual([]);
  });
});
