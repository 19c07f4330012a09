// The reading module on the real road: pages added through the page, marked
// read, archived, moved and read offline from the stand-in server's copy or
// the device's own; and the browser-extension panel.
import { mkdirSync, readdirSync, readFileSync, writeFileSync } from "node:fs";
import { createServer } from "node:http";
import type { AddressInfo } from "node:net";
import { join } from "node:path";
import type { Frame, Page } from "playwright-core";
import { describe, expect, it } from "vitest";
import { frontendDir } from "./support/road";
import { NARROW, POLL_MS, ROAD_TIMEOUT, realRoad, type Device, type Road } from "./support/realRoad";

const URL_A = "https://x.com/blog/my_great-post.html";
const CONTENT_ROUTE = "GET /api/saved_pages/{uuid}/content";

interface ListRow {
  id: number;
  uuid: string;
  name: string;
}

async function readingList(device: Device, name: string): Promise<number> {
  return device.invoke<number>("add_reading_list", { name });
}

async function pagesOf(device: Device, listId: number): Promise<string[]> {
  return (await device.invoke<{ url: string }[]>("list_saved_pages", { readingListId: listId })).map((p) => p.url);
}

const row = (page: Page, title: string) => page.getByRole("listitem").filter({ has: page.getByRole("button", { name: title, exact: true }) });
const counts = (page: Page, text: string) => page.getByText(text, { exact: true }).waitFor();

/**
 * Adds a saved page whose copy on the device is `archive`, as the offline
 * cache keeps it, and opens it in the reader: the frame of the saved page.
 * The server's copy stays out of reach, so the device's copy is the one read.
 */
async function readStoredCopy(road: Road, device: Device, title: string, archive: string | Buffer): Promise<Frame> {
  const list = await readingList(device, "Later");
  await road.server.control("/_dev/status", { route: CONTENT_ROUTE, status: 404, count: 1000 });
  await device.invoke("add_saved_page", { readingListId: list, url: "https://news.example/article", title });
  const [saved] = await device.invoke<{ uuid: string }[]>("list_saved_pages", { readingListId: list });
  const users = join(device.folder, "share", "qiro", "data", "users");
  // the signed-in user's database is users/<user id>.db
  const [user] = readdirSync(users).filter((name) => name.endsWith(".db")).map((name) => name.slice(0, -3));
  mkdirSync(join(users, user, "pages"), { recursive: true });
  writeFileSync(join(users, user, "pages", `${saved.uuid}.mhtml`), archive);
  await device.invoke("sync_now");
  const page = await device.open("/#/reading");
  const offline = row(page, title).getByRole("button", { name: "(Offline)" });
  await offline.waitFor({ timeout: POLL_MS });
  await offline.click();
  const element = page.getByRole("dialog", { name: title }).locator("iframe");
  await element.waitFor();
  expect(await element.getAttribute("sandbox")).toBe("");
  const frame = await (await element.elementHandle())!.contentFrame();
  // the frame's own document, loaded with everything it asks for
  await expect.poll(() => frame!.evaluate(() => document.readyState).catch(() => "none"), { timeout: POLL_MS }).toBe("complete");
  return frame!;
}

async function addUrl(page: Page, url: string) {
  const field = page.getByRole("textbox", { name: "Add a URL and press Enter…" });
  await field.fill(url);
  await field.press("Enter");
}

