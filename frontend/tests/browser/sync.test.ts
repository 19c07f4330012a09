// Two devices of one account on the real road: a change made through one
// device's page reaches the other device's open page without a reload, and
// edits of different fields of one task made while apart both end on both
// devices, each history telling both.
import type { Page } from "playwright-core";
import { describe, expect, it } from "vitest";
import { POLL_MS, ROAD_TIMEOUT, realRoad, type Device } from "./support/realRoad";

interface Seen {
  events: string[];
  names: string[];
}

// A live query as the client makes it, inside the page: listeners on
// "changed" and "sync-status" (registered through the interface's bridge,
// as the client registers its own) read the lists again after each event.
// No module screen shows lists yet, so the test reads what it last saw.
async function watchLists(page: Page): Promise<void> {
  await page.evaluate(async () => {
    const ipc = (window as any).__QIRO_IPC__;
    const seen: Seen = ((window as any).__lists = { events: [], names: [] });
    let latest = 0;
    const read = async () => {
      const mine = ++latest;
      const lists = (await ipc.invoke("list_lists", {})) as { name: string }[];
      if (mine === latest) seen.names = lists.map((l) => l.name).sort();
    };
    for (const event of ["changed", "sync-status"]) {
      const handler = ipc.callback(() => {
        seen.events.push(event);
        void read();
      });
      await ipc.invoke("plugin:event|listen", { event, target: { kind: "Any" }, handler });
    }
    await read();
  });
}

const seen = (page: Page) => page.evaluate(() => (window as any).__lists as Seen);

describe("two devices of one account", { timeout: ROAD_TIMEOUT }, () => {
  const road = realRoad();

  // Two devices signed in to one account, B's page open and watching.
  async function twoDevices(syncIntervalMs: number) {
    const a = await road.device({ syncIntervalMs: 600_000 });
    await a.signUp();
    await a.invoke("sync_now");
    const b = await road.device({ syncIntervalMs });
    await b.invoke("login", { email: a.email, password: a.password });
    await b.invoke("sync_now");
    const pageA = await a.open("/#/todo");
    const pageB = await b.open("/#/todo");
    await pageB.getByRole("region", { name: "Todo pane (active)" }).waitFor();
    await watchLists(pageB);
    expect((await seen(pageB)).names).toEqual(["Tasks"]);
    await pageA.evaluate(() => (window as any).__QIRO_IPC__.invoke("add_task_list", { name: "Groceries", kind: "list" }));
    await a.invoke("sync_now");
    return { a, b, pageB };
  }

  it("shows a list added through A's page on B's page after sync_now on A and then on B", async () => {
    const { a, b, pageB } = await twoDevices(600_000);
    expect((await seen(pageB)).names).toEqual(["Tasks"]);
    await b.invoke("sync_now");
    // sync_now reports its pass as "sync-status", on which the page reads again
    await expect.poll(async () => (await seen(pageB)).names).toEqual(["Groceries", "Tasks"]);
    expect((await seen(pageB)).events).toContain("sync-status");
    expect(pageB.url()).toBe(`${b.origin}/#/todo`);
    expect([...a.errors, ...b.errors]).toEqual([]);
  });

  it("shows it on B's page through \"changed\" when B's sync loop pulls it", async () => {
    const { pageB } = await twoDevices(1000);
    await expect.poll(async () => (await seen(pageB)).names, { timeout: POLL_MS }).toEqual(["Groceries", "Tasks"]);
    expect((await seen(pageB)).events).toContain("changed");
  });
});

interface TaskRow {
  id: number;
  uuid: string;
  title: string;
  dueDate: string | null;
}

describe("two devices editing one task while apart", { timeout: ROAD_TIMEOUT }, () => {
  const road = realRoad();
  const DUE = "2026-07-01";

  /** The one task of the list "Errands" on this device. */
  async function errand(device: Device): Promise<TaskRow> {
    const lists = await device.invoke<{ id: number; name: string }[]>("list_lists");
    const errands = lists.find((l) => l.name === "Errands");
    if (!errands) throw new Error("no list Errands");
    const tasks = await device.invoke<TaskRow[]>("list_tasks", { listId: errands.id });
    expect(tasks).toHaveLength(1);
    return tasks[0];
  }

  it("keeps A's rename and B's later due date on both, and each history tells both", async () => {
    const a = await road.device({ syncIntervalMs: 600_000 });
    await a.signUp();
    const listId = await a.invoke<number>("add_task_list", { name: "Errands", kind: "list" });
    await a.invoke("add_task", { listId, title: "Original" });
    await a.invoke("sync_now");
    const b = await road.device({ syncIntervalMs: 600_000 });
    await b.invoke("login", { email: a.email, password: a.password });
    await b.invoke("sync_now");
    expect((await errand(b)).title).toBe("Original");

    // Apart: A renames, then B, which has not seen the rename, sets the due date.
    await a.invoke("set_title", { taskId: (await errand(a)).id, title: "Renamed on A" });
    await b.invoke("set_due_date", { taskId: (await errand(b)).id, date: DUE });
    for (const device of [a, b, a, b]) await device.invoke("sync_now");

    for (const device of [a, b]) {
      const task = await errand(device);
      expect({ title: task.title, dueDate: task.dueDate }).toEqual({ title: "Renamed on A", dueDate: DUE });
      const page = await device.open("/#/history");
      await page.getByText("Renamed task to “Renamed on A”").waitFor();
      await page.getByText(`Set “Renamed on A” due ${DUE}`).waitFor();
    }
    expect([...a.errors, ...b.errors]).toEqual([]);
  });
});
