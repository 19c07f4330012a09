// The Todo screen with a list of 10,000 tasks (300 of them nested, 40
// sections) against the same screen with a list of 100: opening the list
// to its first painted rows, scrolling it end to end and ticking a task.
import type { Page } from "playwright-core";
import { describe, it } from "vitest";
import { realRoad } from "../tests/browser/support/realRoad";
import { median, medianOf, percentile, report, scrollThrough, timeToPaint, watchCommands } from "./support/measure";
import { profiled, profiling } from "./support/profile";
import { LARGE, QUIET_SYNC_MS, seedTodoList, SMALL } from "../tests/browser/support/largeTodo";

const LARGE_NAME = "Ten thousand";
const SMALL_NAME = "One hundred";
const TRIES = 3;
/** Rounds of open, scroll and tick on each side in turn. */
const ROUNDS = 2;
/** Pixels scrolled a frame, the same on both sides (a page and a half: new rows every frame). */
const STEP = 600;
const PANE = '[data-testid="task-pane"]';

const clickList = (name: string) =>
  `[...document.querySelectorAll('[data-tour="todo-sidebar"] button span')].find((s) => s.textContent === ${JSON.stringify(name)}).closest('button').click()`;
const showsRowsOf = (name: string) =>
  `[...document.querySelectorAll('${PANE} [data-task-id]')].some((r) => r.textContent.includes(${JSON.stringify(` of ${name}`)}))`;

/** Opens `name` from the other list, to its first rows painted. */
async function openTime(page: Page, name: string, other: string): Promise<number> {
  // the list may be open already, scrolled down from its first rows
  await page.evaluate(`document.querySelector('${PANE}')?.scrollTo(0, 0)`);
  await page.evaluate(clickList(other));
  await page.waitForFunction(showsRowsOf(other), null, { timeout: 120_000 });
  return timeToPaint(page, clickList(name), showsRowsOf(name));
}

/**
 * The first row on screen of a task without subtasks (completing a parent
 * asks first): a tree the pane has just scrolled away from may keep its rows
 * for a frame.
 */
const firstTickable = `(() => {
  const view = document.querySelector('${PANE}').getBoundingClientRect();
  return [...document.querySelectorAll('${PANE} [data-task-id]')].find((r) => {
    const at = r.getBoundingClientRect();
    return at.top >= view.top && at.bottom <= view.bottom && !r.querySelector('button[aria-expanded][tabindex="0"]');
  });
})()`;

interface Tick {
  /** From the click to its new state painted. */
  painted: number;
  /** The click's own work: its handler and the render and commit it caused, before the thread is free. */
  work: number;
}

/** Ticks the first task on screen (or unticks it) to its new state painted. */
async function tickTime(page: Page): Promise<Tick> {
  await page.evaluate(`document.querySelector('${PANE}').scrollTop = 0`);
  await page.waitForFunction(`${firstTickable} !== undefined`, null, { timeout: 120_000 });
  // React renders a click's update in a microtask queued during the click:
  // one queued after it runs once that render and its commit are done
  const painted = await timeToPaint(
    page,
    `const b = ${firstTickable}.querySelector('button[aria-pressed]');
     window.__tick = { id: b.closest('[data-task-id]').dataset.taskId, want: String(b.getAttribute('aria-pressed') !== 'true') };
     const clicked = performance.now();
     ${profiling ? 'console.profile("the click");' : ""}
     b.click();
     queueMicrotask(() => {
       window.__tickWork = performance.now() - clicked;
       ${profiling ? 'console.profileEnd("the click");' : ""}
     });`,
    `document.querySelector('${PANE} [data-task-id="' + window.__tick.id + '"] button[aria-pressed]')?.getAttribute('aria-pressed') === window.__tick.want`,
  );
  return { painted, work: await page.evaluate(() => (window as unknown as { __tickWork: number }).__tickWork) };
}

/** The commands one more tick of the long list calls, until the page has been quiet for a second. */
async function readsOfOneTick(page: Page): Promise<string> {
  const seen = watchCommands(page);
  await page.waitForTimeout(1_000);
  seen.clear();
  await tickTime(page);
  let total = -1;
  while (total !== [...seen.values()].reduce((n, calls) => n + calls.length, 0)) {
    total = [...seen.values()].reduce((n, calls) => n + calls.length, 0);
    await page.waitForTimeout(1_000);
  }
  return [...seen.entries()].map(([command, calls]) => `${command} ${calls.length}`).join(", ");
}

