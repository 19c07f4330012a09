// Widget blocks on the real road: bars that follow the page's checklist once
// the editor has stored it, references to other pages and the picker that
// binds them, the colour swatches and rename hints that rewrite the stored
// source, and the view by page mode.
import { mkdirSync } from "node:fs";
import type { Page } from "playwright-core";
import { describe, expect, it } from "vitest";
import { POLL_MS, ROAD_TIMEOUT, realRoad, type Device } from "./support/realRoad";

interface StoredBlock {
  uuid: string;
  blockType: string;
  content: string;
}

const SHOTS = "/tmp/shots-widgets";
const eventually = <T,>(fn: () => T | Promise<T>) => expect.poll(fn, { timeout: POLL_MS });

const addPage = (device: Device, title: string, parentUuid: string | null = null) =>
  device.invoke<string>("add_note_page", { parentUuid, title, kind: "page", uuid: null });
const listBlocks = (device: Device, pageUuid: string) => device.invoke<StoredBlock[]>("list_note_blocks", { pageUuid });

const plainProps = { textColor: "default", backgroundColor: "default", textAlignment: "left" };
let nextPosition = 1000;
async function addRaw(device: Device, pageUuid: string, block: { type: string }, plainText: string) {
  nextPosition += 1000;
  await device.invoke("add_note_block", { uuid: crypto.randomUUID(), pageUuid, blockType: block.type, content: JSON.stringify(block), plainText, position: nextPosition });
}
const addWidget = (device: Device, pageUuid: string, source: string, bindings: Record<string, string> = {}) =>
  addRaw(device, pageUuid, { type: "widget", props: { source, bindings: JSON.stringify(bindings) }, content: null, children: [] } as { type: string }, source);
const addCheck = (device: Device, pageUuid: string, text: string, checked: boolean) =>
  addRaw(device, pageUuid, { type: "checkListItem", props: { ...plainProps, checked }, content: [{ type: "text", text, styles: {} }], children: [] } as { type: string }, text);

/** The stored widget props of a page. */
async function storedWidget(device: Device, pageUuid: string): Promise<{ source: string; bindings: Record<string, string> }> {
  const row = (await listBlocks(device, pageUuid)).find((b) => b.blockType === "widget");
  const props = row ? JSON.parse(row.content).props : { source: "", bindings: "{}" };
  return { source: props.source, bindings: JSON.parse(props.bindings) };
}

const widget = (page: Page) => page.locator("[data-widget]").first();

async function openPage(device: Device, title: string): Promise<Page> {
  const page = await device.open("/#/notes");
  await page.getByRole("tree", { name: "Pages" }).getByRole("treeitem", { name: title, exact: true }).first().click();
  // the editor is its own asset, slow to arrive on a busy machine
  await page.locator(".notes-editor .bn-editor").waitFor({ timeout: 60_000 });
  return page;
}

async function setMode(page: Page, label: "View" | "Edit" | "Code") {
  await page.getByRole("button", { name: /^Page actions/ }).click();
  await page.getByRole("menuitemradio", { name: new RegExp(`^${label}`) }).click();
}

async function editSource(page: Page) {
  await widget(page).hover();
  await page.getByRole("button", { name: "Edit widget source" }).click();
  return page.getByRole("textbox", { name: "Widget source" });
}

