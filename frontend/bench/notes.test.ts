// The notes editor on a page of 2,000 blocks against a page of 20: a
// keystroke to its character painted, and the write after the quiet sending
// the one block typed in, not the whole page.
import type { Page } from "playwright-core";
import { describe, expect, it } from "vitest";
import { QUIET_SYNC_MS } from "../tests/browser/support/largeTodo";
import { realRoad, type Device } from "../tests/browser/support/realRoad";
import { cloneRows, rowsOf, UUID_SQL, wordsSql } from "./support/database";
import { callsOf, keyToPaint, median, report, watchCommands } from "./support/measure";
import { profiled } from "./support/profile";

const LARGE = { title: "Two thousand blocks", blocks: 2_000 };
const SMALL = { title: "Twenty blocks", blocks: 20 };
/** Keys typed a round, a little apart as a person types, before the quiet that writes them. */
const KEYS = 8;
const ROUNDS = 3;
const KEY_GAP_MS = 80;

const PROPS = '{"textColor":"default","backgroundColor":"default","textAlignment":"left"}';
const paragraphSql = (text: string) =>
  `json_object('type', 'paragraph', 'props', json('${PROPS}'), 'content', json_array(json_object('type', 'text', 'text', ${text}, 'styles', json_object())), 'children', json_array())`;

/** A page of `blocks` paragraphs of a dozen words each: one through the command, the rest copied. */
async function seedPage(device: Device, title: string, blocks: number): Promise<string> {
  const pageUuid = await device.invoke<string>("add_note_page", { parentUuid: null, title, kind: "page", uuid: null });
  const text = "First block of the page";
  await device.invoke("add_note_block", {
    uuid: crypto.randomUUID(),
    pageUuid,
    blockType: "paragraph",
    content: JSON.stringify({ type: "paragraph", props: JSON.parse(PROPS), content: [{ type: "text", text, styles: {} }], children: [] }),
    plainText: text,
    position: 1000,
  });
  const [{ id }] = rowsOf<{ id: number }>(
    device,
    `SELECT b.id FROM note_blocks b JOIN note_pages p ON p.id = b.page_id WHERE p.uuid = '${pageUuid}'`,
  );
  const words = wordsSql("n.i", 12);
  cloneRows(device, "note_blocks", id, blocks - 1, {
    uuid: UUID_SQL,
    content: paragraphSql(words),
    plain_text: words,
    position: "(n.i + 2) * 1000",
  });
  return pageUuid;
}

const editor = ".notes-editor .bn-editor";
const firstBlockLength = `document.querySelector('${editor} .bn-block-content').textContent.length`;

/** Opens the page from the tree and puts the caret at the end of its first block. */
async function openPage(page: Page, title: string, blocks: number): Promise<void> {
  await page.getByRole("treeitem", { name: title, exact: true }).click();
  await page.waitForFunction(
    ({ editor, blocks }) => document.querySelectorAll(`${editor} [data-node-type="blockContainer"]`).length === blocks,
    { editor, blocks },
    { timeout: 120_000 },
  );
  await page.locator(`${editor} .bn-block-content`).first().click();
  await page.keyboard.press("End");
}

/**
 * Types rounds of keys into the first block, each key timed to its
 * character painted; after each round the quiet's write is awaited: every
 * write must have sent the one block typed in, nothing else.
 */
async function typeRounds(page: Page, writes: Map<string, unknown[]>): Promise<number[]> {
  const times: number[] = [];
  const typedIn = (await page.evaluate(`document.querySelector('${editor} [data-node-type="blockContainer"]').dataset.id`)) as string;
  const others = () => callsOf(writes, "add_note_block") + callsOf(writes, "delete_note_block");
  const othersBefore = others();
  const updatesBefore = callsOf(writes, "update_note_block");
  for (let round = 0; round < ROUNDS; round++) {
    const roundStart = callsOf(writes, "update_note_block");
    for (let k = 0; k < KEYS; k++) {
      const length = (await page.evaluate(firstBlockLength)) as number;
      times.push(await keyToPaint(page, "x", `${firstBlockLength} === ${length + 1}`));
      await page.waitForTimeout(KEY_GAP_MS);
    }
    await expect.poll(() => callsOf(writes, "update_note_block"), { timeout: 60_000 }).toBeGreaterThan(roundStart);
    // the change notification's read-back after the write, before the next round
    await page.waitForTimeout(1_500);
  }
  const updates = (writes.get("update_note_block") ?? []).slice(updatesBefore) as { uuid: string }[];
  expect(new Set(updates.map((u) => u.uuid))).toEqual(new Set([typedIn]));
  expect(others()).toBe(othersBefore);
  console.log(`  (${updates.length} writes over ${ROUNDS} rounds, each of the one block typed in)`);
  return times;
}

describe("the notes editor on a long page", () => {
  const road = realRoad();

  it("types into a page of 2,000 blocks as into one of 20, and writes only the block typed in", { timeout: 1_200_000 }, async () => {
    const device = await road.device({ syncIntervalMs: QUIET_SYNC_MS });
    await device.signUp();
    await seedPage(device, SMALL.title, SMALL.blocks);
    await seedPage(device, LARGE.title, LARGE.blocks);

    const page = await device.open("/#/notes");
    const writes = watchCommands(page);
    await openPage(page, SMALL.title, SMALL.blocks);
    const small = await typeRounds(page, writes);
    await openPage(page, LARGE.title, LARGE.blocks);
    const large = await profiled(page, "typing on the page of 2,000 blocks", () => typeRounds(page, writes));

    report("notes keystroke to painted, 2,000 ÷ 20 blocks", median(large), median(small), 1.5);
    console.log(`  (slowest key: ${Math.max(...large).toFixed(0)} ms ÷ ${Math.max(...small).toFixed(0)} ms; every write sent the one block typed in, of ${LARGE.blocks})`);
    expect(device.errors).toEqual([]);
  });
});
