// The global search over 200,000 indexed rows (100,000 tasks, 100,000 note
// blocks): a word typed into it to its results painted, against the
// `search_all` call alone on the same words from the same page. The quiet
// of 150 ms before a search is sent is the interface's own rule and is left
// out of the figure: it starts when the search request is sent.
import type { Page } from "playwright-core";
import { describe, expect, it } from "vitest";
import { QUIET_SYNC_MS } from "../tests/browser/support/largeTodo";
import { realRoad, type Device } from "../tests/browser/support/realRoad";
import { cloneRows, rowsOf, UUID_SQL, wordsSql } from "./support/database";
import { callsOf, measureInPage, median, medianOf, report, watchCommands } from "./support/measure";
import { profiled } from "./support/profile";

const TASKS = 100_000;
const BLOCKS = 100_000;
const NOTE_PAGES = 200;
const QUERIES = ["garden", "invoice", "doctor", "weekly"];
const TRIES = 3;
const SEARCH_DELAY_MS = 150;
const RESULTS = '[role="dialog"] [role="listbox"][aria-label="Results"]';

async function seedSearchRows(device: Device): Promise<void> {
  const listId = await device.invoke<number>("add_task_list", { name: "Everything", kind: "list" });
  await device.invoke("add_task", { listId, title: "First task", sectionId: null, dueDate: null });
  const [task] = rowsOf<{ id: number }>(device, `SELECT id FROM tasks WHERE list_id = ${listId}`);
  cloneRows(device, "tasks", task.id, TASKS - 1, { uuid: UUID_SQL, title: wordsSql("n.i", 5), position: "(n.i + 2) * 1000" });

  const pageUuid = await device.invoke<string>("add_note_page", { parentUuid: null, title: "Journal 1", kind: "page", uuid: null });
  const text = "First block";
  await device.invoke("add_note_block", {
    uuid: crypto.randomUUID(),
    pageUuid,
    blockType: "paragraph",
    content: JSON.stringify({ type: "paragraph", props: {}, content: [{ type: "text", text, styles: {} }], children: [] }),
    plainText: text,
    position: 1000,
  });
  const [page] = rowsOf<{ id: number }>(device, `SELECT id FROM note_pages WHERE uuid = '${pageUuid}'`);
  cloneRows(device, "note_pages", page.id, NOTE_PAGES - 1, { uuid: UUID_SQL, title: "'Journal ' || (n.i + 2)", position: "(n.i + 2) * 1000" });
  const [block] = rowsOf<{ id: number }>(device, `SELECT id FROM note_blocks WHERE page_id = ${page.id}`);
  const words = wordsSql("n.i + 3", 12);
  cloneRows(device, "note_blocks", block.id, BLOCKS - 1, {
    uuid: UUID_SQL,
    page_id: `${page.id} + n.i % ${NOTE_PAGES}`,
    content: `json_object('type', 'paragraph', 'props', json_object(), 'content', json_array(json_object('type', 'text', 'text', ${words}, 'styles', json_object())), 'children', json_array())`,
    plain_text: words,
    position: "(n.i + 2) * 1000",
  });
  const [{ indexed }] = rowsOf<{ indexed: number }>(
    device,
    "SELECT (SELECT COUNT(*) FROM task_fts) + (SELECT COUNT(*) FROM note_block_fts) AS indexed",
  );
  expect(indexed).toBeGreaterThanOrEqual(TASKS + BLOCKS);
}

/** Every row shown contains `word`: the answer is the one for the text typed last. */
const showsHitsOf = (word: string) =>
  `(() => { const rows = [...document.querySelectorAll('${RESULTS} [role="option"]')];
     return rows.length > 0 && rows.every((r) => r.textContent.toLowerCase().includes(${JSON.stringify(word)})); })()`;

async function clearInput(page: Page): Promise<void> {
  await page.keyboard.press("Control+A");
  await page.keyboard.press("Backspace");
  await page.getByText("Search tasks, events, pages, projects, email and notes").waitFor({ timeout: 60_000 });
}

/**
 * Types `word` at once (every key within the quiet) and gives the time from
 * the search request's start to the first frame painted with its hits.
 */
async function typedTime(page: Page, word: string): Promise<{ fromRequest: number; fromKey: number }> {
  await clearInput(page);
  await page.evaluate(() => performance.clearResourceTimings());
  return measureInPage(
    page,
    `let lastKey = 0;
     const onKey = (e) => (lastKey = e.timeStamp);
     addEventListener("keydown", onKey, { capture: true });
     return paintedWhen(done).then((at) => {
       removeEventListener("keydown", onKey, { capture: true });
       const sent = performance.getEntriesByType("resource").filter((e) => e.name.includes("/invoke/search_all"));
       return { fromRequest: at - sent[sent.length - 1].startTime, fromKey: at - lastKey };
     });`,
    showsHitsOf(word),
    () => page.keyboard.type(word),
  );
}

/** The command alone, from the same page through the same bridge. */
const aloneTime = (page: Page, word: string) =>
  page.evaluate(async (query) => {
    const started = performance.now();
    await (window as unknown as { __QIRO_IPC__: { invoke(c: string, a: object): Promise<unknown> } }).__QIRO_IPC__.invoke("search_all", { query });
    return performance.now() - started;
  }, word);

describe("global search over 200,000 rows", () => {
  const road = realRoad();

  it("paints a typed word's hits as fast as the search itself answers", { timeout: 1_200_000 }, async () => {
    const device = await road.device({ syncIntervalMs: QUIET_SYNC_MS });
    await device.signUp();
    await seedSearchRows(device);

    const page = await device.open("/#/todo");
    await page.locator('[data-tour="todo-sidebar"]').getByRole("button", { name: "Everything" }).waitFor({ timeout: 120_000 });
    await page.keyboard.press("Control+F");
    await page.getByPlaceholder("Search everywhere…").waitFor();
    const calls = watchCommands(page);

    // warm the index's pages once
    for (const word of QUERIES) await aloneTime(page, word);
    let typed = 0;
    let alone = 0;
    const fromKeys: number[] = [];
    for (const word of QUERIES) {
      const tries: { fromRequest: number; fromKey: number }[] = [];
      const typeWord = async () => {
        for (let i = 0; i < TRIES; i++) {
          const before = callsOf(calls, "search_all");
          tries.push(await typedTime(page, word));
          // keys within the quiet send one search
          expect(callsOf(calls, "search_all") - before).toBe(1);
        }
      };
      await (word === QUERIES[0] ? profiled(page, `typing "${word}" ${TRIES} times`, typeWord) : typeWord());
      typed += median(tries.map((t) => t.fromRequest));
      fromKeys.push(median(tries.map((t) => t.fromKey)));
      alone += await medianOf(TRIES, () => aloneTime(page, word));
    }
    report(`search typed word to painted ÷ search_all alone (${QUERIES.length} words)`, typed, alone, 1.3);
    console.log(`  (last key to painted, with the ${SEARCH_DELAY_MS} ms quiet: median ${median(fromKeys).toFixed(0)} ms)`);

    // typed slowly, each prefix is searched; what stays shown is the whole word's answer
    await clearInput(page);
    const before = callsOf(calls, "search_all");
    await page.keyboard.type("recipe", { delay: SEARCH_DELAY_MS + 100 });
    await page.waitForFunction(showsHitsOf("recipe"), null, { timeout: 60_000 });
    await page.waitForTimeout(1_000);
    expect(callsOf(calls, "search_all") - before).toBeGreaterThan(1);
    expect(await page.evaluate(showsHitsOf("recipe"))).toBe(true);
    expect(device.errors).toEqual([]);
  });
});
