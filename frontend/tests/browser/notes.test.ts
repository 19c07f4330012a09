// The notes module on the real road: the page tree with creation, titles
// and selection across a reload; dragging pages into a folder and between
// siblings; deleting pages; tags from a page to the tag manager; the note
// search; and a second pane's own selected page.
import type { Locator, Page } from "playwright-core";
import { describe, expect, it } from "vitest";
import { POLL_MS, ROAD_TIMEOUT, realRoad, type Device } from "./support/realRoad";

interface StoredPage {
  uuid: string;
  parentUuid: string | null;
  title: string;
  position: number;
  kind: string;
}

// a busy machine answers slowly: give each polled expectation ten seconds
const eventually = <T,>(fn: () => T | Promise<T>) => expect.poll(fn, { timeout: POLL_MS });

const listPages = (device: Device) => device.invoke<StoredPage[]>("list_note_pages");
const addPage = (device: Device, title: string, parentUuid: string | null = null, kind = "page") =>
  device.invoke<string>("add_note_page", { parentUuid, title, kind, uuid: null });

const sidebar = (page: Page) => page.getByRole("navigation", { name: "Notes" });
const tree = (page: Page) => page.getByRole("tree", { name: "Pages" });
const row = (scope: Page | Locator, title: string) => scope.getByRole("treeitem", { name: title, exact: true });
const titleField = (page: Page) => page.getByRole("textbox", { name: "Page title" });

async function openNotes(device: Device): Promise<Page> {
  const page = await device.open("/#/notes");
  await page.getByRole("region", { name: "Notes pane (active)" }).waitFor();
  return page;
}

/** Drags `source` onto `target` at a fraction of its height, in small moves as a hand would. */
async function drag(page: Page, source: Locator, target: Locator, at = 0.5) {
  const from = (await source.boundingBox())!;
  await page.mouse.move(from.x + 20, from.y + from.height / 2);
  await page.mouse.down();
  await page.mouse.move(from.x + 24, from.y + from.height / 2 + 4, { steps: 2 });
  const to = (await target.boundingBox())!;
  await page.mouse.move(to.x + 30, to.y + to.height * at, { steps: 6 });
  await page.mouse.move(to.x + 32, to.y + to.height * at, { steps: 2 });
  await page.mouse.up();
}

/** The titles of the tree's rows from top to bottom. */
const rowTitles = (scope: Locator) => scope.getByRole("treeitem").evaluateAll((els) => els.map((el) => el.textContent?.trim() ?? ""));

