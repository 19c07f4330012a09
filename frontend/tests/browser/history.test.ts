// The History screen on the real road: changes made through the native
// commands on a fresh database read back as sentences, newest first.
import type { Page, Request } from "playwright-core";
import { describe, expect, it } from "vitest";
import { NARROW, ROAD_TIMEOUT, realRoad, type Device } from "./support/realRoad";

/** Records the payload of every history_feed the page asks for. */
function feedRequests(page: Page): { beforeId: number | null; limit: number; entityTypes: string[] }[] {
  const seen: { beforeId: number | null; limit: number; entityTypes: string[] }[] = [];
  page.on("request", (request: Request) => {
    if (request.url().endsWith("/invoke/history_feed")) seen.push(JSON.parse(request.postData() ?? "{}"));
  });
  return seen;
}

/** The sentences of the feed's rows in the order shown. */
const sentences = (page: Page) =>
  page.locator('[role="listitem"] :is(button, div) > span > span:first-child').allTextContents();

/** A list "L" renamed "M", with a task "T" added to it and completed. */
async function listWithCompletedTask(device: Device): Promise<void> {
  const listId = await device.invoke<number>("add_task_list", { name: "L", kind: "list" });
  await device.invoke("rename_task_list", { listId, name: "M" });
  const taskId = await device.invoke<number>("add_task", { listId, title: "T" });
  await device.invoke("set_completed", { taskId, completed: true, completedOn: "2026-01-01" });
}

describe("History screen", { timeout: ROAD_TIMEOUT }, () => {
  const road = realRoad();

  it("tells today's changes newest first and opens a list in Todo", async () => {
    const device = await road.device();
    await device.signUp();
    await listWithCompletedTask(device);
    const page = await device.open("/#/history");
    await page.getByRole("heading", { name: "Today" }).waitFor();
    await page.getByText("Completed “T”").waitFor();
    // A row names its entity by its current name, so the list's creation reads "M" too.
    expect((await sentences(page)).slice(0, 5)).toEqual([
      "Completed “T”",
      "Added task “T”",
      "Renamed list to “M”",
      "Created list “M”",
      "Created list “Tasks”",
    ]);
    await page.getByRole("button", { name: /^Added task “T”\s*just now · in M$/ }).waitFor();

    await page.getByRole("button", { name: /^Renamed list to “M”/ }).click();
    await page.waitForFunction(() => location.hash === "#/todo");
    await page.getByRole("region", { name: "Todo pane (active)" }).waitFor();
    expect(device.errors).toEqual([]);
  });

  it("filters by source without loading, and by app with only that app's types", async () => {
    const device = await road.device();
    await device.signUp();
    await listWithCompletedTask(device);
    const page = await device.open("/#/history");
    const requests = feedRequests(page);
    await page.getByText("Completed “T”").waitFor();

    await page.getByRole("button", { name: "Other devices" }).click();
    await page.getByText("Nothing recorded yet — changes appear here as you work.").waitFor();
    await page.getByRole("button", { name: "This device" }).click();
    await page.getByText("Completed “T”").waitFor();

    await page.getByRole("button", { name: "Todo", exact: true }).click();
    await expect.poll(() => requests.at(-1)).toEqual({ beforeId: null, limit: 200, entityTypes: ["task", "list", "section"] });
    await page.getByText("Completed “T”").waitFor();
    expect(await page.getByRole("button", { name: "Calendar", exact: true }).getAttribute("aria-pressed")).toBe("false");
    await page.getByRole("button", { name: "Show all" }).click();
    await expect.poll(() => requests.at(-1)?.entityTypes).toEqual([]);
    expect(device.errors).toEqual([]);
  });

  it("loads older changes on request until there are no more", async () => {
    // no sync passes: nothing but the button loads here
    const device = await road.device({ syncIntervalMs: 600_000 });
    await device.signUp();
    const listId = await device.invoke<number>("add_task_list", { name: "Many", kind: "list" });
    for (let i = 1; i <= 210; i++) await device.invoke("add_task", { listId, title: `Task ${i}` });
    const page = await device.open("/#/history", NARROW);
    const requests = feedRequests(page);
    await page.getByText("Added task “Task 210”").waitFor();
    const more = page.getByRole("button", { name: "Load older changes" });
    await more.click();
    // the first page's own read may come after the watch began on a slow start; the button asks for older ones only
    const older = () => requests.filter((r) => r.beforeId !== null);
    await expect.poll(() => older().length).toBe(1);
    expect(older()[0]).toMatchObject({ limit: 200, entityTypes: [] });
    expect(older()[0].beforeId).toBeGreaterThan(0);
    expect(requests.length).toBeLessThanOrEqual(2);
    // the rest has come: the oldest change, the account's first list, ends the feed
    await expect.poll(() => more.count()).toBe(0);
    const oldest = page.getByText("Created list “Tasks”");
    await expect
      .poll(async () => {
        await page.locator('[role="list"]').evaluate((list) => list.parentElement!.scrollTo(0, list.parentElement!.scrollHeight));
        return oldest.count();
      })
      .toBe(1);
    expect(device.errors).toEqual([]);
  });

  it("tells changes from another device by that device, and keeps them under “Other devices”", async () => {
    const a = await road.device({ syncIntervalMs: 600_000 });
    await a.signUp();
    await a.invoke("add_task_list", { name: "Shared", kind: "list" });
    await a.invoke("sync_now");
    const b = await road.device({ syncIntervalMs: 600_000 });
    await b.invoke("login", { email: a.email, password: a.password });
    await b.invoke("sync_now");
    await b.invoke("add_task_list", { name: "Mine", kind: "list" });
    const page = await b.open("/#/history");
    const shared = page.getByRole("button", { name: /^Created list “Shared”\s*just now · from [0-9A-Za-z-]{8}$/ });
    await shared.waitFor();
    await page.getByRole("button", { name: "Other devices" }).click();
    await page.getByText("Created list “Mine”").waitFor({ state: "detached" });
    await shared.waitFor();
    await page.getByRole("button", { name: "This device" }).click();
    await page.getByText("Created list “Mine”").waitFor();
    expect(await shared.count()).toBe(0);
    expect(b.errors).toEqual([]);
  });

  it("shows a page's edits made close together as one row that opens the page", async () => {
    const device = await road.device({ syncIntervalMs: 600_000 });
    await device.signUp();
    const pageUuid = await device.invoke<string>("add_note_page", { parentUuid: null, title: "Plan", kind: "page" });
    for (const [i, text] of ["Budget", "Rooms", "Dates"].entries()) {
      const uuid = crypto.randomUUID();
      const content = JSON.stringify([{ type: "text", text, styles: {} }]);
      await device.invoke("add_note_block", { uuid, pageUuid, blockType: "paragraph", content, plainText: text, position: i });
      await device.invoke("update_note_block", { uuid, content, plainText: `${text}!`, blockType: "paragraph", position: i });
    }
    const page = await device.open("/#/history");
    const burst = page.getByRole("button", { name: /^Edited “Plan” \(6 changes\)\s*just now$/ });
    await burst.waitFor();
    expect((await sentences(page)).slice(0, 2)).toEqual(["Edited “Plan” (6 changes)", "Created page “Plan”"]);
    await burst.click();
    await page.waitForFunction(() => location.hash === "#/notes");
    await page.getByRole("region", { name: "Notes pane (active)" }).waitFor();
    expect(device.errors).toEqual([]);
  });
});
