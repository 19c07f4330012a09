// The notes editor on the real road: typing is stored block by block after a
// short quiet, insertions take the middle position, a deleted and restored
// block comes back under a new uuid, another device's edits show up except
// in the block being typed in, and closing the page right after typing keeps
// what was typed.
import type { Page } from "playwright-core";
import { describe, expect, it } from "vitest";
import { ROAD_TIMEOUT, realRoad, type Device } from "./support/realRoad";

interface StoredBlock {
  uuid: string;
  blockType: string;
  content: string;
  plainText: string;
  position: number;
}

const eventually = <T,>(fn: () => T | Promise<T>) => expect.poll(fn, { timeout: 10_000 });

const plainProps = { textColor: "default", backgroundColor: "default", textAlignment: "left" };
const paragraph = (text: string) =>
  JSON.stringify({ type: "paragraph", props: plainProps, content: [{ type: "text", text, styles: {} }], children: [] });

const addPage = (device: Device, title: string) => device.invoke<string>("add_note_page", { parentUuid: null, title, kind: "page", uuid: null });
const listBlocks = (device: Device, pageUuid: string) => device.invoke<StoredBlock[]>("list_note_blocks", { pageUuid });
async function addBlock(device: Device, pageUuid: string, text: string, position: number): Promise<string> {
  const uuid = crypto.randomUUID();
  await device.invoke("add_note_block", { uuid, pageUuid, blockType: "paragraph", content: paragraph(text), plainText: text, position });
  return uuid;
}

const editable = (page: Page) => page.locator(".notes-editor .bn-editor");
const blockText = (page: Page, text: string) => editable(page).locator(".bn-block-content", { hasText: text });
const texts = async (device: Device, pageUuid: string) => (await listBlocks(device, pageUuid)).map((b) => [b.plainText, b.position]);

async function openNotes(device: Device): Promise<Page> {
  const page = await device.open("/#/notes");
  await editable(page).waitFor();
  return page;
}

describe("notes editor", { timeout: ROAD_TIMEOUT }, () => {
  const road = realRoad();

  it("stores a typed paragraph as a row after the quiet, as content JSON and plain text", async () => {
    const a = await road.device();
    await a.signUp();
    const pageUuid = await addPage(a, "Plans");
    const page = await openNotes(a);
    await editable(page).click();
    await page.keyboard.type("Hello from the editor");
    await page.waitForTimeout(300);
    // still typing within the quiet: nothing written yet
    expect(await listBlocks(a, pageUuid)).toEqual([]);
    await eventually(async () => (await listBlocks(a, pageUuid)).map((b) => b.plainText)).toEqual(["Hello from the editor"]);
    const [row] = await listBlocks(a, pageUuid);
    expect(row.content.startsWith('{"type":"paragraph","props":')).toBe(true);
    expect(row.blockType).toBe("paragraph");
    expect(row.position).toBe(1000);
    expect(JSON.parse(row.content).content[0].text).toBe("Hello from the editor");
    expect(a.errors).toEqual([]);
  });

  it("gives an inserted block the middle position, and a deleted then restored block a new uuid", async () => {
    const a = await road.device();
    await a.signUp();
    const pageUuid = await addPage(a, "Plans");
    await addBlock(a, pageUuid, "First", 1000);
    await addBlock(a, pageUuid, "Second", 2000);
    const page = await openNotes(a);
    await blockText(page, "First").click();
    await page.keyboard.press("End");
    await page.keyboard.press("Enter");
    await page.keyboard.type("Between");
    await eventually(() => texts(a, pageUuid)).toEqual([
      ["First", 1000],
      ["Between", 1500],
      ["Second", 2000],
    ]);
    const before = (await listBlocks(a, pageUuid)).find((b) => b.plainText === "Between")!.uuid;

    await blockText(page, "Between").hover();
    await page.getByRole("button", { name: "Open block menu" }).click();
    await page.getByRole("menuitem", { name: "Delete" }).click();
    await eventually(() => texts(a, pageUuid)).toEqual([
      ["First", 1000],
      ["Second", 2000],
    ]);
    await editable(page).focus();
    await page.keyboard.press("Control+z");
    await eventually(() => texts(a, pageUuid)).toEqual([
      ["First", 1000],
      ["Between", 1500],
      ["Second", 2000],
    ]);
    const after = (await listBlocks(a, pageUuid)).find((b) => b.plainText === "Between")!.uuid;
    expect(after).not.toBe(before);
    // the document carries the new uuid too: an edit updates that row
    await blockText(page, "Between").click();
    await page.keyboard.press("End");
    await page.keyboard.type(" again");
    await eventually(async () => (await listBlocks(a, pageUuid)).find((b) => b.uuid === after)?.plainText).toBe("Between again");
    expect(a.errors).toEqual([]);
  });

  it("shows another device's edits after a sync, except in the block being typed in", async () => {
    const a = await road.device({ syncIntervalMs: 600_000 });
    await a.signUp();
    const pageUuid = await addPage(a, "Shared");
    const one = await addBlock(a, pageUuid, "One", 1000);
    const two = await addBlock(a, pageUuid, "Two", 2000);
    await a.invoke("sync_now");
    const b = await road.device({ syncIntervalMs: 600_000 });
    await b.invoke("login", { email: a.email, password: a.password });
    await b.invoke("sync_now");
    await eventually(async () => (await listBlocks(b, pageUuid)).length).toBe(2);

    const page = await openNotes(a);
    await blockText(page, "Two").waitFor();
    // A starts typing in "Two" and keeps the block dirty (no pause of 600 ms)
    await blockText(page, "Two").click();
    await page.keyboard.press("End");
    await page.keyboard.type(" here");

    await b.invoke("update_note_block", { uuid: one, content: paragraph("One from B"), plainText: "One from B", blockType: "paragraph", position: 1000 });
    await b.invoke("update_note_block", { uuid: two, content: paragraph("Two from B"), plainText: "Two from B", blockType: "paragraph", position: 2000 });
    await b.invoke("add_note_block", { uuid: crypto.randomUUID(), pageUuid, blockType: "paragraph", content: paragraph("Three from B"), plainText: "Three from B", position: 3000 });
    await b.invoke("sync_now");
    await page.evaluate(() => (window as any).__QIRO_IPC__.invoke("sync_now"));
    await blockText(page, "One from B").waitFor();
    await blockText(page, "Three from B").waitFor();
    expect(await blockText(page, "Two here").count()).toBe(1);
    expect(await blockText(page, "Two from B").count()).toBe(0);
    expect(a.errors).toEqual([]);
  });

  it("keeps what was typed when the page closes within the quiet", async () => {
    const a = await road.device();
    await a.signUp();
    const pageUuid = await addPage(a, "Quick");
    const page = await openNotes(a);
    await editable(page).click();
    await page.keyboard.type("Last words");
    await page.close({ runBeforeUnload: true });
    await eventually(async () => (await listBlocks(a, pageUuid)).map((b) => b.plainText)).toEqual(["Last words"]);
  });
});
