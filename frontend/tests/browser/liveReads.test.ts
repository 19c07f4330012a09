// How many reads a change costs on the real road: the Todo screen's live
// queries read again once each when a tick can reach them (the pull after
// it brings back only the device's own operation), and not at all for a
// sync pass of the loop that brought nothing.
import type { Page } from "playwright-core";
import { describe, expect, it } from "vitest";
import { ROAD_TIMEOUT, realRoad, type Device } from "./support/realRoad";

/** Every command the page invokes from now on, in order (the shell's own plugin calls left out). */
function recordCalls(page: Page): string[] {
  const calls: string[] = [];
  page.on("request", (request) => {
    const path = new URL(request.url()).pathname;
    if (!path.startsWith("/invoke/")) return;
    const command = decodeURIComponent(path.slice("/invoke/".length));
    if (!command.startsWith("plugin:")) calls.push(command);
  });
  return calls;
}

/** The "sync-status" events the page has heard, as the client hears them. */
async function watchStatuses(page: Page): Promise<void> {
  await page.evaluate(async () => {
    const ipc = (window as any).__QIRO_IPC__;
    const heard: string[] = ((window as any).__statuses = []);
    const handler = ipc.callback((message: { payload: { status: string } }) => heard.push(message.payload.status));
    await ipc.invoke("plugin:event|listen", { event: "sync-status", target: { kind: "Any" }, handler });
  });
}
const statuses = (page: Page) => page.evaluate(() => [...(window as any).__statuses] as string[]);

/** Waits until `calls` has not grown for a while: the reads a change started are all out. */
async function quiet(calls: string[], page: Page): Promise<void> {
  let seen = -1;
  const deadline = Date.now() + 60_000;
  while (seen !== calls.length) {
    if (Date.now() > deadline) throw new Error(`the page kept calling: ${calls.join(", ")}`);
    seen = calls.length;
    await page.waitForTimeout(750);
  }
}

const count = (calls: readonly string[]) => {
  const counts: Record<string, number> = {};
  for (const c of calls) counts[c] = (counts[c] ?? 0) + 1;
  return counts;
};

async function todoWithTasks(device: Device): Promise<Page> {
  await device.signUp();
  const listId = await device.invoke<number>("add_task_list", { name: "Errands", kind: "list" });
  await device.invoke("add_section", { listId, name: "Later" });
  for (const title of ["Buy milk", "Post the letter", "Call the plumber"])
    await device.invoke("add_task", { listId, title, sectionId: null, dueDate: null });
  await device.invoke("sync_now");
  const page = await device.open("/#/todo");
  await page.getByRole("region", { name: "Todo pane (active)" }).waitFor();
  await page.locator('[data-tour="todo-sidebar"] button', { hasText: "Errands" }).first().click();
  await page.locator('[data-task-id]', { hasText: "Buy milk" }).waitFor();
  return page;
}

describe("reads per change", { timeout: ROAD_TIMEOUT }, () => {
  const road = realRoad();

  it("a tick reads each query it can reach once, and the others not at all", async () => {
    const device = await road.device({ syncIntervalMs: 3_600_000 });
    const page = await todoWithTasks(device);
    await page.evaluate(async () => {
      const ipc = (window as any).__QIRO_IPC__;
      const heard: unknown[] = ((window as any).__payloads = []);
      for (const event of ["changed", "sync-status"]) {
        const handler = ipc.callback((message: { payload: unknown }) => heard.push([event, message.payload]));
        await ipc.invoke("plugin:event|listen", { event, target: { kind: "Any" }, handler });
      }
    });
    const calls = recordCalls(page);
    await quiet(calls, page);
    calls.length = 0;

    const row = page.locator("[data-task-id]", { hasText: "Buy milk" });
    await row.locator("button[aria-pressed]").first().click();
    await expect.poll(() => row.locator("button[aria-pressed]").first().getAttribute("aria-pressed")).toBe("true");
    await quiet(calls, page);

    const counts = count(calls);
    const statuses = (await page.evaluate(() => (window as any).__payloads)) as [string, { applied?: boolean }][];
    console.log(`one tick: ${calls.length} calls ${JSON.stringify(counts)}; events ${JSON.stringify(statuses)}`);
    expect(counts["set_completed"]).toBe(1);
    // sync_now's pull brings the device's own operation back and applies it
    // again, but its status says it applied nothing from elsewhere: no read follows
    expect(statuses).toContainEqual(["sync-status", expect.objectContaining({ applied: false })]);
    expect(statuses.filter(([event, payload]) => event === "changed" || payload?.applied === true)).toEqual([]);
    const reachedByTheTick = ["list_tasks_with_archived", "open_task_counts", "task_counts", "due_task_counts"];
    for (const read of reachedByTheTick) expect(counts[read], read).toBe(1);
    // what a task's tick cannot change is not read again (the vaults are
    // left out: the idle relock looks at them every 15 seconds regardless)
    for (const untouched of ["list_lists", "list_sections", "list_note_tags", "list_entity_tags"]) {
      expect(counts[untouched] ?? 0, untouched).toBe(0);
    }
    expect(device.errors).toEqual([]);
  });

  it("an idle pass of the sync loop reads no stored data again", async () => {
    const device = await road.device({ syncIntervalMs: 1_500 });
    const page = await todoWithTasks(device);
    await watchStatuses(page);
    const calls = recordCalls(page);
    await quiet(calls, page);
    calls.length = 0;
    const before = (await statuses(page)).filter((s) => s !== "syncing").length;

    // three passes that find nothing to push or pull
    await expect
      .poll(async () => (await statuses(page)).filter((s) => s !== "syncing").length - before, { timeout: 60_000 })
      .toBeGreaterThanOrEqual(3);
    await quiet(calls, page);

    const counts = count(calls);
    console.log(`three idle passes: ${calls.length} calls ${JSON.stringify(counts)}`);
    // the verification banner still asks the server for the account on each "idle"
    expect(Object.keys(counts).filter((c) => c !== "account_status")).toEqual([]);
    expect(device.errors).toEqual([]);
  });
});
