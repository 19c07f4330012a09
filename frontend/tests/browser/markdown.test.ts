// Markdown on the real road: a page tree saved as a zip (same-titled
// sub-pages numbered, widgets as code, page links as their labels) or as one
// .md file, Markdown files imported as pages block by block, and wiki text
// pasted into the editor converted except inside a code block.
import { existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { strFromU8, unzipSync } from "fflate";
import type { Page } from "playwright-core";
import { afterAll, describe, expect, it } from "vitest";
import { longestFrameGap, watchFrameGaps } from "./support/frameGaps";
import { POLL_MS, ROAD_TIMEOUT, realRoad, type Device } from "./support/realRoad";

interface StoredBlock {
  uuid: string;
  blockType: string;
  content: string;
  plainText: string;
  position: number;
}
interface StoredPage {
  uuid: string;
  parentUuid: string | null;
  title: string;
}

const shotsDir = process.env.QIRO_SHOTS_DIR;
const eventually = <T,>(fn: () => T | Promise<T>) => expect.poll(fn, { timeout: POLL_MS });
// the first export or import loads the converter with BlockNote, slow to arrive on a busy machine
const afterLoad = <T,>(fn: () => T | Promise<T>) => expect.poll(fn, { timeout: ROAD_TIMEOUT });

const plainProps = { textColor: "default", backgroundColor: "default", textAlignment: "left" };
const t = (text: string, styles = {}) => ({ type: "text", text, styles });

const addPage = (device: Device, title: string, parentUuid: string | null = null) =>
  device.invoke<string>("add_note_page", { parentUuid, title, kind: "page", uuid: null });
const listBlocks = (device: Device, pageUuid: string) => device.invoke<StoredBlock[]>("list_note_blocks", { pageUuid });
const listPages = (device: Device) => device.invoke<StoredPage[]>("list_note_pages");
async function addBlock(device: Device, pageUuid: string, block: { type: string; [key: string]: unknown }, plainText: string, position: number) {
  await device.invoke("add_note_block", { uuid: crypto.randomUUID(), pageUuid, blockType: block.type, content: JSON.stringify(block), plainText, position });
}
const paragraph = (...content: object[]) => ({ type: "paragraph", props: plainProps, content, children: [] });

const editable = (page: Page) => page.locator(".notes-editor .bn-editor");
async function openNotes(device: Device, width = 1280): Promise<Page> {
  const page = await device.open("/#/notes", { width, height: 800 });
  await page.getByRole("heading", { name: "Notes" }).waitFor();
  return page;
}

/** The x-mime header of every save the page asks for. */
function savedMimes(page: Page): string[] {
  const mimes: string[] = [];
  page.on("request", (request) => {
    const mime = request.headers()["x-mime"];
    if (mime !== undefined) mimes.push(mime);
  });
  return mimes;
}

async function exportFromMenu(page: Page, shot?: string) {
  await page.getByRole("button", { name: "Page actions" }).click();
  const entry = page.getByRole("menuitem", { name: "Export as markdown" });
  await entry.waitFor();
  if (shotsDir && shot) {
    mkdirSync(shotsDir, { recursive: true });
    await entry.hover();
    await page.screenshot({ path: join(shotsDir, shot) });
  }
  await entry.click();
}

// The page asks for the save before the native side has written the file.
async function whenSaved(path: string): Promise<Buffer> {
  await eventually(() => existsSync(path)).toBe(true);
  return readFileSync(path);
}

describe("notes markdown", { timeout: ROAD_TIMEOUT * 2 }, () => {
  const road = realRoad();
  const folder = mkdtempSync(join(tmpdir(), "qiro-markdown-"));
  afterAll(() => rmSync(folder, { recursive: true, force: true }));

  it("exports a page with same-titled sub-pages as a zip: numbered files, a widget as code, a link as its label", async () => {
    const a = await a_device();
    const root = await addPage(a, "P");
    const first = await addPage(a, "Child", root);
    const second = await addPage(a, "Child", root);
    const target = await addPage(a, "Target page");
    await addBlock(a, root, paragraph(t("Top of P")), "Top of P", 1000);
    await addBlock(a, first, paragraph(t("First child")), "First child", 1000);
    await addBlock(a, second, { type: "widget", props: { source: "progress(3, 4)", bindings: "{}" }, content: null, children: [] }, "progress(3, 4)", 1000);
    await addBlock(a, second, paragraph(t("See "), { type: "pageLink", props: { targetUuid: target, label: "Target page" } }), "See Target page", 2000);
    const saved = join(folder, "tree.zip");
    await a.queueDialogs({ kind: "save", path: saved });

    const page = await openNotes(a);
    await page.getByRole("treeitem", { name: "P", exact: true }).click();
    const mimes = savedMimes(page);
    await exportFromMenu(page);
    await afterLoad(async () => (await a.dialogs()).map((d) => d.defaultName)).toEqual(["P.zip"]);
    await eventually(() => mimes).toEqual(["application/zip"]);
    const files = Object.fromEntries(Object.entries(unzipSync(await whenSaved(saved))).map(([path, bytes]) => [path, strFromU8(bytes)]));
    expect(Object.keys(files)).toEqual(["P.md", "P/Child.md", "P/Child (2).md"]);
    expect(files["P.md"]).toBe("Top of P\n");
    expect(files["P/Child.md"]).toBe("First child\n");
    expect(files["P/Child (2).md"]).toBe("```text\nprogress(3, 4)\n```\n\nSee Target page\n");
    expect(a.errors).toEqual([]);
  });

  it("exports a lone page as one Markdown file", async () => {
    const a = await a_device();
    const lone = await addPage(a, "Reading: list");
    await addBlock(a, lone, { type: "heading", props: { ...plainProps, level: 2, isToggleable: false }, content: [t("Books")], children: [] }, "Books", 1000);
    const saved = join(folder, "lone.md");
    await a.queueDialogs({ kind: "save", path: saved });
    const page = await openNotes(a);
    await page.getByRole("treeitem", { name: "Reading: list", exact: true }).click();
    const mimes = savedMimes(page);
    await exportFromMenu(page, "markdown-export-menu-1280.png");
    await afterLoad(async () => (await a.dialogs()).map((d) => d.defaultName)).toEqual(["Reading list.md"]);
    await eventually(() => mimes).toEqual(["text/markdown"]);
    expect((await whenSaved(saved)).toString("utf8")).toBe("## Books\n");
    expect(a.errors).toEqual([]);
  });

  it("imports a wiki-style file as a page of converted blocks at 1000, 2000…", async () => {
    const a = await a_device();
    const page = await openNotes(a);
    const text = "# Imported\n\nSee [[Target|alias]] and ==hi==.\n\n```\n[[x]]\n```\n\n> [!tip] Remember\n";
    await page.getByTestId("import-markdown-input").setInputFiles({ name: "Note.MD", mimeType: "text/markdown", buffer: Buffer.from(text) });
    await afterLoad(async () => (await listPages(a)).map((p) => [p.title, p.parentUuid])).toEqual([["Note", null]]);
    const [note] = await listPages(a);
    await eventually(async () => (await listBlocks(a, note.uuid)).length).toBe(4);
    const rows = await listBlocks(a, note.uuid);
    expect(rows.map((r) => [r.blockType, r.plainText, r.position])).toEqual([
      ["heading", "Imported", 1000],
      ["paragraph", "See alias and hi.", 2000],
      ["codeBlock", "[[x]]", 3000],
      ["quote", "Remember", 4000],
    ]);
    expect(JSON.parse(rows[1].content).content).toEqual([t("See alias and "), t("hi", { bold: true }), t(".")]);
    // the imported page is open, beside the tree
    await expect.poll(() => page.getByRole("article", { name: "Note" }).isVisible()).toBe(true);
    await editable(page).getByText("See alias and").waitFor({ timeout: ROAD_TIMEOUT });
    if (shotsDir) {
      mkdirSync(shotsDir, { recursive: true });
      await page.screenshot({ path: join(shotsDir, "markdown-imported-1280.png") });
      await page.setViewportSize({ width: 700, height: 800 });
      await page.screenshot({ path: join(shotsDir, "markdown-imported-700.png") });
    }
    expect(a.errors).toEqual([]);
  });

  it("imports two files, one empty, as two root pages and opens the last", async () => {
    const a = await a_device();
    const page = await openNotes(a);
    await page.getByTestId("import-markdown-input").setInputFiles([
      { name: "first.markdown", mimeType: "text/markdown", buffer: Buffer.from("Hello first\n") },
      { name: "empty.md", mimeType: "text/markdown", buffer: Buffer.from("") },
    ]);
    await afterLoad(async () => (await listPages(a)).map((p) => [p.title, p.parentUuid]).sort()).toEqual([
      ["empty", null],
      ["first", null],
    ]);
    await expect.poll(() => page.getByRole("article", { name: "empty" }).isVisible()).toBe(true);
    const pages = await listPages(a);
    expect(await listBlocks(a, pages.find((p) => p.title === "empty")!.uuid)).toEqual([]);
    expect((await listBlocks(a, pages.find((p) => p.title === "first")!.uuid)).map((b) => b.plainText)).toEqual(["Hello first"]);
    await expect.poll(() => page.getByRole("button", { name: "Import Markdown" }).isEnabled()).toBe(true);
    expect(await page.getByTestId("import-markdown-input").evaluate((input) => (input as HTMLInputElement).value)).toBe("");
    expect(a.errors).toEqual([]);
  });

  const importStatus = (page: Page) => page.getByTestId("import-markdown-status");
  const paragraphs = (count: number) => `# Big\n\n${Array.from({ length: count }, (_, i) => `Paragraph ${i + 1} of the long file, with a few words.`).join("\n\n")}\n`;
  // the converter and its editor load with the first import: one small file first, so that the measured one is the import alone
  async function warmImport(device: Device, page: Page) {
    await page.getByTestId("import-markdown-input").setInputFiles({ name: "warm.md", mimeType: "text/markdown", buffer: Buffer.from("warm\n") });
    await afterLoad(async () => (await listPages(device)).map((p) => p.title)).toContain("warm");
    await expect.poll(() => page.getByRole("button", { name: "Import Markdown" }).isEnabled()).toBe(true);
  }

  /** The notes with an import of 60,000 paragraphs under way, some batches written. */
  async function startLongImport(device: Device, name: string): Promise<Page> {
    const page = await openNotes(device);
    await page.getByTestId("import-markdown-input").setInputFiles({ name, mimeType: "text/markdown", buffer: Buffer.from(paragraphs(60_000)) });
    await importStatus(page).getByText(/^Importing [1-9][\d,]* of 60,001 blocks…$/).waitFor({ timeout: ROAD_TIMEOUT });
    return page;
  }

  it("imports 60,000 paragraphs in batches, showing how many blocks are written", { timeout: 900_000 }, async () => {
    const a = await a_device();
    const page = await openNotes(a);
    await warmImport(a, page);
    const seen: string[] = [];
    const started = Date.now();
    await page.getByTestId("import-markdown-input").setInputFiles({ name: "big.md", mimeType: "text/markdown", buffer: Buffer.from(paragraphs(60_000)) });
    await importStatus(page).getByText(/^Importing [\d,]+ of 60,001 blocks…$/).waitFor({ timeout: ROAD_TIMEOUT });
    expect(await page.getByRole("treeitem", { name: "big", exact: true }).count()).toBe(0);
    while ((await importStatus(page).count()) > 0) {
      const text = await importStatus(page).locator("span").textContent({ timeout: 500 }).catch(() => null);
      if (text !== null && seen.at(-1) !== text) seen.push(text);
    }
    const took = Date.now() - started;
    await eventually(async () => (await listPages(a)).map((p) => p.title).sort()).toEqual(["big", "warm"]);
    const big = (await listPages(a)).find((p) => p.title === "big")!;
    const rows = await listBlocks(a, big.uuid);
    expect(rows).toHaveLength(60_001);
    expect(rows.slice(0, 2).map((r) => [r.blockType, r.plainText, r.position])).toEqual([
      ["heading", "Big", 1000],
      ["paragraph", "Paragraph 1 of the long file, with a few words.", 2000],
    ]);
    expect(rows.at(-1)!.plainText).toBe("Paragraph 60000 of the long file, with a few words.");
    expect(JSON.parse(rows[1].content)).toEqual(paragraph(t("Paragraph 1 of the long file, with a few words.")));
    // the line counted up as the batches went in
    expect(seen.filter((line) => line.startsWith("Importing")).length).toBeGreaterThan(1);
    console.log(`  60,001 blocks imported in ${took} ms; lines seen: ${seen.slice(0, 3).join(" | ")} …`);
    expect(a.errors).toEqual([]);
  });

  it("imports a 20,000-level quote flattened, the page painting all along", async () => {
    const a = await a_device();
    const page = await openNotes(a);
    await warmImport(a, page);
    // the longest wait between two frames from the file chosen to the import done
    // (only frames while the import's line shows: opening the page after is the editor's own work)
    await watchFrameGaps(page, '[data-testid="import-markdown-status"]');
    await page.getByTestId("import-markdown-input").setInputFiles({ name: "deep.md", mimeType: "text/markdown", buffer: Buffer.from(`${">".repeat(20_000)} at the bottom\n`) });
    await afterLoad(async () => (await listPages(a)).map((p) => p.title).sort()).toEqual(["deep", "warm"]);
    await afterLoad(() => page.getByRole("button", { name: "Import Markdown" }).isEnabled()).toBe(true);
    const longest = await longestFrameGap(page);
    const deep = (await listPages(a)).find((p) => p.title === "deep")!;
    const rows = await listBlocks(a, deep.uuid);
    expect(rows.map((r) => [r.blockType, r.plainText])).toEqual([["quote", "at the bottom"]]);
    console.log(`  longest gap between frames: ${longest.toFixed(0)} ms`);
    // the unbounded parse held the page for 27 s; the interface's benchmark holds the
    // gap to its frame target, and here, on a machine of any load, it stays far from a hold
    expect(longest).toBeLessThan(2_000);
    expect(a.errors).toEqual([]);
  });

  it("cancels an import under way and leaves no page of it, never showing it", async () => {
    const a = await a_device();
    const page = await startLongImport(a, "cancelled.md");
    if (shotsDir) {
      mkdirSync(shotsDir, { recursive: true });
      await page.screenshot({ path: join(shotsDir, "markdown-import-progress-1280.png") });
      await page.setViewportSize({ width: 700, height: 800 });
      await page.screenshot({ path: join(shotsDir, "markdown-import-progress-700.png") });
    }
    // the page is not shown while its blocks go in
    expect(await page.getByRole("treeitem", { name: "cancelled", exact: true }).count()).toBe(0);
    await importStatus(page).getByRole("button", { name: "Cancel import" }).click();
    await importStatus(page).waitFor({ state: "detached", timeout: ROAD_TIMEOUT });
    expect(await listPages(a)).toEqual([]);
    expect(await page.evaluate(() => localStorage.getItem("qiro:markdown-imports"))).toBeNull();
    expect(await a.dialogs()).toEqual([]);
    expect(a.errors).toEqual([]);
  });

  it("removes the page of an import that a reload cut short", async () => {
    const a = await a_device();
    const page = await startLongImport(a, "cut.md");
    await page.reload();
    await page.getByRole("heading", { name: "Notes" }).waitFor();
    await eventually(async () => (await listPages(a)).map((p) => p.title)).toEqual([]);
    await eventually(() => page.evaluate(() => localStorage.getItem("qiro:markdown-imports"))).toBeNull();
    expect(a.errors).toEqual([]);
  });

  it("refuses a 30 MB file with the reason and makes nothing", async () => {
    const a = await a_device();
    const page = await openNotes(a);
    await a.queueDialogs({ kind: "message", answer: true });
    const huge = join(folder, "huge.md");
    writeFileSync(huge, Buffer.alloc(30 * 1024 * 1024, "a"));
    await page.getByTestId("import-markdown-input").setInputFiles(huge);
    await afterLoad(async () => (await a.dialogs()).map((d: { message: string }) => d.message)).toEqual([
      "“huge.md” is larger than 20 MB, the most a Markdown import takes; it was not imported.",
    ]);
    expect(await listPages(a)).toEqual([]);
    expect(a.errors).toEqual([]);
  });

  it("converts pasted wiki text in a paragraph and keeps it as it is in a code block", async () => {
    const a = await a_device();
    const pageUuid = await addPage(a, "Paste here");
    await addBlock(a, pageUuid, paragraph(t("Start")), "Start", 1000);
    await addBlock(a, pageUuid, { type: "codeBlock", props: { language: "text" }, content: [t("code:")], children: [] }, "code:", 2000);
    const page = await openNotes(a);
    await editable(page).waitFor({ timeout: ROAD_TIMEOUT });
    const paste = (text: string) =>
      page.evaluate((value) => {
        const data = new DataTransfer();
        data.setData("text/plain", value);
        document.activeElement!.dispatchEvent(new ClipboardEvent("paste", { clipboardData: data, bubbles: true, cancelable: true }));
      }, text);
    const wiki = "See [[Target|alias]] and ==hi==";

    await editable(page).locator(".bn-block-content", { hasText: "Start" }).click();
    await page.keyboard.press("End");
    await page.keyboard.press("Enter");
    await paste(wiki);
    await eventually(async () => (await listBlocks(a, pageUuid)).map((b) => b.plainText)).toEqual(["Start", "See alias and hi", "code:"]);
    const pasted = (await listBlocks(a, pageUuid))[1];
    expect(JSON.parse(pasted.content).content).toEqual([t("See alias and "), t("hi", { bold: true })]);

    await editable(page).locator(".bn-block-content", { hasText: "code:" }).click();
    await page.keyboard.press("End");
    await paste(wiki);
    await eventually(async () => (await listBlocks(a, pageUuid)).map((b) => b.plainText)).toEqual(["Start", "See alias and hi", `code:${wiki}`]);
    expect(a.errors).toEqual([]);
  });

  async function a_device(): Promise<Device> {
    const device = await road.device();
    await device.signUp();
    return device;
  }
});
