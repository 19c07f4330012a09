// Page history on the real road: the side panel from the page actions, the
// page shown as of a recorded change beside it, and the restore of that
// version written as ordinary block edits.
import { mkdirSync } from "node:fs";
import type { Page } from "playwright-core";
import { describe, expect, it } from "vitest";
import { POLL_MS, ROAD_TIMEOUT, realRoad, type Device } from "./support/realRoad";

interface StoredBlock {
  uuid: string;
  blockType: string;
  content: string;
  plainText: string;
  position: number;
}

const SHOTS = "/tmp/shots-pagehistory";
const VIEW_AT = "View page as of this change";
const eventually = <T,>(fn: () => T | Promise<T>) => expect.poll(fn, { timeout: POLL_MS });
const pause = (ms: number) => new Promise((resolve) => setTimeout(resolve, ms));

const plainProps = { textColor: "default", backgroundColor: "default", textAlignment: "left" };
const paragraph = (text: string) => JSON.stringify({ type: "paragraph", props: plainProps, content: [{ type: "text", text, styles: {} }], children: [] });

const addPage = (device: Device, title: string) => device.invoke<string>("add_note_page", { parentUuid: null, title, kind: "page", uuid: null });
const listBlocks = (device: Device, pageUuid: string) => device.invoke<StoredBlock[]>("list_note_blocks", { pageUuid });
async function addBlock(device: Device, pageUuid: string, content: string, plainText: string, position: number, blockType = "paragraph"): Promise<string> {
  const uuid = crypto.randomUUID();
  await device.invoke("add_note_block", { uuid, pageUuid, blockType, content, plainText, position });
  // recorded times have milliseconds: keep the steps apart
  await pause(15);
  return uuid;
}
const setText = async (device: Device, uuid: string, text: string, position: number) => {
  await device.invoke("update_note_block", { uuid, content: paragraph(text), plainText: text, blockType: "paragraph", position });
  await pause(15);
};

/**
 * A page with A and B; then a rename, which every view below takes as its
 * point in time (block edits this close together make one group in the list);
 * then A edited, B deleted and C added.
 */
async function seedPage(device: Device) {
  const pageUuid = await addPage(device, "Trip");
  const a = await addBlock(device, pageUuid, paragraph("Alpha first"), "Alpha first", 1000);
  const b = await addBlock(device, pageUuid, paragraph("Bravo"), "Bravo", 2000);
  await device.invoke("set_note_page_title", { uuid: pageUuid, title: "Trip plans" });
  await pause(15);
  await setText(device, a, "Alpha second", 1000);
  await device.invoke("delete_note_block", { uuid: b });
  await pause(15);
  const c = await addBlock(device, pageUuid, paragraph("Charlie"), "Charlie", 3000);
  return { pageUuid, a, b, c };
}

const editor = (page: Page) => page.locator("[data-editor-slot] .notes-editor .bn-editor");
const preview = (page: Page) => page.locator(".notes-history-preview .bn-editor");
const panel = (page: Page) => page.getByRole("complementary", { name: "Page history" });

async function openPage(device: Device): Promise<Page> {
  const page = await device.open("/#/notes");
  // the editor is its own asset, slow to arrive on a busy machine
  await editor(page).waitFor({ timeout: 60_000 });
  return page;
}

async function toggleHistory(page: Page, label: "Show page history" | "Hide page history") {
  await page.getByRole("button", { name: /^Page actions/ }).click();
  await page.getByRole("menuitem", { name: label }).click();
}

async function viewAtRename(page: Page) {
  await toggleHistory(page, "Show page history");
  await panel(page).getByRole("listitem").filter({ hasText: "Renamed page to “Trip plans”" }).getByRole("button", { name: VIEW_AT }).click();
  await page.getByText(/^Viewing “Trip plans” as of just now — read-only$/).waitFor();
  await preview(page).waitFor({ timeout: 60_000 });
}

