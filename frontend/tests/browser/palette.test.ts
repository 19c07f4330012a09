// The command palette and the global search on the real road: captures into
// the Inbox list and the Inbox note, tag filters, the search opening an item
// in its module, and the guided tour from "g".
import type { Page } from "playwright-core";
import { describe, expect, it } from "vitest";
import { uuidV5 } from "../../src/services/uuidV5";
import { NARROW, POLL_MS, ROAD_TIMEOUT, realRoad, WIDE, type Device } from "./support/realRoad";

const SHOTS = process.env.QIRO_SHOTS_DIR;
// the sanitizer-built bridge on a shared machine can take seconds to answer
const eventually = <T,>(read: () => T | Promise<T>) => expect.poll(read, { timeout: POLL_MS });

const palette = (page: Page) => page.getByRole("dialog", { name: "Command overlay" });
const searchBox = (page: Page) => page.getByRole("dialog", { name: "Search everywhere" });
const focusedLabel = (page: Page) => page.evaluate(() => document.activeElement?.getAttribute("aria-label") ?? document.activeElement?.tagName);

/** Ctrl+Space, then `keys` typed and Enter. */
async function command(page: Page, keys: string) {
  await page.keyboard.press("Control+Space");
  await palette(page).waitFor();
  await page.keyboard.type(keys);
  await page.keyboard.press("Enter");
}

/** Opens the compose mode of `keys` and adds `text` through it. */
async function capture(page: Page, keys: string, placeholder: string, text: string) {
  await command(page, keys);
  await page.getByPlaceholder(placeholder).waitFor();
  await page.keyboard.type(text);
  await page.keyboard.press("Enter");
  await palette(page).waitFor({ state: "detached" });
}

async function listId(device: Device, name: string): Promise<number> {
  const lists = await device.invoke<{ id: number; name: string }[]>("list_lists");
  return lists.find((l) => l.name === name)!.id;
}

