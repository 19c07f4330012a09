// The notes editor on the real road: typing is stored block by block after a
// short quiet, insertions take the middle position, a deleted and restored
// block comes back under a new uuid, another device's edits show up except
// in the block being typed in, and closing the page right after typing keeps
// what was typed; the toolbar over selected text, images, the menus, page
// links, folding and moving a block.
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

const eventually = <T,>(fn: () => T | Promise<T>) => expect.poll(fn, { timeout: POLL_MS });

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

// a 1×1 PNG
const PNG = Buffer.from("iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8BQDwAEhQGAhKmMIQAAAABJRU5ErkJggg==", "base64");

async function addRawBlock(device: Device, pageUuid: string, block: object, plainText: string, position: number): Promise<string> {
  const uuid = crypto.randomUUID();
  const type = (block as { type: string }).type;
  await device.invoke("add_note_block", { uuid, pageUuid, blockType: type, content: JSON.stringify(block), plainText, position });
  return uuid;
}

const editable = (page: Page) => page.locator(".notes-editor .bn-editor");
const blockText = (page: Page, text: string) => editable(page).locator(".bn-block-content", { hasText: text });
const texts = async (device: Device, pageUuid: string) => (await listBlocks(device, pageUuid)).map((b) => [b.plainText, b.position]);