describe("notes", { timeout: ROAD_TIMEOUT }, () => {
  const road = realRoad();

  it("creates a page, a folder and a database, keeps a typed title and the selection across a reload", async () => {
    const a = await road.device();
    await a.signUp();
    const page = await openNotes(a);
    await page.getByRole("button", { name: "Create your first page" }).waitFor();
    await page.getByText("No pages yet.").waitFor();
    expect(await page.getByRole("link", { name: "Learn how →" }).getAttribute("href")).toMatch(/modules\/notes\/$/);

    const made = async (n: number) => eventually(async () => (await listPages(a)).length).toBe(n);
    await sidebar(page).getByRole("button", { name: "New page" }).click();
    await made(1);
    await row(tree(page), "Untitled").waitFor();
    await sidebar(page).getByRole("button", { name: "New folder" }).click();
    await made(2);
    await sidebar(page).getByRole("button", { name: "New database" }).click();
    await eventually(async () => (await listPages(a)).map((p) => [p.kind, p.title])).toEqual([
      ["page", ""],
      ["folder", ""],
      ["database", ""],
    ]);

    // the folder view of the new folder makes a child page
    const folder = (await listPages(a))[1];
    await row(tree(page), "Untitled").nth(1).click();
    await page.getByText("This folder is empty — create a page or drag pages into it from the sidebar.").waitFor();
    await titleField(page).fill("Projects");
    await eventually(async () => (await listPages(a)).find((p) => p.uuid === folder.uuid)?.title).toBe("Projects");
    await page.getByRole("article").getByRole("button", { name: "New page" }).click();
    await eventually(async () => (await listPages(a)).filter((p) => p.parentUuid === folder.uuid).length).toBe(1);
    const child = (await listPages(a)).find((p) => p.parentUuid === folder.uuid)!;
    // the new page is shown once the list holds it
    await page.getByText("This folder is empty", { exact: false }).waitFor({ state: "detached" });
    await titleField(page).fill("Roadmap");
    await titleField(page).blur();
    await eventually(async () => (await listPages(a)).find((p) => p.uuid === child.uuid)?.title).toBe("Roadmap");
    expect(await page.evaluate(() => localStorage.getItem("qiro_notes_active_page"))).toBe(child.uuid);

    await page.reload();
    await page.getByRole("region", { name: "Notes pane (active)" }).waitFor();
    await eventually(() => titleField(page).inputValue()).toBe("Roadmap");
    await row(tree(page), "Projects").getByRole("button", { name: "Expand" }).click();
    expect(await rowTitles(tree(page))).toEqual(["Untitled", "Projects", "Roadmap", "Untitled"]);
    expect(await row(tree(page), "Roadmap").getAttribute("aria-selected")).toBe("true");
    expect(a.errors).toEqual([]);
  });

  it("drags a page into a folder after its last child, then between siblings at 1000 and 1001 renumbering them", async () => {
    const a = await road.device();
    await a.signUp();
    const folder = await addPage(a, "Folder", null, "folder");
    await addPage(a, "First", folder);
    await addPage(a, "Other");
    // at 3000 among the roots, so its 2000 under the folder tells the move is done
    const loose = await addPage(a, "Loose");
    // a second folder whose children sit at 1000, 1001 and 2001
    const close = await addPage(a, "Close", null, "folder");
    await addPage(a, "One", close);
    const two = await addPage(a, "Two", close);
    await a.invoke("set_note_page_position", { uuid: two, position: 1001 });
    await addPage(a, "Three", close);
    const page = await openNotes(a);
    for (const name of ["Folder", "Close"]) await row(tree(page), name).getByRole("button", { name: "Expand" }).click();
    await row(tree(page), "Three").waitFor();
    await page.waitForLoadState("networkidle");

    await drag(page, row(tree(page), "Loose"), row(tree(page), "Folder"));
    await eventually(async () => (await listPages(a)).find((p) => p.uuid === loose)).toMatchObject({ parentUuid: folder, position: 2000 });

    // the top third of "Two" is "before", between One (1000) and Two (1001)
    await drag(page, row(tree(page), "Three"), row(tree(page), "Two"), 1 / 6);
    await eventually(async () =>
      (await listPages(a)).filter((p) => p.parentUuid === close).map((p) => [p.title, p.position]),
    ).toEqual([
      ["One", 1000],
      ["Three", 2000],
      ["Two", 3000],
    ]);
    await eventually(() => rowTitles(tree(page))).toEqual(["Folder", "First", "Loose", "Other", "Close", "One", "Three", "Two"]);
    expect(a.errors).toEqual([]);
  });

  it("deleting the selected page shows the first page, deleting the last shows “Create your first page”", async () => {
    const a = await road.device();
    await a.signUp();
    await addPage(a, "Alpha");
    await addPage(a, "Beta");
    const page = await openNotes(a);
    await row(tree(page), "Beta").click();
    await eventually(() => titleField(page).inputValue()).toBe("Beta");

    await page.getByRole("button", { name: "Delete page" }).click();
    const dialog = page.getByRole("alertdialog", { name: "Delete page" });
    await dialog.getByText('Delete "Beta" and all its sub-pages? This can\'t be undone.').waitFor();
    // Cancel keeps the page
    await dialog.getByRole("button", { name: "Cancel" }).click();
    await dialog.waitFor({ state: "detached" });
    expect((await listPages(a)).map((p) => p.title)).toEqual(["Alpha", "Beta"]);

    await page.getByRole("button", { name: "Delete page" }).click();
    await dialog.getByRole("button", { name: "Delete" }).click();
    await eventually(async () => (await listPages(a)).map((p) => p.title)).toEqual(["Alpha"]);
    await eventually(() => titleField(page).inputValue()).toBe("Alpha");
    expect(await page.evaluate(() => localStorage.getItem("qiro_notes_active_page"))).toBeNull();

    await page.getByRole("button", { name: "Delete page" }).click();
    await dialog.getByRole("button", { name: "Delete" }).click();
    await page.getByRole("button", { name: "Create your first page" }).waitFor();
    expect(await listPages(a)).toEqual([]);
    expect(a.errors).toEqual([]);
  });

  it("creates a tag from a page, filters the tree by it, renames and deletes it in the tag manager", async () => {
    const a = await road.device();
    await a.signUp();
    await addPage(a, "Groceries");
    await addPage(a, "Taxes");
    const page = await openNotes(a);
    await row(tree(page), "Taxes").click();
    await page.getByRole("button", { name: "Add tag" }).click();
    await page.getByPlaceholder("Find or create a tag…").fill("Finance");
    await page.getByPlaceholder("Find or create a tag…").press("Enter");
    const chips = page.getByRole("group", { name: "Page tags" });
    await chips.getByRole("button", { name: "Remove tag Finance" }).waitFor();
    const [tag] = await a.invoke<{ uuid: string; name: string; color: string }[]>("list_note_tags");
    expect(tag).toMatchObject({ name: "Finance", color: "#e8590c" });

    // the sidebar's tag row filters the tree to that tag alone, and clears it again
    const tags = page.getByRole("region", { name: "Tags" });
    await tags.getByRole("button", { name: /Finance/ }).click();
    await eventually(() => rowTitles(tree(page))).toEqual(["Taxes"]);
    expect(await tags.getByRole("button", { name: /Finance/ }).getAttribute("aria-pressed")).toBe("true");
    await tags.getByRole("button", { name: /Finance/ }).click();
    await eventually(() => rowTitles(tree(page))).toEqual(["Groceries", "Taxes"]);

    await page.getByRole("button", { name: "Manage tags" }).click();
    const manager = page.getByRole("dialog", { name: "Manage tags" });
    const name = manager.getByRole("textbox", { name: "Tag name" });
    expect(await manager.getByRole("button", { name: "Save tag" }).count()).toBe(0);
    await name.fill("Money");
    await manager.getByRole("button", { name: "Set color #1a73e8" }).click();
    await name.press("Enter");
    await eventually(async () => (await a.invoke<{ name: string; color: string }[]>("list_note_tags"))[0]).toMatchObject({
      name: "Money",
      color: "#1a73e8",
    });
    await manager.getByRole("button", { name: "Save tag" }).waitFor({ state: "detached" });

    await a.queueDialogs({ kind: "message", answer: true });
    await manager.getByRole("button", { name: "Delete tag Money" }).click();
    await manager.getByText("No tags yet — add one from a page's “Add tag” button.").waitFor();
    expect((await a.dialogs())[0]).toMatchObject({ kind: "message" });
    expect(JSON.stringify((await a.dialogs())[0])).toContain('Delete tag \\"Money\\"? It will be removed from 1 page.');
    expect(await a.invoke("list_note_tags")).toEqual([]);
    await manager.getByRole("button", { name: "Close" }).click();
    await chips.getByRole("button", { name: /Remove tag/ }).waitFor({ state: "detached" });
    expect(a.errors).toEqual([]);
  });

  it("Ctrl+K finds a page with many hits once, and opens it", async () => {
    const a = await road.device();
    await a.signUp();
    await addPage(a, "Elsewhere");
    const lighthouse = await addPage(a, "Coast walk");
    for (let i = 0; i < 6; i++) {
      const text = `The lighthouse stop number ${i + 1}`;
      const content = JSON.stringify({ type: "paragraph", props: {}, content: [{ type: "text", text, styles: {} }], children: [] });
      await a.invoke("add_note_block", { uuid: crypto.randomUUID(), pageUuid: lighthouse, blockType: "paragraph", content, plainText: text, position: (i + 1) * 1000 });
    }
    const page = await openNotes(a);
    await row(tree(page), "Elsewhere").waitFor();
    await page.keyboard.press("Control+k");
    const dialog = page.getByRole("dialog", { name: "Search notes" });
    const input = dialog.getByPlaceholder("Search notes…");
    expect(await input.evaluate((el) => el === document.activeElement)).toBe(true);
    await input.fill("lighthouse");
    await dialog.getByRole("button", { name: /Coast walk/ }).waitFor();
    // the answer has settled: still one row for the page
    await page.waitForTimeout(400);
    expect(await dialog.getByRole("button", { name: /Coast walk/ }).count()).toBe(1);
    await input.fill("nothing like it");
    await dialog.getByText("No results.").waitFor();
    await input.fill("lighthouse");
    await dialog.getByRole("button", { name: /Coast walk/ }).click();
    await dialog.waitFor({ state: "detached" });
    await eventually(() => titleField(page).inputValue()).toBe("Coast walk");
    expect(a.errors).toEqual([]);
  });

  it("keeps the second pane's page under its own key", async () => {
    const a = await road.device();
    await a.signUp();
    const one = await addPage(a, "One");
    const two = await addPage(a, "Two");
    const page = await openNotes(a);
    await row(tree(page), "One").click();
    await page.getByRole("button", { name: "Notes" }).first().click();
    await page.getByRole("menuitem", { name: "Split view" }).click();
    // the new second pane is the active one, and its sidebar takes the rail
    const panes = page.getByRole("region", { name: /^Notes pane/ });
    await eventually(() => panes.evaluateAll((els) => els.map((el) => el.getAttribute("aria-label")))).toEqual([
      "Notes pane",
      "Notes pane (active)",
    ]);
    await row(tree(page), "Two").click();
    await eventually(() => page.evaluate(() => localStorage.getItem("qiro_notes_active_page~2"))).toBe(two);
    expect(await page.evaluate(() => localStorage.getItem("qiro_notes_active_page"))).toBe(one);
    const fields = page.getByRole("textbox", { name: "Page title" });
    await eventually(() => fields.evaluateAll((els) => els.map((el) => (el as HTMLInputElement).value))).toEqual(["One", "Two"]);
    expect(a.errors).toEqual([]);
  });
});