describe("notes widgets", { timeout: ROAD_TIMEOUT }, () => {
  const road = realRoad();

  it("fills a bar from the page's ticked checklist items and follows a tick once it is stored", async () => {
    const a = await road.device();
    await a.signUp();
    const pageUuid = await addPage(a, "Materials");
    await addCheck(a, pageUuid, "Wood", true);
    await addCheck(a, pageUuid, "Nails", false);
    await addWidget(a, pageUuid, "p = todo_done / todo_total\nprogress_bar(p)");
    const page = await openPage(a, "Materials");
    await widget(page).getByText("50%", { exact: true }).waitFor();
    await page.getByRole("progressbar", { name: "50%" }).waitFor();
    mkdirSync(SHOTS, { recursive: true });
    await page.screenshot({ path: `${SHOTS}/edit-bar.png` });

    await page.locator(".bn-block-content", { hasText: "Nails" }).locator("input[type=checkbox]").click();
    await widget(page).getByText("100%", { exact: true }).waitFor({ timeout: POLL_MS });
    expect(a.errors).toEqual([]);
  });

  it("warns of a division by zero on a page without checklist items", async () => {
    const a = await road.device();
    await a.signUp();
    const pageUuid = await addPage(a, "Empty");
    await addWidget(a, pageUuid, "p = todo_done / todo_total\nprogress_bar(p)");
    const page = await openPage(a, "Empty");
    await widget(page).getByRole("status").filter({ hasText: "division by zero" }).waitFor();
    expect(a.errors).toEqual([]);
  });

  it("shows another page's value, says which name is ambiguous, and binds the page chosen in the picker", async () => {
    const a = await road.device();
    await a.signUp();
    const home = await addPage(a, "Home");
    const budget = await addPage(a, "Budget");
    await addWidget(a, budget, "total = 1200");
    await addWidget(a, home, "print(Budget/total)");
    let page = await openPage(a, "Home");
    await widget(page).getByText("1200", { exact: true }).waitFor();
    await page.close();

    const twin = await addPage(a, "Budget");
    await addWidget(a, twin, "total = 800\nspent = 5");
    page = await openPage(a, "Home");
    await widget(page).getByText('no page named "Budget" — for division, put spaces around /').waitFor();

    const area = await editSource(page);
    await area.press("Control+a");
    await area.press("Backspace");
    await area.pressSequentially("print(");
    await page.getByRole("button", { name: "Insert reference (Ctrl+Space)" }).click();
    const picker = page.getByRole("dialog", { name: "Insert reference" });
    await picker.getByRole("group", { name: "Siblings" }).waitFor();
    expect(await picker.getByRole("group", { name: "Siblings" }).getByRole("button").allTextContents()).toEqual(["Budget", "Budget"]);
    await picker.getByRole("group", { name: "Siblings" }).getByRole("button").nth(1).click();
    await picker.getByPlaceholder('Variable on "Budget"…').waitFor();
    await picker.getByText("Built-ins").waitFor();
    await page.screenshot({ path: `${SHOTS}/edit-picker.png` });
    await picker.getByRole("button", { name: "total", exact: true }).click();
    await area.pressSequentially(")");
    await expect.poll(() => area.inputValue()).toBe("print(Budget/total)");
    await area.press("Control+Enter");

    await eventually(() => storedWidget(a, home)).toEqual({ source: "print(Budget/total)", bindings: { Budget: expect.any(String) } });
    const bound = (await storedWidget(a, home)).bindings.Budget;
    expect([budget, twin]).toContain(bound);
    await widget(page).getByText(bound === budget ? "1200" : "800", { exact: true }).waitFor();
    expect(a.errors).toEqual([]);
  });

  it("keeps the keyboard inside the source editor and opens the picker with Ctrl+Space", async () => {
    const a = await road.device();
    await a.signUp();
    const home = await addPage(a, "Home");
    const plans = await addPage(a, "Plans 2027");
    await addWidget(a, plans, "goal = 3");
    await addWidget(a, home, "x = 1");
    const page = await openPage(a, "Home");
    const area = await editSource(page);
    await area.press("End");
    await area.press("Enter");
    await area.pressSequentially("print(");
    await area.press("Control+Space");
    const input = page.getByPlaceholder("Reference a page…");
    await input.pressSequentially("plans");
    await input.press("Enter");
    // Enter takes the first variable once the page's variables are listed
    await page.getByRole("button", { name: "goal", exact: true }).waitFor();
    await page.getByPlaceholder('Variable on "Plans 2027"…').press("Enter");
    await expect.poll(() => area.inputValue()).toBe('x = 1\nprint("Plans 2027"/goal');
    await area.press("Escape");
    // cancelled: nothing stored, and the page's editor took none of the keys
    await widget(page).getByText("x = 1").waitFor({ state: "detached" });
    expect((await storedWidget(a, home)).source).toBe("x = 1");
    expect((await listBlocks(a, home)).map((b) => b.blockType)).toEqual(["widget"]);
    expect(a.errors).toEqual([]);
  });

  it("gives a widget inserted from the \u201c/\u201d menu the focus, so what is typed next is its source", async () => {
    const a = await road.device();
    await a.signUp();
    const home = await addPage(a, "Home");
    const page = await openPage(a, "Home");
    await page.locator(".notes-editor .bn-editor").click();
    await page.keyboard.type("/widget");
    await page.getByRole("option", { name: /Widget \/ Formula/ }).waitFor();
    await page.keyboard.press("Enter");
    const area = page.getByRole("textbox", { name: "Widget source" });
    await area.waitFor();
    await page.keyboard.type("x = 1");
    await expect.poll(() => area.inputValue()).toBe("x = 1");
    await area.press("Control+Enter");
    await eventually(async () => (await storedWidget(a, home)).source).toBe("x = 1");
    expect(a.errors).toEqual([]);
  });

  it("rewrites the stored source when a swatch sets the bar colour", async () => {
    const a = await road.device();
    await a.signUp();
    const pageUuid = await addPage(a, "Colours");
    await addWidget(a, pageUuid, "progress_bar(0.4) # forty");
    const page = await openPage(a, "Colours");
    await page.getByRole("button", { name: "Bar colour" }).click();
    await page.getByRole("button", { name: "Set colour teal" }).click();
    await eventually(async () => (await storedWidget(a, pageUuid)).source).toBe('progress_bar(0.4, color="teal") # forty');
    await expect.poll(() => page.getByRole("progressbar").locator("div").evaluate((el) => getComputedStyle(el).backgroundColor)).toBe("rgb(18, 184, 134)");
    expect(a.errors).toEqual([]);
  });

  it("offers to follow a renamed page and rewrites the references", async () => {
    const a = await road.device();
    await a.signUp();
    const home = await addPage(a, "Home");
    const budget = await addPage(a, "Budget");
    await addWidget(a, budget, "total = 1200");
    await addWidget(a, home, "print(Budget/total)", { Budget: budget });
    await a.invoke("set_note_page_title", { uuid: budget, title: "Funds" });
    const page = await openPage(a, "Home");
    // still bound: the value shows under the old name
    await widget(page).getByText("1200", { exact: true }).waitFor();
    const area = await editSource(page);
    const hint = page.getByRole("button", { name: "Budget → Funds" });
    expect(await hint.getAttribute("title")).toBe('The page you referenced as "Budget" is now titled "Funds". Click to update the source.');
    await hint.click();
    await expect.poll(() => area.inputValue()).toBe("print(Funds/total)");
    await area.press("Control+Enter");
    await eventually(() => storedWidget(a, home)).toEqual({ source: "print(Funds/total)", bindings: { Funds: budget } });
    expect(a.errors).toEqual([]);
  });

  it("lists definitions in code mode and offers no editing in view mode", async () => {
    const a = await road.device();
    await a.signUp();
    const home = await addPage(a, "Home");
    await addCheck(a, home, "Plan the trip", true);
    await addCheck(a, home, "Book the train", false);
    await addCheck(a, home, "Pack", false);
    await addWidget(a, home, "done = todo_done\nshare = todo_done / todo_total\nlabel = \"trip\" * 2\nprogress_bar(share, color=\"violet\")\necho(todo_open)\nprint(share)");
    const page = await openPage(a, "Home");
    await widget(page).getByText("33%", { exact: true }).waitFor();
    await widget(page).getByText("todo_open = 2").waitFor();
    await widget(page).getByText("0.333", { exact: true }).waitFor();

    await setMode(page, "Code");
    await page.getByRole("textbox", { name: "Widget source" }).waitFor();
    await widget(page).getByText("done = 1", { exact: true }).waitFor();
    await widget(page).getByText("share = 0.333", { exact: true }).waitFor();
    await widget(page).getByRole("status").filter({ hasText: "text can't be used in arithmetic" }).waitFor();
    await page.screenshot({ path: `${SHOTS}/code.png` });

    await setMode(page, "View");
    await widget(page).getByText("33%", { exact: true }).waitFor();
    await widget(page).hover();
    expect(await page.getByRole("button", { name: "Edit widget source" }).count()).toBe(0);
    await page.screenshot({ path: `${SHOTS}/view.png` });
    await page.setViewportSize({ width: 700, height: 800 });
    await page.screenshot({ path: `${SHOTS}/view-700.png` });
    await setMode(page, "Code");
    await widget(page).getByText("share = 0.333", { exact: true }).waitFor();
    await page.screenshot({ path: `${SHOTS}/code-700.png` });
    expect(a.errors).toEqual([]);
  });
});