async function openNotes(device: Device): Promise<Page> {
  const page = await device.open("/#/notes");
  // the editor is its own asset, slow to arrive on a busy machine
  await editable(page).waitFor({ timeout: 60_000 });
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

  it("bolds selected text from the toolbar over the selection, and leaves room below the last line", async () => {
    const a = await road.device();
    await a.signUp();
    const pageUuid = await addPage(a, "Plans");
    await addBlock(a, pageUuid, "Ship the draft", 1000);
    const page = await openNotes(a);
    await blockText(page, "Ship the draft").getByText("Ship the draft").dblclick();
    await page.locator(".bn-formatting-toolbar").getByRole("button", { name: "Bold", exact: false }).first().click();
    await eventually(async () => JSON.parse((await listBlocks(a, pageUuid))[0].content).content.some((c: { styles: { bold?: boolean } }) => c.styles.bold === true)).toBe(true);
    // the last line can be scrolled up near the column's top
    const room = await editable(page).evaluate((el) => parseFloat(getComputedStyle(el).paddingBottom));
    expect(room).toBeGreaterThan(200);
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
    await b.invoke("update_note_block", { uuid: one, content: paragraph("One from B"), plainText: "One from B", blockType: "paragraph", position: 1000 });
    await b.invoke("update_note_block", { uuid: two, content: paragraph("Two from B"), plainText: "Two from B", blockType: "paragraph", position: 2000 });
    await b.invoke("add_note_block", { uuid: crypto.randomUUID(), pageUuid, blockType: "paragraph", content: paragraph("Three from B"), plainText: "Three from B", position: 3000 });
    await b.invoke("sync_now");
    // A types in "Two" and pulls at once, while that block is still unwritten
    await blockText(page, "Two").click();
    await page.keyboard.press("End");
    await page.keyboard.type(" here");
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

  it("refuses an image over 5 MB and shows a stored one after a reload", { timeout: ROAD_TIMEOUT * 2 }, async () => {
    const a = await road.device();
    await a.signUp();
    const pageUuid = await addPage(a, "Photos");
    const page = await openNotes(a);
    const upload = async (name: string, buffer: Buffer) => {
      await editable(page).click();
      await page.keyboard.press("Control+End");
      await page.keyboard.type("/image");
      await page.locator(".bn-suggestion-menu").getByText("Image", { exact: true }).click();
      const chooser = page.waitForEvent("filechooser");
      await page.locator(".bn-file-input").click();
      await (await chooser).setFiles({ name, mimeType: "image/png", buffer }, { timeout: ROAD_TIMEOUT });
    };
    await upload("huge.png", Buffer.concat([PNG, Buffer.alloc(6 * 1024 * 1024)]));
    await page.getByRole("alert").getByText("Images are limited to 5 MB").waitFor();
    await page.keyboard.press("Escape");

    await upload("dot.png", PNG);
    await eventually(async () => (await listBlocks(a, pageUuid)).some((b) => b.blockType === "image" && JSON.parse(b.content).props.url.startsWith("attachment://"))).toBe(true);
    await page.reload();
    const image = editable(page).locator("img");
    await eventually(() => image.evaluate((img: HTMLImageElement) => img.complete && img.naturalWidth)).toBe(1);
    expect(await image.getAttribute("src")).toMatch(/^blob:/);
  });

  it("offers the widget, page links and dates in its menus, and strikes a link to a deleted page", { timeout: ROAD_TIMEOUT * 2 }, async () => {
    const a = await road.device();
    await a.signUp();
    const pageUuid = await addPage(a, "Journal");
    const target = await addPage(a, "Reading list");
    await addRawBlock(
      a,
      pageUuid,
      { type: "paragraph", props: plainProps, content: [{ type: "text", text: "See ", styles: {} }, { type: "pageLink", props: { targetUuid: crypto.randomUUID(), label: "Old plans" } }], children: [] },
      "See Old plans",
      1000,
    );
    const page = await openNotes(a);
    const gone = editable(page).getByText("Old plans");
    expect(await gone.getAttribute("title")).toBe("Page no longer exists");
    await gone.click();
    expect(await page.getByRole("textbox", { name: "Page title" }).inputValue()).toBe("Journal");

    const menu = page.locator(".bn-suggestion-menu");
    await blockText(page, "See").click();
    await page.keyboard.press("End");
    await page.keyboard.press("Enter");
    await page.keyboard.type("/");
    await menu.getByText("Image", { exact: true }).waitFor();
    for (const missing of ["File", "Video", "Audio"]) expect(await menu.getByText(missing, { exact: true }).count()).toBe(0);
    await page.keyboard.type("progress");
    await menu.getByText("Widget / Formula").waitFor();
    for (let i = 0; i < "progress".length; i++) await page.keyboard.press("Backspace");
    await page.keyboard.type("formula");
    await menu.getByText("Progress bars and computed values").waitFor();
    await page.keyboard.press("Enter");
    await eventually(async () => (await listBlocks(a, pageUuid)).map((b) => b.blockType)).toEqual(["paragraph", "widget"]);
    const widget = JSON.parse((await listBlocks(a, pageUuid))[1].content);
    expect(widget.props).toEqual({ source: "", bindings: "{}" });

    await blockText(page, "See").click();
    await page.keyboard.press("End");
    await page.keyboard.type(" and [");
    await menu.getByText("Reading list").waitFor();
    expect(await menu.getByText("Journal", { exact: true }).count()).toBe(0);
    await page.keyboard.press("Enter");
    await eventually(async () => (await listBlocks(a, pageUuid))[0].plainText).toBe("See Old plans and Reading list");
    await page.keyboard.press("End");
    await page.keyboard.press("Enter");
    await page.keyboard.type("@");
    await menu.getByText("Tomorrow").waitFor();
    await page.keyboard.type("2030-01-15");
    const first = menu.locator(".bn-suggestion-menu-item").first();
    await eventually(() => first.textContent()).toContain("Insert @2030-01-15");
    await page.keyboard.press("Enter");
    await page.keyboard.type("done");
    await eventually(async () => (await listBlocks(a, pageUuid))[1].plainText).toBe("@2030-01-15 done");
    const link = editable(page).getByRole("link", { name: "Reading list" });
    expect(await link.getAttribute("title")).toBe('Open "Reading list"');
    await link.click();
    await eventually(() => page.getByRole("textbox", { name: "Page title" }).inputValue()).toBe("Reading list");
    expect((await listBlocks(a, pageUuid))[0].content).toContain(`"targetUuid":"${target}"`);
    expect(a.errors).toEqual([]);
  });

  it("keeps a folded section folded across a reload, and moves the only block to another page", { timeout: ROAD_TIMEOUT * 2 }, async () => {
    const a = await road.device();
    await a.signUp();
    const pageUuid = await addPage(a, "Outline");
    const heading = await addRawBlock(a, pageUuid, { type: "heading", props: { ...plainProps, level: 2, isToggleable: false }, content: [{ type: "text", text: "Ideas", styles: {} }], children: [] }, "Ideas", 1000);
    await addBlock(a, pageUuid, "Hidden thought", 2000);
    const page = await openNotes(a);
    await page.getByRole("button", { name: "Collapse section" }).click();
    await blockText(page, "Hidden thought").waitFor({ state: "hidden" });
    expect(await page.evaluate((key) => localStorage.getItem(key), `qiro_notes_folds_${pageUuid}`)).toBe(JSON.stringify([heading]));
    await page.reload();
    await page.getByRole("button", { name: "Expand section" }).waitFor();
    expect(await blockText(page, "Hidden thought").isVisible()).toBe(false);
    await page.getByRole("button", { name: "Expand section" }).click();
    await blockText(page, "Hidden thought").waitFor();

    const single = await addPage(a, "Single");
    const only = await addBlock(a, single, "Lonely line", 1000);
    const other = await addPage(a, "Elsewhere");
    await addBlock(a, other, "Existing", 4000);
    await page.evaluate((uuid) => localStorage.setItem("qiro_notes_active_page", uuid), single);
    await page.reload();
    await blockText(page, "Lonely line").hover();
    await page.getByRole("button", { name: "Open block menu" }).click();
    await page.getByRole("menuitem", { name: "Move to page…" }).click();
    const dialog = page.getByRole("dialog", { name: "Move block to page" });
    const input = dialog.getByPlaceholder("Move block to page…");
    expect(await input.evaluate((el) => el === document.activeElement)).toBe(true);
    await input.fill("zzz");
    await dialog.getByText("No pages.").waitFor();
    await input.fill("else");
    await dialog.getByRole("button", { name: "Elsewhere" }).click();
    await dialog.waitFor({ state: "detached" });
    await eventually(() => texts(a, other)).toEqual([
      ["Existing", 4000],
      ["Lonely line", 5000],
    ]);
    await eventually(async () => (await listBlocks(a, single)).some((b) => b.uuid === only)).toBe(false);
    expect(await editable(page).locator(".bn-block-content").count()).toBe(1);
    expect(a.errors).toEqual([]);
  });
});