describe("page history", { timeout: ROAD_TIMEOUT }, () => {
  const road = realRoad();

  it("shows the page as it was at a change, read-only, beside the panel", async () => {
    const device = await road.device();
    await device.signUp();
    await seedPage(device);
    const page = await openPage(device);
    await viewAtRename(page);
    await expect.poll(() => preview(page).locator(".bn-block-content").allTextContents()).toEqual(["Alpha first", "Bravo"]);
    expect(await preview(page).getAttribute("contenteditable")).toBe("false");
    // the editor is gone while the past is shown
    expect(await editor(page).count()).toBe(0);
    const restore = page.getByRole("button", { name: "Restore this version" });
    await expect.poll(() => restore.isEnabled()).toBe(true);
    mkdirSync(SHOTS, { recursive: true });
    await page.screenshot({ path: `${SHOTS}/point-in-time-1280.png` });
    await page.setViewportSize({ width: 900, height: 800 });
    await page.screenshot({ path: `${SHOTS}/point-in-time-900.png` });
    expect(device.errors).toEqual([]);
  });

  it("restores that version as block edits: the old text, the deleted block back under a new uuid, the later one gone", async () => {
    const device = await road.device();
    await device.signUp();
    const { pageUuid, a, b } = await seedPage(device);
    const page = await openPage(device);
    await viewAtRename(page);
    const restore = page.getByRole("button", { name: "Restore this version" });
    await expect.poll(() => restore.isEnabled()).toBe(true);
    await restore.click();
    const dialog = page.getByRole("alertdialog", { name: "Restore this version" });
    await expect
      .poll(() => dialog.textContent())
      .toContain("Restore will change 1, bring back 1, remove 1 block(s). The restore is recorded in history, so it can be undone the same way.");
    await page.screenshot({ path: `${SHOTS}/restore-dialog.png` });
    // Escape cancels and writes nothing
    await page.keyboard.press("Escape");
    await dialog.waitFor({ state: "detached" });
    expect((await listBlocks(device, pageUuid)).map((row) => row.plainText).sort()).toEqual(["Alpha second", "Charlie"]);

    await restore.click();
    await dialog.getByRole("button", { name: "Restore", exact: true }).click();
    // back in the present, a fresh editor shows the restored rows
    await editor(page).waitFor({ timeout: 60_000 });
    await eventually(() => editor(page).locator(".bn-block-content").allTextContents()).toEqual(["Alpha first", "Bravo"]);
    const rows = await listBlocks(device, pageUuid);
    expect(rows.map((row) => [row.plainText, row.position]).sort()).toEqual([
      ["Alpha first", 1000],
      ["Bravo", 2000],
    ]);
    expect(rows.find((row) => row.plainText === "Alpha first")?.uuid).toBe(a);
    const bravo = rows.find((row) => row.plainText === "Bravo")!;
    expect(bravo.uuid).not.toBe(b);
    expect(JSON.parse(bravo.content).content[0].text).toBe("Bravo");
    expect(device.errors).toEqual([]);
  });

  it("offers no restore of the present; Back to now and closing the panel return to the editor", async () => {
    const device = await road.device();
    await device.signUp();
    await seedPage(device);
    const page = await openPage(device);
    await toggleHistory(page, "Show page history");
    // the newest item groups the block edits and leads to the newest of them
    await panel(page).getByRole("listitem").first().getByRole("button", { name: VIEW_AT }).click();
    await preview(page).waitFor({ timeout: 60_000 });
    await expect.poll(() => preview(page).locator(".bn-block-content").allTextContents()).toEqual(["Alpha second", "Charlie"]);
    const restore = page.getByRole("button", { name: "Restore this version" });
    expect(await restore.isDisabled()).toBe(true);

    await page.getByRole("button", { name: "Back to now" }).click();
    await editor(page).waitFor({ timeout: 60_000 });
    expect(await panel(page).isVisible()).toBe(true);

    await panel(page).getByRole("listitem").filter({ hasText: "Renamed page to" }).getByRole("button", { name: VIEW_AT }).click();
    await preview(page).waitFor({ timeout: 60_000 });
    await panel(page).getByRole("button", { name: "Close history" }).click();
    await editor(page).waitFor({ timeout: 60_000 });
    expect(await panel(page).count()).toBe(0);
    await page.getByRole("button", { name: /^Page actions/ }).click();
    await page.getByRole("menuitem", { name: "Show page history" }).waitFor();
    // after the modes, the history first
    expect(await page.getByRole("menu").getByRole("menuitem").allTextContents()).toEqual(["Show page history", "Export as markdown", "Add to favorites"]);
    await page.keyboard.press("Escape");
    expect(device.errors).toEqual([]);
  });

  it("evaluates a widget block in the preview against the page's rows", async () => {
    const device = await road.device();
    await device.signUp();
    const pageUuid = await addPage(device, "Packing");
    const check = (text: string, checked: boolean) =>
      JSON.stringify({ type: "checkListItem", props: { ...plainProps, checked }, content: [{ type: "text", text, styles: {} }], children: [] });
    await addBlock(device, pageUuid, check("Tent", true), "Tent", 1000, "checkListItem");
    await addBlock(device, pageUuid, check("Stove", false), "Stove", 2000, "checkListItem");
    const source = "p = todo_done / todo_total\nprogress_bar(p)";
    await addBlock(device, pageUuid, JSON.stringify({ type: "widget", props: { source, bindings: "{}" }, content: null, children: [] }), source, 3000, "widget");
    await device.invoke("set_note_page_title", { uuid: pageUuid, title: "Packing list" });
    await pause(15);
    await addBlock(device, pageUuid, paragraph("Later note"), "Later note", 4000);
    const page = await openPage(device);
    await toggleHistory(page, "Show page history");
    await panel(page).getByRole("listitem").filter({ hasText: "Renamed page to" }).getByRole("button", { name: VIEW_AT }).click();
    await preview(page).waitFor({ timeout: 60_000 });
    await page.locator(".notes-history-preview [data-widget]").getByText("50%", { exact: true }).waitFor({ timeout: POLL_MS });
    await page.locator(".notes-history-preview").getByRole("progressbar", { name: "50%" }).waitFor();
    expect(await preview(page).locator(".bn-block-content", { hasText: "Later note" }).count()).toBe(0);
    await page.screenshot({ path: `${SHOTS}/preview-widget-1280.png` });
    await page.setViewportSize({ width: 700, height: 800 });
    await page.screenshot({ path: `${SHOTS}/narrow-700.png` });
    expect(device.errors).toEqual([]);
  });
});
