// A Markdown import of 60,000 paragraphs against one of 600: from the file
// chosen to the import's line gone, the page with all its blocks stored.
// Linear growth (the 100× more blocks taking at most about 100× as long) is
// the target, and the large side's own time is printed beside its bound.
// Each try imports on a new account of its own device: the editor opening
// the long page an import made, and the rows of earlier tries, are no part
// of the next try.
// And the longest wait between two frames while the import's line shows,
// for a 20,000-level quote and a 1,500-level list against a one-line file,
// printed beside its bound.
import { mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import type { Page } from "playwright-core";
import { afterAll, describe, expect, it } from "vitest";
import { longestFrameGap, watchFrameGaps } from "../tests/browser/support/frameGaps";
import { QUIET_SYNC_MS } from "../tests/browser/support/largeTodo";
import { realRoad, type Device } from "../tests/browser/support/realRoad";
import { medianOf, report } from "./support/measure";

const LARGE = 60_000;
const SMALL = 600;
const TRIES = 3;
const LARGE_BOUND_MS = 10_000;
const FRAME_BOUND_MS = 100;

const text = (count: number) => `# Imported\n\n${Array.from({ length: count }, (_, i) => `Paragraph ${i + 1} of the file, with a few more words in it.`).join("\n\n")}\n`;

let run = 0;
const folder = mkdtempSync(join(tmpdir(), "qiro-bench-md-"));
afterAll(() => rmSync(folder, { recursive: true, force: true }));

/** Imports `count` paragraphs and answers the milliseconds until the import's line went away. */
async function importTime(device: Device, page: Page, count: number): Promise<number> {
  const name = `import-${++run}`;
  // a file on disk: a 5 MB buffer sent to the page over the protocol outlasts the chooser's wait
  const file = join(folder, `${name}.md`);
  writeFileSync(file, text(count));
  const started = Date.now();
  await page.getByTestId("import-markdown-input").setInputFiles(file, { timeout: 120_000 });
  await page.getByTestId("import-markdown-status").waitFor({ state: "attached", timeout: 120_000 }).catch(() => {});
  await page.getByTestId("import-markdown-status").waitFor({ state: "detached", timeout: 600_000 });
  const took = Date.now() - started;
  const pages = await device.invoke<{ uuid: string; title: string }[]>("list_note_pages");
  const made = pages.find((p) => p.title === name);
  expect(made).toBeDefined();
  expect(await device.invoke<unknown[]>("list_note_blocks", { pageUuid: made!.uuid })).toHaveLength(count + 1);
  return took;
}

describe("the Markdown import of a long file", () => {
  const road = realRoad();

  /** A new account's notes, with one small import done: the converter loads with the first. */
  async function notesReady(): Promise<{ device: Device; page: Page }> {
    const device = await road.device({ syncIntervalMs: QUIET_SYNC_MS });
    await device.signUp();
    const page = await device.open("/#/notes");
    await page.getByRole("heading", { name: "Notes" }).waitFor({ timeout: 120_000 });
    await importTime(device, page, 10);
    return { device, page };
  }

  /** One import on a new account's notes, on a device of its own. */
  async function soloImportTime(count: number, errors: string[]): Promise<number> {
    const { device, page } = await notesReady();
    try {
      return await importTime(device, page, count);
    } finally {
      errors.push(...device.errors);
      await page.close();
    }
  }

  it("imports 60,000 paragraphs in about 100 times the time of 600", { timeout: 1_800_000 }, async () => {
    const errors: string[] = [];
    const small = await medianOf(TRIES, () => soloImportTime(SMALL, errors));
    const large = await medianOf(TRIES, () => soloImportTime(LARGE, errors));
    report("markdown import, 60,000 ÷ 600 paragraphs", large, small, 120);
    console.log(`  (60,001 blocks in ${large.toFixed(0)} ms; bound ${LARGE_BOUND_MS} ms: ${large <= LARGE_BOUND_MS ? "ok" : "MISSED"})`);
    expect(errors).toEqual([]);
  });

  /** The longest wait between two frames, both with the import's line shown, importing `text`. */
  async function longestGap(device: Device, page: Page, text: string): Promise<number> {
    const name = `gap-${++run}`;
    await watchFrameGaps(page, '[data-testid="import-markdown-status"]');
    await page.getByTestId("import-markdown-input").setInputFiles({ name: `${name}.md`, mimeType: "text/markdown", buffer: Buffer.from(text) });
    await expect
      .poll(async () => (await device.invoke<{ title: string }[]>("list_note_pages")).some((p) => p.title === name), { timeout: 600_000 })
      .toBe(true);
    await page.getByRole("button", { name: "Import Markdown" }).and(page.locator(":enabled")).waitFor({ timeout: 600_000 });
    return longestFrameGap(page);
  }

  it("imports deep nesting with the page painting all along", { timeout: 1_800_000 }, async () => {
    const { device, page } = await notesReady();
    const quote = `${">".repeat(20_000)} at the bottom\n`;
    const list = `${Array.from({ length: 1500 }, (_, i) => `${"  ".repeat(i)}- item ${i}`).join("\n")}\n`;
    const small = await medianOf(TRIES, () => longestGap(device, page, "> one line\n"));
    for (const [what, text] of [
      ["a 20,000-level quote", quote],
      ["a 1,500-level list", list],
    ] as const) {
      const large = await medianOf(TRIES, () => longestGap(device, page, text));
      report(`markdown import, longest frame gap: ${what} ÷ a one-line quote`, large, small, 4);
      console.log(`  (longest gap ${large.toFixed(0)} ms; bound ${FRAME_BOUND_MS} ms: ${large <= FRAME_BOUND_MS ? "ok" : "MISSED"})`);
    }
    expect(device.errors).toEqual([]);
  });
});