describe("reading lists", { timeout: ROAD_TIMEOUT }, () => {
  const road = realRoad();

  it("adds a URL under its display title and reads the server's copy offline", async () => {
    const device = await road.device();
    await device.signUp();
    await readingList(device, "Later");
    const page = await device.open("/#/reading");
    await addUrl(page, URL_A);
    await row(page, "my great post").waitFor();
    await counts(page, "1 unread · 1 total");

    // the stand-in server keeps a copy once the page reached it; the sync loop brings the news back
    await device.invoke("sync_now");
    const offline = row(page, "my great post").getByRole("button", { name: "(Offline)" });
    await offline.waitFor({ timeout: POLL_MS });
    await offline.click();
    const reader = page.getByRole("dialog", { name: "my great post" });
    const frame = reader.locator("iframe");
    await frame.waitFor();
    expect(await frame.getAttribute("sandbox")).toBe("");
    expect(await frame.getAttribute("title")).toBe("my great post");
    await frame.contentFrame().getByText("x.com", { exact: false }).first().waitFor();
    await page.keyboard.press("Escape");
    await reader.waitFor({ state: "detached" });

    // the title opens the address with the system's opener
    await row(page, "my great post").getByRole("button", { name: "my great post" }).click();
    await expect.poll(() => device.opened()).toContain(URL_A);
    expect(device.errors).toEqual([]);
  });

  it("keeps a page just marked read in place for three seconds, then moves it to “Completed”", async () => {
    const device = await road.device();
    await device.signUp();
    const list = await readingList(device, "Later");
    await device.invoke("add_saved_page", { readingListId: list, url: "https://x.com/a/first-read", title: "First read" });
    await device.invoke("add_saved_page", { readingListId: list, url: "https://x.com/a/second-read", title: "Second read" });
    const page = await device.open("/#/reading");
    await counts(page, "2 unread · 2 total");

    await row(page, "First read").getByRole("button", { name: "Mark read" }).click();
    await row(page, "First read").getByRole("button", { name: "Mark unread" }).waitFor();
    // struck but still counted and in the unread section
    await counts(page, "2 unread · 2 total");
    expect(await page.getByRole("button", { name: /^Completed/ }).count()).toBe(0);
    await page.getByRole("button", { name: "Completed (1)" }).waitFor({ timeout: 6000 });
    await counts(page, "1 unread · 2 total");

    // read and unread again within three seconds: nothing moves
    await row(page, "Second read").getByRole("button", { name: "Mark read" }).click();
    await row(page, "Second read").getByRole("button", { name: "Mark unread" }).click();
    await page.waitForTimeout(3500);
    expect(await page.getByRole("button", { name: "Completed (1)" }).count()).toBe(1);
    await counts(page, "1 unread · 2 total");

    await page.reload();
    await page.getByRole("button", { name: "Completed (1)" }).waitFor();
    await row(page, "Second read").waitFor();
    expect(device.errors).toEqual([]);
  });

  it("archives, shows the archive, restores; deletes a page at once and a list only when confirmed", async () => {
    const device = await road.device();
    await device.signUp();
    const list = await readingList(device, "Later");
    await device.invoke("add_saved_page", { readingListId: list, url: "https://x.com/keep", title: "Keep me" });
    await device.invoke("add_saved_page", { readingListId: list, url: "https://x.com/gone", title: "Throw away" });
    const page = await device.open("/#/reading");

    await row(page, "Keep me").hover();
    await row(page, "Keep me").getByRole("button", { name: "Archive page" }).click();
    await row(page, "Keep me").waitFor({ state: "detached" });
    await page.getByRole("button", { name: "Show archived" }).click();
    await page.getByRole("button", { name: "Archived (1)" }).waitFor();
    await row(page, "Keep me").hover();
    await row(page, "Keep me").getByRole("button", { name: "Unarchive page" }).click();
    await page.getByRole("button", { name: "Archived (1)" }).waitFor({ state: "detached" });
    await counts(page, "2 unread · 2 total");

    await row(page, "Throw away").hover();
    await row(page, "Throw away").getByRole("button", { name: "Delete page" }).click();
    await row(page, "Throw away").waitFor({ state: "detached" });
    expect(await device.dialogs()).toEqual([]);
    expect(await pagesOf(device, list)).toEqual(["https://x.com/keep"]);

    await device.queueDialogs({ kind: "message", answer: false });
    await page.getByRole("navigation", { name: "Reading lists" }).getByRole("button", { name: /^Later/ }).click({ button: "right" });
    await page.getByRole("menuitem", { name: "Delete list" }).click();
    await expect.poll(async () => (await device.dialogs()).length).toBe(1);
    expect((await device.dialogs())[0]).toMatchObject({ kind: "message", answer: false });
    expect((await device.dialogs())[0].message ?? JSON.stringify((await device.dialogs())[0])).toContain("Delete “Later” and all its saved pages?");
    expect((await device.invoke<ListRow[]>("list_reading_lists")).map((l) => l.name)).toEqual(["Later"]);
    expect(device.errors).toEqual([]);
  });

  it("renames a list in place: Enter keeps the new name, Escape gives it up", async () => {
    const device = await road.device();
    await device.signUp();
    await readingList(device, "Later");
    const page = await device.open("/#/reading");
    const lists = page.getByRole("navigation", { name: "Reading lists" });
    await lists.getByRole("button", { name: /^Later/ }).click({ button: "right" });
    await page.getByRole("menuitem", { name: "Rename" }).click();
    const field = lists.getByRole("textbox", { name: "List name" });
    await field.fill("  Soon  ");
    await field.press("Enter");
    await lists.getByRole("button", { name: /^Soon/ }).waitFor();
    expect((await device.invoke<ListRow[]>("list_reading_lists")).map((l) => l.name)).toEqual(["Soon"]);

    await lists.getByRole("button", { name: /^Soon/ }).click({ button: "right" });
    await page.getByRole("menuitem", { name: "Rename" }).click();
    await field.fill("Never");
    await field.press("Escape");
    await lists.getByRole("button", { name: /^Soon/ }).waitFor();
    expect((await device.invoke<ListRow[]>("list_reading_lists")).map((l) => l.name)).toEqual(["Soon"]);
    expect(device.errors).toEqual([]);
  });

  it("moves a page by dragging it onto another list; a lone list's menu has no other lists", async () => {
    const device = await road.device();
    await device.signUp();
    const later = await readingList(device, "Later");
    await device.invoke("add_saved_page", { readingListId: later, url: "https://x.com/mover", title: "Mover" });
    const page = await device.open("/#/reading");

    await row(page, "Mover").click({ button: "right" });
    await page.getByText("No other lists").waitFor();
    await page.keyboard.press("Escape");

    const weekend = await readingList(device, "Weekend");
    const target = page.getByRole("navigation", { name: "Reading lists" }).getByRole("button", { name: /^Weekend/ });
    await target.waitFor();
    const from = (await row(page, "Mover").boundingBox())!;
    const to = (await target.boundingBox())!;
    await page.mouse.move(from.x + from.width / 2, from.y + from.height / 2);
    await page.mouse.down();
    await page.mouse.move(from.x + from.width / 2 - 20, from.y + from.height / 2, { steps: 4 });
    await page.mouse.move(to.x + to.width / 2, to.y + to.height / 2, { steps: 12 });
    await page.mouse.up();
    await expect.poll(() => pagesOf(device, weekend)).toEqual(["https://x.com/mover"]);
    expect(await pagesOf(device, later)).toEqual([]);
    await row(page, "Mover").waitFor({ state: "detached" });
    expect(device.errors).toEqual([]);
  });

  it("shows the native text and “Retry” when the copy cannot be fetched", async () => {
    const device = await road.device();
    await device.signUp();
    const list = await readingList(device, "Later");
    await road.server.control("/_dev/status", { route: CONTENT_ROUTE, status: 404, count: 1000 });
    try {
      await device.invoke("add_saved_page", { readingListId: list, url: "https://x.com/unreachable-copy", title: "Unreachable copy" });
      await device.invoke("sync_now");
      const page = await device.open("/#/reading");
      const offline = row(page, "Unreachable copy").getByRole("button", { name: "(Offline)" });
      await offline.waitFor({ timeout: POLL_MS });
      await offline.click();
      const reader = page.getByRole("dialog", { name: "Unreachable copy" });
      await reader.getByText(/isn.t saved on this device yet/).waitFor();
      await reader.getByRole("button", { name: "Retry" }).waitFor();
    } finally {
      await fetch(`${road.server.url}/_dev/status`, { method: "DELETE" });
    }
    await device.page.getByRole("dialog", { name: "Unreachable copy" }).getByRole("button", { name: "Retry" }).click();
    await device.page.getByRole("dialog", { name: "Unreachable copy" }).locator("iframe").waitFor();
    await device.page.getByRole("button", { name: "Close reader" }).click();
  });

  it("reads a browser's saved page as it looked: its inline style applies, and without a doctype it keeps quirks mode", async () => {
    const device = await road.device();
    await device.signUp();
    // saved by chromium from a page with an inline <style> and no doctype
    const archive = readFileSync(join(frontendDir, "../calyra-mhtml/tests/fixtures/chromium-inline-style.mhtml"));
    try {
      const frame = await readStoredCopy(road, device, "Inline style", archive);
      const looks = await frame.evaluate(() => {
        const note = getComputedStyle(document.querySelector("p.note")!);
        return { mode: document.compatMode, marginLeft: note.marginLeft, color: note.color, bodyMargin: getComputedStyle(document.body).marginTop };
      });
      expect(looks).toEqual({ mode: "BackCompat", marginLeft: "37px", color: "rgb(1, 2, 3)", bodyMargin: "0px" });
      // the archive's image is shown from the page itself
      expect(await frame.evaluate(() => (document.querySelector("img") as HTMLImageElement).naturalWidth)).toBe(1);
    } finally {
      await fetch(`${road.server.url}/_dev/status`, { method: "DELETE" });
    }
    expect(device.errors).toEqual([]);
  });

  it("reads a saved page offline without fetching what its archive lacks", async () => {
    const requests: string[] = [];
    const logger = createServer((request, response) => {
      requests.push(request.url ?? "");
      response.writeHead(200, { "content-type": "image/png" }).end();
    });
    await new Promise<void>((resolve) => logger.listen(0, "127.0.0.1", resolve));
    const site = `http://127.0.0.1:${(logger.address() as AddressInfo).port}`;
    const device = await road.device();
    await device.signUp();
    // every way a page names an image, a style sheet, a font, a frame or a
    // form, all at the logger's address and none of them in the archive
    const body = `<!DOCTYPE html><html><head><title>Tracked</title>
<link rel="stylesheet" href="${site}/sheet.css"><link rel="preload" as="image" href="${site}/preload.png">
<style>@font-face { font-family: f; src: url(${site}/font.woff) } body { font-family: f; background: url(${site}/background.png) }</style>
</head><body><p>The saved article.</p><img id="pixel" src="${site}/pixel.png" alt="pixel">
<img srcset="${site}/srcset.png 2x"><picture><source srcset="${site}/source.png"><img alt="picture"></picture>
<video poster="${site}/poster.png" src="${site}/video.mp4"></video><audio src="${site}/audio.mp3" autoplay></audio>
<svg><image href="${site}/svg.png" width="10" height="10"/></svg><p style="background: url(${site}/attribute.png)">styled</p>
<iframe src="${site}/frame.html"></iframe><object data="${site}/object.png"></object>
<form action="${site}/form"><input name="q" value="x"></form><script>fetch("${site}/script")</script>
<meta http-equiv="refresh" content="0; url=${site}/refresh"></body></html>`;
    const archive = [
      "MIME-Version: 1.0",
      'Content-Type: multipart/related; type="text/html"; boundary="PART"',
      "",
      "--PART",
      "Content-Type: text/html",
      "Content-Location: https://news.example/article",
      "",
      body,
      "--PART--",
      "",
    ].join("\r\n");
    try {
      const frame = await readStoredCopy(road, device, "Tracked", archive);
      await frame.getByText("The saved article.").waitFor();
      // a missing image shows as missing
      expect(await frame.evaluate(() => {
        const pixel = document.getElementById("pixel") as HTMLImageElement;
        return { complete: pixel.complete, width: pixel.naturalWidth };
      })).toEqual({ complete: true, width: 0 });
      expect(requests).toEqual([]);
      // the logger answers this browser: the interface's own page reaches it
      await device.page.evaluate((url) => fetch(url, { mode: "no-cors" }).then(() => {}), `${site}/control`);
      expect(requests).toEqual(["/control"]);
    } finally {
      logger.close();
      await fetch(`${road.server.url}/_dev/status`, { method: "DELETE" });
    }
    expect(device.errors).toEqual([]);
  });

  it("the extension panel shows the reveal's error, and starts again at the button when reopened", async () => {
    const device = await road.device();
    await device.signUp();
    await readingList(device, "Later");
    const page = await device.open("/#/reading");
    await page.getByRole("button", { name: "Browser extension" }).click();
    const panel = page.getByRole("dialog", { name: "Install the Chrome extension" });
    await panel.waitFor();
    expect(await page.evaluate(() => document.activeElement?.textContent)).toBe("Get it from the Chrome Web Store");
    await panel.getByRole("button", { name: "Show the extension folder" }).click();
    await panel.getByRole("alert").getByText(/^Couldn't open the extension folder: .+/).waitFor();
    await panel.getByRole("button", { name: "Done" }).click();
    await panel.waitFor({ state: "detached" });

    await page.getByRole("button", { name: "Browser extension" }).click();
    await panel.getByRole("button", { name: "Show the extension folder" }).waitFor();
    expect(await panel.getByRole("alert").count()).toBe(0);
    await page.keyboard.press("Escape");
    await panel.waitFor({ state: "detached" });
  });

  it("offers the page's actions in a sheet in a narrow window", async () => {
    const device = await road.device();
    await device.signUp();
    const list = await readingList(device, "Later");
    await readingList(device, "Weekend");
    await device.invoke("add_saved_page", { readingListId: list, url: "https://www.example.com/2024/05/", title: "https://www.example.com/2024/05/" });
    const page = await device.open("/#/reading", NARROW);
    await page.getByText("example.com", { exact: true }).first().waitFor();
    await page.getByRole("button", { name: "Page actions" }).click();
    const sheet = page.getByRole("dialog", { name: "example.com" });
    await sheet.getByRole("button", { name: "Move to list…" }).click();
    await page.getByRole("dialog", { name: "Move to" }).getByRole("button", { name: "Weekend" }).click();
    await expect.poll(async () => (await device.invoke<unknown[]>("list_saved_pages", { readingListId: list })).length).toBe(0);
    expect(device.errors).toEqual([]);
  });
});
