// The calendar on the real road: calendars and events made through the page
// and the commands, the tasks due and completed each day, the overflow of a
// full day at both widths, the day sheet of a touch screen, and screenshots
// of a month with real data.
import { mkdirSync } from "node:fs";
import { join } from "node:path";
import type { Page } from "playwright-core";
import { describe, expect, it } from "vitest";
import { NARROW, ROAD_TIMEOUT, realRoad, type Device } from "./support/realRoad";
import { seedAccount } from "./support/seed";

/** Where to keep screenshots of the journey, when asked for them. */
const shotsDir = process.env.QIRO_SHOTS_DIR;

const pad = (n: number) => String(n).padStart(2, "0");
/** The local date of day `day` of the current month, as the page reckons it. */
function thisMonth(day: number): string {
  const d = new Date();
  return `${d.getFullYear()}-${pad(d.getMonth() + 1)}-${pad(day)}`;
}
/** The first and last dates of the current month's grid, as the page asks for them. */
function gridRange(): { from: string; to: string } {
  const now = new Date();
  const w = new Date(now.getFullYear(), now.getMonth(), 1).getDay();
  const at = (n: number) => {
    const d = new Date(now.getFullYear(), now.getMonth(), 1 - w + n);
    return `${d.getFullYear()}-${pad(d.getMonth() + 1)}-${pad(d.getDate())}`;
  };
  return { from: at(0), to: at(41) };
}

const cell = (page: Page, iso: string) => page.locator(`[data-date="${iso}"]`);
const sidebar = (page: Page) => page.getByRole("navigation", { name: "Calendars" });
const NOTICE = "No calendars yet — add one with “New calendar…” in the sidebar to start creating events.";

async function tasksListId(device: Device): Promise<number> {
  const lists = await device.invoke<{ id: number; name: string }[]>("list_lists");
  return lists.find((l) => l.name === "Tasks")!.id;
}

