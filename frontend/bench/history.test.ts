// The History feed of an account with 100,000 recorded changes against one
// with 1,000: opening the screen to its first rows painted and loading
// three older pages, each to its rows painted.
import type { Page } from "playwright-core";
import { describe, expect, it } from "vitest";
import { QUIET_SYNC_MS } from "../tests/browser/support/largeTodo";
import { realRoad, type Device } from "../tests/browser/support/realRoad";
import { cloneRows, rowsOf, UUID_SQL, wordsSql } from "./support/database";
import { medianOf, report, timeToPaint } from "./support/measure";

const LARGE = 100_000;
const SMALL = 1_000;
/** The tasks the changes are about. */
const TASKS = 1_000;
const OLDER_PAGES = 3;
const TRIES = 3;

/**
 * A list of 1,000 tasks and `rows` history rows about them, a minute
 * apart up to now: renames, ticks and moves in turn.
 */
async function seedHistory(device: Device, rows: number): Promise<void> {
  const listId = await device.invoke<number>("add_task_list", { name: "Chores", kind: "list" });
  await device.invoke("add_task", { listId, title: "First chore", sectionId: null, dueDate: null });
  const [task] = rowsOf<{ id: number }>(device, `SELECT id FROM tasks WHERE list_id = ${listId}`);
  cloneRows(device, "tasks", task.id, TASKS - 1, { uuid: UUID_SQL, title: wordsSql("n.i", 4), position: "(n.i + 2) * 1000" });
  const [entry] = rowsOf<{ id: number }>(device, `SELECT id FROM history_log WHERE entity_type = 'task' ORDER BY id DESC LIMIT 1`);
  const taskUuid = `(SELECT uuid FROM tasks WHERE id = ${task.id} + n.i % ${TASKS})`;
  const when = `strftime('%Y-%m-%d %H:%M:%f', 'now', '-' || (${rows} - n.i) || ' minutes')`;
  cloneRows(device, "history_log", entry.id, rows, {
    entity_uuid: taskUuid,
    operation: "'update'",
    field: "CASE n.i % 3 WHEN 0 THEN 'title' WHEN 1 THEN 'completed' ELSE 'position' END",
    value: `CASE n.i % 3 WHEN 0 THEN json_quote(${wordsSql("n.i + 1", 3)}) WHEN 1 THEN json(CASE WHEN n.i % 2 = 0 THEN 'true' ELSE 'false' END) ELSE json_quote(n.i) END`,
    op_timestamp: when,
    recorded_at: when,
    origin: "'local'",
  });
  const [{ total }] = rowsOf<{ total: number }>(device, "SELECT COUNT(*) AS total FROM history_log");
  expect(total).toBeGreaterThanOrEqual(rows);
}

/** The feed's virtual list and its height, the sum of its rows'. */
const feedHeight = `Number([...document.querySelectorAll('[role="list"]')].find((l) => l.style.height)?.style.height.replace('px', '') ?? 0)`;
const olderButton = `[...document.querySelectorAll('button')].find((b) => b.textContent === 'Load older changes')`;

/** From the todo screen: the feed's first rows painted, then three older pages each to its rows painted. */
async function feedTime(page: Page): Promise<number> {
  await page.evaluate(() => (location.hash = "#/todo"));
  await page.locator('[data-tour="todo-sidebar"]').waitFor({ timeout: 120_000 });
  let total = await timeToPaint(page, "location.hash = '#/history'", `${feedHeight} > 0 && ${olderButton} !== undefined`);
  for (let i = 0; i < OLDER_PAGES; i++) {
    const before = (await page.evaluate(feedHeight)) as number;
    // a page of 200 rows adds far more than this
    total += await timeToPaint(page, `${olderButton}.click()`, `${feedHeight} > ${before + 2000} && ${olderButton} !== undefined`);
  }
  return total;
}

describe("the History feed of a long-used account", () => {
  const road = realRoad();

  it("opens and loads older pages of 100,000 changes as of 1,000", { timeout: 1_200_000 }, async () => {
    const large = await road.device({ syncIntervalMs: QUIET_SYNC_MS });
    await large.signUp();
    await seedHistory(large, LARGE);
    const small = await road.device({ syncIntervalMs: QUIET_SYNC_MS });
    await small.signUp();
    await seedHistory(small, SMALL);

    const largePage = await large.open("/#/todo");
    await feedTime(largePage);
    const largeTime = await medianOf(TRIES, () => feedTime(largePage));
    await largePage.context().close();
    const smallPage = await small.open("/#/todo");
    await feedTime(smallPage);
    const smallTime = await medianOf(TRIES, () => feedTime(smallPage));

    report(`history open and ${OLDER_PAGES} older pages, ${LARGE.toLocaleString("en")} ÷ ${SMALL.toLocaleString("en")} rows`, largeTime, smallTime, 1.5);
    expect(large.errors).toEqual([]);
    expect(small.errors).toEqual([]);
  });
});