describe("command palette and global search", { timeout: ROAD_TIMEOUT }, () => {
  const road = realRoad();

  it("“t n” adds a todo to the Inbox list; Escape in compose goes back, again closes", async () => {
    const device = await road.device();
    await device.signUp();
    const inbox = await device.invoke<number>("add_task_list", { name: "Inbox", kind: "list" });
    const page = await device.open("/#/todo");
    await page.getByRole("region", { name: "Todo pane (active)" }).waitFor();

    await page.keyboard.press("Control+Space");
    await palette(page).getByText("Type a command — ? lists all").waitFor();
    await page.keyboard.type("t");
    expect(await palette(page).getByRole("option").allTextContents()).toEqual(["Go to Todot", "New todo in Inboxt n"]);
    await page.keyboard.press("Escape");
    await palette(page).waitFor({ state: "detached" });

    await capture(page, "t n", "Todo title…", "  Buy milk ");
    await eventually(async () => (await device.invoke<{ title: string; sectionId: number | null }[]>("list_tasks", { listId: inbox })).map((t) => [t.title, t.sectionId]))
      .toEqual([["Buy milk", null]]);
    expect(await device.invoke<unknown[]>("list_tasks", { listId: await listId(device, "Tasks") })).toEqual([]);

    await command(page, "n c");
    await palette(page).getByText("Enter to add · Esc to go back").waitFor();
    await palette(page).getByText("Capture to Inbox note").waitFor();
    await page.keyboard.type("half a thought");
    await page.keyboard.press("Escape");
    await page.getByPlaceholder("Type a command…").waitFor();
    expect(await page.getByPlaceholder("Type a command…").inputValue()).toBe("");
    await page.keyboard.press("Escape");
    await palette(page).waitFor({ state: "detached" });
    expect((await device.invoke<{ title: string }[]>("list_note_pages")).map((p) => p.title)).not.toContain("Inbox");

    // Enter on an empty compose input closes without adding
    await capture(page, "t n", "Todo title…", "   ");
    expect(await device.invoke<unknown[]>("list_tasks", { listId: inbox })).toHaveLength(1);
    expect(device.errors, device.errors.join("\n")).toEqual([]);
  });

  it("two “n c” captures make the Inbox page with the account's uuid and blocks at 1000 and 2000", async () => {
    const device = await road.device();
    await device.signUp();
    const account = await device.invoke<{ userId: string }>("current_auth");
    const derived = await uuidV5("3f0c9a2e-7b1d-4b8f-9c6a-2d5e8f1a4b7c", `${account.userId}|notes-inbox`);
    const page = await device.open("/#/todo");
    await page.getByRole("region", { name: "Todo pane (active)" }).waitFor();

    await capture(page, "n c", "Note text…", "Call Ann");
    await eventually(async () => (await device.invoke<unknown[]>("list_note_blocks", { pageUuid: derived })).length).toBe(1);
    await capture(page, "n c", "Note text…", "Book the hall");
    await eventually(async () => (await device.invoke<unknown[]>("list_note_blocks", { pageUuid: derived })).length).toBe(2);

    const pages = await device.invoke<{ uuid: string; title: string; parentUuid: string | null; kind: string }[]>("list_note_pages");
    expect(pages.filter((p) => p.title === "Inbox")).toEqual([expect.objectContaining({ uuid: derived, parentUuid: null, kind: "page" })]);
    const blocks = await device.invoke<{ position: number; plainText: string; blockType: string; content: string }[]>("list_note_blocks", {
      pageUuid: derived,
    });
    expect(blocks.map((b) => [b.position, b.plainText, b.blockType])).toEqual([
      [1000, "Call Ann", "paragraph"],
      [2000, "Book the hall", "paragraph"],
    ]);
    expect(JSON.parse(blocks[0].content).content[0]).toEqual({ type: "text", text: "Call Ann", styles: {} });
    expect(device.errors, device.errors.join("\n")).toEqual([]);
  });

  it("“?” lists every command in order, at both widths", async () => {
    const device = await road.device();
    await device.signUp();
    for (const viewport of [WIDE, NARROW]) {
      const page = await device.open("/#/todo", viewport);
      await page.getByRole("region", { name: "Todo pane (active)" }).waitFor();
      await page.keyboard.press("Control+Space");
      await page.keyboard.type("?");
      const rows = palette(page).getByRole("option");
      await rows.last().getByText("Filter view by tag…").waitFor();
      // "Go to Email" shows only with the account's email flag; the list is
      // polled, since the commands a pane offers settle once its reads arrive
      await eventually(async () => (await rows.allTextContents()).filter((t) => !t.startsWith("Go to Email"))).toEqual([
        "Go to Agendaa",
        "Go to Todot",
        "Go to Readingr",
        "Go to Calendarc",
        "Go to Projectsp",
        "Go to Notesn",
        "Go to Historyh",
        "Search everywheres",
        "Toggle split viewv",
        "Take the guided tourg",
        "New noten n",
        "New todo in Inboxt n",
        "Capture to Inbox noten c",
        "Filter view by tag…f",
      ]);
      await palette(page).getByRole("link", { name: "Full keyboard reference" }).waitFor();
      if (SHOTS) await page.screenshot({ path: `${SHOTS}/palette-list-${viewport.width}.png` });
      await page.keyboard.press("Escape");
      await palette(page).waitFor({ state: "detached" });
    }
    expect(device.errors, device.errors.join("\n")).toEqual([]);
  });

  it("“f” then Alpha sets the filter and gives the focus back", async () => {
    const device = await road.device();
    await device.signUp();
    const alpha = await device.invoke<string>("add_note_tag", { name: "Alpha", color: "#e8590c" });
    await device.invoke("add_note_tag", { name: "Work", color: "#1a73e8" });
    const page = await device.open("/#/todo");
    const settings = page.getByRole("button", { name: "Settings" });
    await settings.focus();
    await page.keyboard.press("Control+Space");
    await page.keyboard.type("?");
    await palette(page).getByRole("option", { name: /Filter view by tag…/ }).click();
    expect(await page.getByPlaceholder("Type a command…").inputValue()).toBe("f ");
    await palette(page).getByRole("option", { name: /Work/ }).waitFor();
    expect(await palette(page).getByRole("option").allTextContents()).toEqual(["All — clear filterf a", "Alphaf alp", "Workf w"]);
    await page.keyboard.type("alp");
    await page.keyboard.press("Enter");
    await palette(page).waitFor({ state: "detached" });
    await eventually(() => page.evaluate(() => JSON.parse(localStorage.getItem("ui:view_filter") ?? "null"))).toEqual({
      include: [alpha],
      exclude: [],
    });
    await eventually(() => focusedLabel(page)).toBe("Settings");

    // the active filter carries a check; "f a" clears it
    await page.keyboard.press("Control+Space");
    await page.keyboard.type("f");
    await palette(page).getByRole("option", { name: /Alpha/ }).getByLabel("Active").waitFor();
    await page.keyboard.type(" a");
    await page.keyboard.press("Enter");
    await eventually(() => page.evaluate(() => JSON.parse(localStorage.getItem("ui:view_filter") ?? "null"))).toEqual({
      include: [],
      exclude: [],
    });
    expect(device.errors, device.errors.join("\n")).toEqual([]);
  });

  it("Ctrl+F finds a task and opens it in Todo, into the other pane when that one shows Todo", async () => {
    const device = await road.device();
    await device.signUp();
    const tasks = await listId(device, "Tasks");
    const errands = await device.invoke<number>("add_task_list", { name: "Errands", kind: "list" });
    const eggs = await device.invoke<number>("add_task", { listId: errands, title: "Buy eggs", sectionId: null, dueDate: null });
    await device.invoke("add_task", { listId: tasks, title: "Boil eggs", sectionId: null, dueDate: null });
    const selectedTask = (page: Page) => page.locator('[data-task-id][aria-selected="true"]');

    const page = await device.open("/#/notes");
    await page.getByRole("region", { name: "Notes pane (active)" }).waitFor();
    await page.keyboard.press("Control+f");
    await searchBox(page).getByText("Search tasks, events, pages, projects, email and notes").waitFor();
    await page.keyboard.type("eggs");
    // an answer for the first letters can show before the one for the word
    await eventually(async () => (await searchBox(page).getByRole("option").allTextContents()).sort()).toEqual([
      "Boil eggsTasks",
      "Buy eggsErrands",
    ]);
    if (SHOTS) await page.screenshot({ path: `${SHOTS}/palette-search-1280.png` });
    await searchBox(page).getByRole("option", { name: /Buy eggs/ }).click();
    await searchBox(page).waitFor({ state: "detached" });
    await page.getByRole("region", { name: "Todo pane (active)" }).waitFor();
    await eventually(() => selectedTask(page).getAttribute("data-task-id")).toBe(String(eggs));

    // two panes, Notes active beside Todo: the hit goes to the Todo pane
    await command(page, "v");
    await page.getByRole("region", { name: "Todo pane", exact: true }).waitFor();
    await command(page, "n");
    await page.getByRole("region", { name: "Notes pane (active)" }).waitFor();
    await page.keyboard.press("Control+f");
    await page.keyboard.type("boil");
    await eventually(() => searchBox(page).getByRole("option").allTextContents()).toEqual(["Boil eggsTasks"]);
    await page.keyboard.press("Enter");
    await page.getByRole("region", { name: "Todo pane (active)" }).waitFor();
    await page.getByRole("region", { name: "Notes pane", exact: true }).waitFor();
    await eventually(() => selectedTask(page).textContent()).toContain("Boil eggs");

    await page.keyboard.press("Control+f");
    await page.keyboard.type("no such thing at all");
    await searchBox(page).getByText("No results.").waitFor();
    await page.keyboard.press("Escape");
    await searchBox(page).waitFor({ state: "detached" });
    expect(device.errors, device.errors.join("\n")).toEqual([]);
  });

  it("shows search results at 700 px from the header's Search button", async () => {
    const device = await road.device();
    await device.signUp();
    const tasks = await listId(device, "Tasks");
    await device.invoke("add_task", { listId: tasks, title: "Renew passport", sectionId: null, dueDate: null });
    await device.invoke("add_task_list", { name: "Passport papers", kind: "list" });
    const page = await device.open("/#/todo", NARROW);
    await page.getByRole("button", { name: "Search", exact: true }).click();
    await searchBox(page).waitFor();
    await page.keyboard.type("passport");
    await searchBox(page).getByRole("option").nth(1).waitFor();
    if (SHOTS) await page.screenshot({ path: `${SHOTS}/palette-search-700.png` });
    expect(device.errors, device.errors.join("\n")).toEqual([]);
  });

  it("“g” starts the guided tour and Escape ends it", async () => {
    const device = await road.device();
    await device.signUp();
    const page = await device.open("/#/todo");
    await page.getByRole("region", { name: "Todo pane (active)" }).waitFor();
    await command(page, "g");
    await palette(page).waitFor({ state: "detached" });
    await page.getByTestId("tour-counter").filter({ hasText: "1 / 11" }).waitFor();
    await page.keyboard.press("Escape");
    await page.getByTestId("tour-card").waitFor({ state: "detached" });
    expect(device.errors, device.errors.join("\n")).toEqual([]);
  });
});