describe("calendar", { timeout: ROAD_TIMEOUT }, () => {
  const road = realRoad();

  it("starts with the notice, makes a calendar from the rail and an event from the header", async () => {
    const device = await road.device();
    await device.signUp();
    const page = await device.open("/#/calendar");
    await page.getByText(NOTICE).waitFor();
    expect(await page.getByLabel("New event title").isDisabled()).toBe(true);

    await page.getByPlaceholder("New calendar…").fill("  Work ");
    await page.getByPlaceholder("New calendar…").press("Enter");
    await sidebar(page).getByRole("button", { name: "Work" }).waitFor();
    await page.getByText(NOTICE).waitFor({ state: "detached" });
    expect(await page.getByPlaceholder("New calendar…").inputValue()).toBe("");

    const day = thisMonth(12);
    await page.getByLabel("Event date").fill(day);
    await page.getByLabel("New event title").fill("Standup");
    await page.getByLabel("New event title").press("Enter");
    const entry = cell(page, day).getByText("Standup");
    await entry.waitFor();
    expect(await entry.evaluate((el) => getComputedStyle(el.closest("li")!).backgroundColor)).toBe("rgb(26, 115, 232)");
    expect(await page.getByLabel("New event title").inputValue()).toBe("");
    expect(await page.getByLabel("Event date").inputValue()).toBe(day);

    const { from, to } = gridRange();
    const events = await device.invoke<{ title: string; startAt: string }[]>("list_events_in_range", { from, to });
    expect(events.map((e) => [e.title, e.startAt.slice(0, 10)])).toEqual([["Standup", day]]);
    expect(device.errors).toEqual([]);
  });

  it("in a wide window a pressed day becomes the new event's date and Enter adds it there", async () => {
    const device = await road.device();
    await device.signUp();
    await device.invoke("add_calendar", { name: "Work" });
    const page = await device.open("/#/calendar");
    const day = thisMonth(17);
    const button = cell(page, day);
    await sidebar(page).getByRole("button", { name: "Work" }).waitFor();
    expect(await button.getAttribute("aria-label")).toMatch(/^Add an event on \S+/);
    await button.click();
    expect(await page.getByLabel("Event date").inputValue()).toBe(day);
    expect(await page.evaluate(() => document.activeElement?.getAttribute("aria-label"))).toBe("New event title");
    await page.keyboard.type("Review");
    await page.keyboard.press("Enter");
    await cell(page, day).getByText("Review").waitFor();
    expect(await page.getByLabel("Event date").inputValue()).toBe(day);
    expect(device.errors).toEqual([]);
  });

  it("shows a day's due task and completed count, and a chosen calendar hides the others' events only", async () => {
    const device = await road.device();
    await device.signUp();
    const work = await device.invoke<number>("add_calendar", { name: "Work" });
    const home = await device.invoke<number>("add_calendar", { name: "Home" });
    const day = thisMonth(10);
    await device.invoke("add_event", { calendarId: work, title: "Planning", startAt: day });
    await device.invoke("add_event", { calendarId: home, title: "Plumber", startAt: day });
    const listId = await tasksListId(device);
    await device.invoke("add_task", { listId, title: "Pay rent", sectionId: null, dueDate: day });
    const done = await device.invoke<number>("add_task", { listId, title: "Water plants", sectionId: null, dueDate: null });
    await device.invoke("set_completed", { taskId: done, completed: true, completedOn: day });

    const page = await device.open("/#/calendar");
    const c = cell(page, day);
    await c.getByText("Plumber").waitFor();
    expect(await c.locator("li").allTextContents()).toEqual(["Planning", "Plumber", "Pay rent", "1 completed"]);
    expect(await c.getByText("1 completed").evaluate((el) => el.closest("li")!.title)).toBe(`1 task completed on ${day}`);

    await sidebar(page).getByRole("button", { name: "Work" }).click();
    await c.getByText("Plumber").waitFor({ state: "detached" });
    expect(await c.locator("li").allTextContents()).toEqual(["Planning", "Pay rent", "1 completed"]);
    expect(await sidebar(page).getByRole("button", { name: "Work" }).getAttribute("aria-current")).toBe("true");
    expect(device.errors).toEqual([]);
  });

  it("counts what does not fit a full day: “+N more” at 1280 pixels, “+N” at 700", async () => {
    const device = await road.device();
    await device.signUp();
    const work = await device.invoke<number>("add_calendar", { name: "Work" });
    const day = thisMonth(15);
    for (let i = 1; i <= 7; i++) await device.invoke("add_event", { calendarId: work, title: `Meeting ${i}`, startAt: day });

    for (const [viewport, pattern] of [
      [undefined, /^\+(\d+) more$/],
      [NARROW, /^\+(\d+)$/],
    ] as const) {
      const page = await device.open("/#/calendar", viewport);
      const c = cell(page, day);
      await c.getByText("Meeting 1").waitFor();
      const lines = await c.locator("li").allTextContents();
      const overflow = lines[lines.length - 1];
      const match = pattern.exec(overflow);
      expect(match, `${overflow} at ${viewport?.width ?? 1280}`).not.toBeNull();
      const shown = lines.slice(0, -1);
      expect(shown).toEqual(Array.from({ length: shown.length }, (_, i) => `Meeting ${i + 1}`));
      expect(shown.length + Number(match![1])).toBe(7);
      // the lines stay inside their cell
      const box = (await c.boundingBox())!;
      const last = (await c.locator("li").last().boundingBox())!;
      expect(last.y + last.height).toBeLessThanOrEqual(box.y + box.height + 0.5);
    }
    expect(device.errors).toEqual([]);
  });

  it("on a touch screen a day with entries opens its sheet, which Escape closes", async () => {
    const device = await road.device();
    await device.signUp();
    const work = await device.invoke<number>("add_calendar", { name: "Work" });
    const day = thisMonth(20);
    await device.invoke("add_event", { calendarId: work, title: "Dentist", startAt: day });
    const listId = await tasksListId(device);
    await device.invoke("add_task", { listId, title: "Buy stamps", sectionId: null, dueDate: day });

    const page = await device.open("/#/calendar", NARROW);
    const cdp = await page.context().newCDPSession(page);
    await cdp.send("Emulation.setTouchEmulationEnabled", { enabled: true, maxTouchPoints: 5 });
    expect(await page.evaluate(() => matchMedia("(pointer: coarse)").matches)).toBe(true);

    const c = cell(page, day);
    await c.getByText("Dentist").waitFor();
    expect(await c.getAttribute("aria-label")).toMatch(/ — show items$/);
    // a day without entries is no button on a narrow touch screen
    expect(await cell(page, thisMonth(21)).evaluate((el) => el.tagName)).toBe("DIV");
    await c.click();
    const sheet = page.getByRole("dialog");
    await sheet.waitFor();
    expect(await sheet.getByRole("button").allTextContents()).toEqual(["Dentist", "Buy stamps", "Cancel"]);
    await page.keyboard.press("Escape");
    await sheet.waitFor({ state: "detached" });
    expect(device.errors).toEqual([]);
  });

  it("draws a seeded month with events, tasks due and tasks completed at both widths", async () => {
    const device = await road.device();
    await device.signUp();
    await seedAccount(device, road.server);
    const listId = (await device.invoke<{ id: number }[]>("list_lists"))[0].id;
    for (const [title, day] of [
      ["Return library books", 4],
      ["Call the bank", 11],
    ] as const) {
      const id = await device.invoke<number>("add_task", { listId, title, sectionId: null, dueDate: null });
      await device.invoke("set_completed", { taskId: id, completed: true, completedOn: thisMonth(day) });
    }
    const work = await device.invoke<number>("add_calendar", { name: "Work" });
    for (const title of ["Standup", "Design review", "1:1 with Sam", "Release call", "Team lunch"]) {
      await device.invoke("add_event", { calendarId: work, title, startAt: thisMonth(14) });
    }
    for (const [viewport, name] of [
      [undefined, "1280"],
      [NARROW, "700"],
    ] as const) {
      const page = await device.open("/#/calendar", viewport);
      await cell(page, thisMonth(3)).getByText("Dentist").waitFor();
      await cell(page, thisMonth(4)).getByTitle("1 task completed on", { exact: false }).waitFor();
      // nothing spills out of its cell
      const spills = await page.locator("[data-date]").evaluateAll((cells) =>
        cells.filter((c) => {
          const box = c.getBoundingClientRect();
          return [...c.querySelectorAll("li")].some((li) => li.getBoundingClientRect().bottom > box.bottom + 0.5);
        }).length,
      );
      expect(spills).toBe(0);
      if (shotsDir) {
        mkdirSync(shotsDir, { recursive: true });
        await page.screenshot({ path: join(shotsDir, `calendar-${name}.png`) });
      }
    }
    expect(device.errors).toEqual([]);
  });
});
