// The road itself: what a page's calls come to through the test bridge, as
// they would in the window (rejections, raw bodies, message boxes, the
// opener, notifications).
import { mkdtempSync, readFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import type { Page } from "playwright-core";
import { afterAll, describe, expect, it } from "vitest";
import { ROAD_TIMEOUT, realRoad } from "./support/realRoad";

const inPage = <T>(page: Page, script: string): Promise<T> =>
  page.evaluate(`(async () => { try { return { ok: await (async () => { ${script} })() }; } catch (e) { return { rejected: e }; } })()`) as Promise<T>;

describe("the test bridge", { timeout: ROAD_TIMEOUT }, () => {
  const road = realRoad();
  const folder = mkdtempSync(join(tmpdir(), "qiro-road-files-"));
  afterAll(() => rmSync(folder, { recursive: true, force: true }));

  it("rejects with the window's texts", async () => {
    const device = await road.device();
    const page = await device.open("/");
    expect(await inPage(page, `return window.__QIRO_IPC__.invoke("nope", {});`)).toEqual({ rejected: "Command nope not found" });
    expect(await inPage(page, `return window.__QIRO_IPC__.invoke("list_lists", {});`)).toEqual({ rejected: "no database open" });
    expect(await inPage(page, `return window.__QIRO_IPC__.invoke("plugin:nope|x", {});`)).toEqual({ rejected: "Command plugin:nope|x not found" });
    await expect(device.invoke("list_lists")).rejects.toBe("no database open");
  });

  it("saves a raw body where the queued save dialog points, and cancels without an answer", async () => {
    const device = await road.device();
    const page = await device.open("/");
    const target = join(folder, "notes.md");
    await device.queueDialogs({ kind: "save", path: target });
    const save = `return window.__QIRO_IPC__.invoke("save_file", new TextEncoder().encode("# Notes\\n"), { "x-filename": "notes.md", "x-mime": "text/markdown" });`;
    expect(await inPage(page, save)).toEqual({ ok: true });
    expect(readFileSync(target, "utf8")).toBe("# Notes\n");
    expect(await inPage(page, save)).toEqual({ ok: false });
    expect((await device.dialogs()).map((d) => [d.kind, d.defaultName, d.answer])).toEqual([
      ["save", "notes.md", target],
      ["save", "notes.md", null],
    ]);
  });

  it.each([
    [[true], true],
    [[false], false],
    [[], false],
  ])("answers a confirm box from the queue %j with %s", async (queued, expected) => {
    const device = await road.device();
    const page = await device.open("/");
    await device.queueDialogs(...queued.map((answer) => ({ kind: "message" as const, answer })));
    const confirm = `return window.__QIRO_IPC__.invoke("plugin:dialog|message", { message: "Delete “Groceries”?", title: "Qirō", kind: "warning", buttons: "OkCancel" });`;
    expect(await inPage(page, confirm)).toEqual({ ok: expected });
    expect(await device.dialogs()).toEqual([
      { kind: "message", title: "Qirō", message: "Delete “Groceries”?", level: "warning", buttons: "OkCancel", answer: expected },
    ]);
  });

  it("records what the opener was asked and the page's notifications, and launches nothing", async () => {
    const device = await road.device();
    const page = await device.open("/");
    expect(await inPage(page, `return window.__QIRO_IPC__.invoke("open_external_url", { url: "https://example.com/help" });`)).toEqual({ ok: null });
    expect(await inPage(page, `return window.__QIRO_IPC__.invoke("plugin:opener|open_url", { url: "file:///etc/passwd" });`)).toMatchObject({
      rejected: expect.any(String),
    });
    await inPage(page, `new Notification("Due today", { body: "Oat milk" }); return null;`);
    await expect.poll(() => device.notifications()).toEqual([{ title: "Due today", body: "Oat milk" }]);
    expect(await device.opened()).toEqual(["https://example.com/help"]);
    expect(await page.evaluate(() => [Notification.permission, (window as any).__QIRO_IPC__.os])).toEqual(["granted", "linux"]);
  });
});
