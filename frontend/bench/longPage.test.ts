// Opening a note page of 60,000 paragraphs against one of 600: from the
// click on the page's row to its last block drawn in the editor. Linear
// growth (100× the blocks in at most about 100× the time) is the target,
// and the large side's own time is printed beside it.
import type { Page } from "playwright-core";
import { describe, expect, it } from "vitest";
import { QUIET_SYNC_MS } from "../tests/browser/support/largeTodo";
import { realRoad, type Device } from "../tests/browser/support/realRoad";
import { medianOf, report } from "./support/measure";
import { profiled } from "./support/profile";

const LARGE = 60_000;
const SMALL = 600;
const TRIES = 3;
const BATCH = 5_000;

const paragraph = (i: number) => ({
  uuid: crypto.randomUUID(),
  blockType: "paragraph",
  content: JSON.stringify({
    type: "paragraph",
    props: { textColor: "default", backgroundColor: "default", textAlignment: "left" },
    content: [{ type: "text", text: `Paragraph ${i + 1} of the page, with a few more words in it.`, styles: {} }],
    children: [],
  }),
  plainText: `Paragraph ${i + 1} of the page, with a few more words in it.`,
  position: (i + 1) * 1000,
});

/** A page titled `title` holding `count` paragraphs, written straight to the device. */
async function makePage(device: Device, title: string, count: number): Promise<void> {
  const uuid = await device.invoke<string>("add_note_page", { parentUuid: null, title, kind: "page", uuid: null });
  for (let at = 0; at < count; at += BATCH) {
    const batch = Array.from({ length: Math.min(BATCH, count - at) }, (_, i) => paragraph(at + i));
    await device.invoke("add_note_blocks", { pageUuid: uuid, blocks: JSON.stringify(batch) });
  }
}

describe("a long note page", () => {
  const road = realRoad();

  /** A new account with a short page shown and a page of `count` paragraphs in the tree. */
  async function ready(count: number): Promise<{ device: Device; page: Page; title: string }> {
    const device = await road.device({ syncIntervalMs: QUIET_SYNC_MS });
    await device.signUp();
    await makePage(device, "Short", 1);
    const title = `Long ${count}`;
    await makePage(device, title, count);
    const page = await device.open("/#/notes");
    await page.getByRole("treeitem", { name: "Short", exact: true }).click({ timeout: 120_000 });
    await page.getByText("Paragraph 1 of the page").waitFor({ timeout: 120_000 });
    return { device, page, title };
  }

  /** The milliseconds from the click on the page's row to its last paragraph drawn. */
  async function openTime(count: number, errors: string[]): Promise<number> {
    const { device, page, title } = await ready(count);
    try {
      return await profiled(page, `opening ${count} blocks`, async () => {
        const started = Date.now();
        await page.getByRole("treeitem", { name: title, exact: true }).click({ timeout: 120_000 });
        // the page's last block read straight from the editor (the editor keeps
        // an empty paragraph after it): a text search over 60,000 blocks would be timed too
        await page.waitForFunction(
          (last) => {
            const end = document.querySelector(".bn-editor .bn-block-group")?.lastElementChild;
            return [end, end?.previousElementSibling].some((block) => block?.textContent?.startsWith(last));
          },
          `Paragraph ${count} of the page`,
          { polling: 100, timeout: 600_000 },
        );
        // the next frame: the page answers again
        await page.evaluate(() => new Promise((resolve) => requestAnimationFrame(resolve)));
        return Date.now() - started;
      });
    } finally {
      errors.push(...device.errors);
      await page.close();
    }
  }

  it("opens 60,000 paragraphs in about 100 times the time of 600", { timeout: 1_800_000 }, async () => {
    const errors: string[] = [];
    const small = await medianOf(TRIES, () => openTime(SMALL, errors));
    const large = await medianOf(TRIES, () => openTime(LARGE, errors));
    report("opening a note page, 60,000 ÷ 600 paragraphs", large, small, 120);
    console.log(`  (60,000 paragraphs shown in ${large.toFixed(0)} ms)`);
    expect(errors).toEqual([]);
  });
});
