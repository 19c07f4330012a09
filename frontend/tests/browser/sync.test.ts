// Two devices of one account on the real road: a change made through one
// device's page reaches the other device's open page without a reload.
import type { Page } from "playwright-core";
import { describe, expect, it } from "vitest";
import { ROAD_TIMEOUT, realRoad } from "./support/realRoad";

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
    await expect.poll(async () => (await seen(pageB)).names, { timeout: 30_000 }).toEqual(["Groceries", "Tasks"]);
    expect((await seen(pageB)).events).toContain("changed");
  });
});
