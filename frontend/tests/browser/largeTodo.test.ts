// A list of 10,000 tasks on the real road: only the rows near the view are
// in the page, and keyboard nesting and drag and drop still act on the
// row the user meant, far down the list.
import type { Page } from "playwright-core";
import { describe, expect, it } from "vitest";
import { LARGE, QUIET_SYNC_MS, seedTodoList } from "./support/largeTodo";
import { realRoad } from "./support/realRoad";

interface Task {
  id: number;
  title: string;
  parentId: number | null;
}

// every change refetches the 10,000 tasks: slow in the sanitizer build on a busy machine
const POLL = { timeout: 120_000 };
const NAME = "Ten thousand";

const pane = (page: Page) => page.getByTestId("task-pane");
const rowsInPage = (page: Page) => pane(page).locator("[data-task-id]").count();
const section = (page: Page, name: string) => page.getByRole("region", { name, exact: true });
const rowOf = (page: Page, id: number) => pane(page).locator(`[data-task-id="${id}"]`);

/** Where the pane is scrolled and what its last sections hold, for a failure's first line. */
const paneState = (page: Page) =>
  pane(page).evaluate((el) => {
    const view = el.getBoundingClientRect();
    const sections = [...el.querySelectorAll("section")].slice(-3).map((s) => {
      const r = s.getBoundingClientRect();
      return `${s.getAttribute("aria-label")} at ${Math.round(r.top - view.top)} (${Math.round(r.height)} px, ${s.querySelectorAll("[data-task-id]").length} rows)`;
    });
    const focused = document.activeElement;
    return `scrolled ${Math.round(el.scrollTop)} of ${el.scrollHeight} (view ${el.clientHeight}), ${el.querySelectorAll("[data-task-id]").length} rows in the page; ${sections.join("; ")}; focus on ${focused?.tagName ?? "nothing"}${focused?.getAttribute("data-task-id") ? ` task ${focused.getAttribute("data-task-id")}` : ""}`;
  });

describe("a list of 10,000 tasks", () => {
  const road = realRoad();

  // seeding ten thousand tasks through the commands takes minutes in the sanitizer build
  it("renders the rows in view, nests by Tab and by a drop far down the list", { timeout: 900_000 }, async () => {
    // The sync loop would upload the seeded tasks for minutes, each pass
    // refetching the whole screen: a list a user lives with is long synced.
    const device = await road.device({ syncIntervalMs: QUIET_SYNC_MS });
    await device.signUp();
    const uuid = await seedTodoList(device, NAME, LARGE);
    const listId = (await device.invoke<{ id: number; uuid: string }[]>("list_lists")).find((l) => l.uuid === uuid)!.id;
    const tasks = () => device.invoke<Task[]>("list_tasks", { listId });
    const page = await device.open("/#/todo");
    await page.locator('[data-tour="todo-sidebar"]').getByRole("button", { name: NAME }).click();
    // the first answer of 10,000 tasks takes long in the sanitizer build on a busy machine
    await pane(page).locator("[data-task-id]").first().waitFor({ timeout: 180_000 });
    expect(await rowsInPage(page)).toBeLessThan(200);

    // the last section, at the very end of the pane
    const last = section(page, `Section ${LARGE.sections}`);
    // the pane grows as its rows are measured, so the bottom is sought again until it is there
    await expect
      .poll(async () => {
        await pane(page).evaluate((el) => (el.scrollTop = el.scrollHeight));
        return last.locator("[data-task-id]").count();
      }, POLL)
      .toBeGreaterThan(2)
      .catch(async (e: unknown) => {
        throw new Error(`the last section shows no rows at the bottom of the pane: ${await paneState(page)}`, { cause: e });
      });
    expect(await rowsInPage(page)).toBeLessThan(200);
    const ids = (await last.locator("[data-task-id]").evaluateAll((rows) => rows.map((r) => Number((r as HTMLElement).dataset.taskId)))).slice(-2);
    const [above, lowest] = ids;

    // Tab nests the lowest task under the one above it, and the row keeps the focus
    await rowOf(page, lowest).focus();
    await page.keyboard.press("Tab");
    await expect.poll(async () => (await tasks()).find((t) => t.id === lowest)!.parentId, POLL).toBe(above);
    await expect.poll(() => rowOf(page, lowest).getAttribute("style"), POLL).toContain("padding-left");
    expect(await page.evaluate(() => (document.activeElement as HTMLElement | null)?.dataset.taskId)).toBe(String(lowest));
    await page.keyboard.press("Shift+Tab");
    await expect.poll(async () => (await tasks()).find((t) => t.id === lowest)!.parentId, POLL).toBeNull();

    // halfway down, a task dropped on the middle third of another becomes its subtask
    const middle = section(page, `Section ${LARGE.sections / 2}`);
    await middle.scrollIntoViewIfNeeded();
    await expect.poll(() => middle.locator("[data-task-id]").count(), POLL).toBeGreaterThan(3);
    const [target, dragged] = await middle
      .locator("[data-task-id]")
      .evaluateAll((rows) => rows.slice(1, 3).map((r) => Number((r as HTMLElement).dataset.taskId)));
    const box = (await rowOf(page, target).boundingBox())!;
    await rowOf(page, dragged).dragTo(rowOf(page, target), { targetPosition: { x: box.width / 2, y: box.height / 2 } });
    await expect.poll(async () => (await tasks()).find((t) => t.id === dragged)!.parentId, POLL).toBe(target);
    await rowOf(page, target).getByRole("button", { name: "Collapse subtasks" }).waitFor(POLL);
    expect(await rowsInPage(page)).toBeLessThan(200);
    expect(device.errors).toEqual([]);
  });
});