describe("Todo with a lot of tasks", () => {
  const road = realRoad();

  it("opens, scrolls and ticks a list of 10,000 as a list of 100", { timeout: 1_800_000 }, async () => {
    // The sync loop would upload the seeded tasks for minutes, each pass
    // refetching the whole screen: a list a user lives with is long synced.
    const device = await road.device({ syncIntervalMs: QUIET_SYNC_MS });
    await device.signUp();
    const seeding = Date.now();
    await seedTodoList(device, SMALL_NAME, SMALL);
    await seedTodoList(device, LARGE_NAME, LARGE);
    console.log(`seeded ${LARGE.tasks + SMALL.tasks} tasks in ${((Date.now() - seeding) / 1000).toFixed(0)} s`);

    // the list's own command alone, for where an open's time goes
    const lists = await device.invoke<{ id: number; name: string }[]>("list_lists");
    const commandTime = (name: string) => async () => {
      const started = performance.now();
      await device.invoke("list_tasks_with_archived", { listId: lists.find((l) => l.name === name)!.id });
      return performance.now() - started;
    };
    const commandLarge = await medianOf(TRIES, commandTime(LARGE_NAME));
    const commandSmall = await medianOf(TRIES, commandTime(SMALL_NAME));

    const page = await device.open("/#/todo");
    await page.locator('[data-tour="todo-sidebar"]').getByRole("button", { name: LARGE_NAME }).waitFor();

    // warm both lists once: the first answer of each query is not what a user waits for every day
    await openTime(page, LARGE_NAME, SMALL_NAME);
    await openTime(page, SMALL_NAME, LARGE_NAME);
    // the two sides in turn, so that the machine's changing load falls on both alike
    const sides = {
      large: { name: LARGE_NAME, other: SMALL_NAME, opens: [] as number[], frames: [] as number[], total: 0, ticks: [] as Tick[] },
      small: { name: SMALL_NAME, other: LARGE_NAME, opens: [] as number[], frames: [] as number[], total: 0, ticks: [] as Tick[] },
    };
    for (let round = 0; round < ROUNDS; round++) {
      for (const side of [sides.large, sides.small]) {
        const profile = round === 0 && side === sides.large;
        for (let i = 0; i < TRIES; i++) {
          const open = () => openTime(page, side.name, side.other);
          side.opens.push(await (profile && i === 0 ? profiled(page, "opening the list of 10,000", open) : open()));
        }
        // end to end once a side, the long list in the first round; the short
        // list again until its frames are as many as a percentile needs
        const wanted = side === sides.small ? 100 * (round + 1) : round === 0 ? 1 : 0;
        while (side.frames.length < wanted) {
          const pass = await scrollThrough(page, PANE, STEP);
          side.frames.push(...pass.frames);
          side.total += pass.total;
        }
        for (let i = 0; i < TRIES; i++) {
          const tick = () => tickTime(page);
          side.ticks.push(await (profile && i === 0 ? profiled(page, "ticking a task of 10,000", tick) : tick()));
        }
      }
    }
    const { large, small } = sides;

    report("todo open 10,000 ÷ 100 tasks", median(large.opens), median(small.opens), 3);
    report("todo scroll p95 frame 10,000 ÷ 100 tasks", percentile(large.frames, 0.95), percentile(small.frames, 0.95), 1.5);
    console.log(`  (scroll frames: ${large.frames.length} over ${large.total.toFixed(0)} ms ÷ ${small.frames.length} over ${small.total.toFixed(0)} ms)`);
    const painted = (side: { ticks: Tick[] }) => median(side.ticks.map((t) => t.painted));
    const work = (side: { ticks: Tick[] }) => median(side.ticks.map((t) => t.work));
    report("todo tick 10,000 ÷ 100 tasks", painted(large), painted(small), 1.5);
    console.log(`  (the click's own work: ${work(large).toFixed(1)} ms ÷ ${work(small).toFixed(1)} ms)`);
    await openTime(page, LARGE_NAME, SMALL_NAME);
    console.log(`  (one tick of the long list calls: ${await readsOfOneTick(page)})`);
    console.log(`  (list_tasks_with_archived alone: ${commandLarge.toFixed(0)} ms ÷ ${commandSmall.toFixed(0)} ms)`);
  });
});
