// The web edition in chromium, served by the stand-in server beside its API:
// the browser engine holds the data, the page talks to the server itself.
// Needs the engine built into the interface (make web-engine before the
// interface's build); without it these journeys fail, and only
// QIRO_WEB_ENGINE=0 leaves them out.
import { execFile } from "node:child_process";
import { mkdtempSync, readFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { promisify } from "node:util";
import type { Browser, BrowserContext, Page } from "playwright-core";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { CHROMIUM_FLAGS, launchChromium } from "./support/browser";
import { engineLeftOut, frontendDir, newEmail, NARROW, requireEngine, ROAD_TIMEOUT, startDevice, startStandIn, WIDE, type StandInServer } from "./support/road";

const shotsDir = process.env.QIRO_WEB_SHOTS;
// a registration derives its key in the engine, which a loaded machine stretches
const SLOW = { timeout: ROAD_TIMEOUT };
const PASSWORD = "secret-pass-1";

const todoPane = (page: Page) => page.getByRole("region", { name: "Todo pane (active)" });
const sidebar = (page: Page) => page.locator('[data-tour="todo-sidebar"]');

async function register(page: Page, email: string) {
  await page.getByPlaceholder("Email").fill(email);
  await page.getByPlaceholder("Password (min 8 chars)").fill(PASSWORD);
  await page.getByRole("button", { name: "Register" }).click();
  // the guided tour that a registration starts is not what these journeys are about;
  // it covers the todo pane until skipped, however long the registration took
  await page.getByRole("button", { name: "Skip tour" }).click(SLOW);
  await todoPane(page).waitFor(SLOW);
}

async function logIn(page: Page, email: string) {
  await page.getByPlaceholder("Email").fill(email);
  await page.getByPlaceholder("Password (min 8 chars)").fill(PASSWORD);
  await page.getByRole("button", { name: "Log in" }).click();
  await todoPane(page).waitFor(SLOW);
}

async function openSettings(page: Page) {
  if ((page.viewportSize()?.width ?? WIDE.width) < 768) await page.getByRole("button", { name: "Open menu" }).click();
  await page.getByRole("button", { name: "Settings" }).click();
  return page.getByRole("dialog");
}

/** The files of the engine's IndexedDB file system. */
const storedFiles = (page: Page) =>
  page.evaluate(
    () =>
      new Promise<string[]>((resolve, reject) => {
        const opening = indexedDB.open("/calyra");
        opening.onerror = () => reject(opening.error);
        opening.onsuccess = () => {
          const db = opening.result;
          if (!db.objectStoreNames.contains("FILE_DATA")) return resolve([]);
          const keys = db.transaction("FILE_DATA").objectStore("FILE_DATA").getAllKeys();
          keys.onsuccess = () => resolve(keys.result.map(String));
          keys.onerror = () => reject(keys.error);
        };
      }),
  );

/** The requests the server has received, as "METHOD /path". */
async function requests(server: StandInServer): Promise<string[]> {
  const answer = (await (await fetch(`${server.url}/_dev/requests`)).json()) as { requests: { method: string; path: string }[] };
  return answer.requests.map((r) => `${r.method} ${r.path}`);
}

const pushes = async (server: StandInServer) => (await requests(server)).filter((r) => r === "POST /api/sync/push").length;

describe.skipIf(engineLeftOut)("the web edition", { timeout: ROAD_TIMEOUT * 4 }, () => {
  beforeAll(requireEngine);
  let server: StandInServer;
  let browser: Browser;
  const contexts: BrowserContext[] = [];
  const errors: string[] = [];

  beforeAll(async () => {
    [server, browser] = await Promise.all([startStandIn({ web: true }), launchChromium()]);
  });
  afterAll(async () => {
    await Promise.all(contexts.map((c) => c.close()));
    await browser?.close();
    await server?.stop();
  });

  async function newPage(viewport = WIDE, context?: BrowserContext): Promise<Page> {
    if (!context) {
      context = await browser.newContext({ viewport, locale: "en-US" });
      contexts.push(context);
    }
    const page = await context.newPage();
    page.on("pageerror", (e) => errors.push(e.message));
    return page;
  }

  it("keeps a list and its tasks over a reload and a new sign-in, and deletion removes the database", async () => {
    const page = await newPage();
    await page.goto(`${server.url}/#/login`);
    if (shotsDir) await page.screenshot({ path: join(shotsDir, "web-sign-in-1280.png") });
    const email = newEmail("web");
    await register(page, email);
    const userId = await page.evaluate(() => {
      const token = JSON.parse(localStorage.getItem("qiro_auth")!).accessToken as string;
      return JSON.parse(atob(token.split(".")[1].replace(/-/g, "+").replace(/_/g, "/"))).sub as string;
    });

    const field = sidebar(page).getByRole("textbox", { name: "Name of the new list" });
    await field.fill("Groceries");
    await field.press("Enter");
    await sidebar(page).getByText("Groceries", { exact: true }).click();
    const composer = page.getByPlaceholder("Add a task and press Enter…");
    for (const title of ["Milk", "Bread", "Eggs"]) {
      await composer.fill(title);
      await composer.press("Enter");
      await todoPane(page).getByText(title, { exact: true }).waitFor();
    }
    // the changes reach the server, and the file IndexedDB, before the page goes
    await expect.poll(() => pushes(server), SLOW).toBeGreaterThan(0);
    await expect.poll(() => storedFiles(page)).toContain(`/calyra/calyra_${userId}.db`);
    if (shotsDir) await page.screenshot({ path: join(shotsDir, "web-todo-1280.png") });

    await page.reload();
    await sidebar(page).getByText("Groceries", { exact: true }).click(SLOW);
    for (const title of ["Milk", "Bread", "Eggs"]) await todoPane(page).getByText(title, { exact: true }).waitFor();

    const settings = await openSettings(page);
    await settings.getByRole("button", { name: "Sign out" }).click();
    await page.getByPlaceholder("Email").waitFor(SLOW);
    expect(await page.evaluate(() => localStorage.getItem("qiro_auth"))).toBeNull();
    await logIn(page, email);
    await sidebar(page).getByText("Groceries", { exact: true }).click();
    for (const title of ["Milk", "Bread", "Eggs"]) await todoPane(page).getByText(title, { exact: true }).waitFor();

    const again = await openSettings(page);
    await again.getByRole("button", { name: "Delete account…" }).click();
    const del = page.getByRole("alertdialog", { name: "Delete this account" });
    await del.getByLabel(`Type ${email} to confirm`).fill(email);
    await del.getByLabel("Your password").fill(PASSWORD);
    await del.getByRole("button", { name: "Delete forever" }).click();
    await page.getByPlaceholder("Email").waitFor(SLOW);
    await expect.poll(() => storedFiles(page)).not.toContain(`/calyra/calyra_${userId}.db`);
    expect(errors, errors.join("\n")).toEqual([]);
  });

  it("crosses changes both ways with a desktop device of the same account", async () => {
    const device = await startDevice(browser, server);
    try {
      await device.signUp(newEmail("both"), PASSWORD);
      const listId = (await device.invoke<{ id: number; name: string }[]>("list_lists")).find((l) => l.name === "Tasks")!.id;
      await device.invoke("add_task", { listId, title: "From the desktop", sectionId: null, dueDate: null });
      await device.invoke("sync_now");
      const page = await newPage();
      await page.goto(`${server.url}/#/login`);
      await logIn(page, device.email);
      await todoPane(page).getByText("From the desktop", { exact: true }).waitFor(SLOW);
      const composer = page.getByPlaceholder("Add a task and press Enter…");
      await composer.fill("From the web");
      await composer.press("Enter");
      const titles = async () => {
        await device.invoke("sync_now");
        return (await device.invoke<{ title: string }[]>("list_tasks", { listId })).map((t) => t.title);
      };
      await expect.poll(titles, SLOW).toContain("From the web");
      expect(errors, errors.join("\n")).toEqual([]);
    } finally {
      await device.stop();
    }
  });

  it("lets a second tab of the same account wait until the first one closes", async () => {
    const first = await newPage();
    await first.goto(`${server.url}/#/login`);
    await register(first, newEmail("tabs"));
    const second = await newPage(WIDE, first.context());
    await second.goto(`${server.url}/#/todo`);
    await second.getByText("Qirō is open in another tab. This tab goes on as soon as that one is closed.").waitFor(SLOW);
    if (shotsDir) await second.screenshot({ path: join(shotsDir, "web-second-tab-1280.png") });
    await first.close();
    await todoPane(second).waitFor(SLOW);
    await second.getByText("Qirō is open in another tab.", { exact: false }).waitFor({ state: "detached" });
    expect(errors, errors.join("\n")).toEqual([]);
  });

  it("refreshes expiring tokens unseen, and shows the server's refusals in the sync line", async () => {
    const page = await newPage();
    await page.goto(`${server.url}/#/login`);
    const email = newEmail("texts");
    await register(page, email);
    const line = page.getByTestId("sync-line");
    const composer = page.getByPlaceholder("Add a task and press Enter…");
    let n = 0;
    const change = async () => {
      await composer.fill(`Task ${++n}`);
      await composer.press("Enter");
    };
    const detail = () => line.locator("[title]").getAttribute("title");

    await server.control("/_dev/access-tokens", { expire_after_requests: 2 });
    for (let i = 0; i < 3; i++) await change();
    await expect.poll(async () => (await requests(server)).filter((r) => r === "POST /api/auth/refresh").length, SLOW).toBeGreaterThan(0);
    await line.getByText("Idle").waitFor(SLOW);
    await server.control("/_dev/access-tokens", { expire_after_requests: null });

    await server.control("/_dev/verified", { email, verified: false });
    await change();
    await line.getByText("Verify your email").waitFor(SLOW);
    expect(await detail()).toBe("Verify your email address to start syncing — check your inbox for the link.");
    await server.control("/_dev/verified", { email, verified: true });

    await server.control("/_dev/quota", { quota_bytes: 1 });
    await change();
    await line.getByText("Storage full").waitFor(SLOW);
    expect(await detail()).toMatch(/^Server storage is full \(.+ of 1 B\) — delete pages, attachments or mail to keep syncing\./);
    await server.control("/_dev/quota", { quota_bytes: null });
    await change();
    await line.getByText("Idle").waitFor(SLOW);

    await server.control("/_dev/status", { route: "POST /api/sync/pull", status: 401 });
    await server.control("/_dev/status", { route: "POST /api/auth/refresh", status: 401 });
    await change();
    await page.getByPlaceholder("Email").waitFor(SLOW);
    expect(await page.evaluate(() => localStorage.getItem("qiro_auth"))).toBeNull();
    await fetch(`${server.url}/_dev/status`, { method: "DELETE" });
    expect(errors, errors.join("\n")).toEqual([]);
  });

  it("exports the account and imports the file again", async () => {
    const page = await newPage();
    await page.goto(`${server.url}/#/login`);
    await register(page, newEmail("export"));
    const settings = await openSettings(page);
    const [download] = await Promise.all([page.waitForEvent("download", SLOW), settings.getByRole("button", { name: "Export" }).click()]);
    const file = await download.path();
    const [chooser] = await Promise.all([page.waitForEvent("filechooser", SLOW), settings.getByRole("button", { name: "Import…" }).click()]);
    await chooser.setFiles(file);
    await settings.getByRole("status").getByText(/^Imported /).waitFor(SLOW);
    expect(errors, errors.join("\n")).toEqual([]);
  });

  it("copies every change to IndexedDB without a warning, and keeps an offline edit over a tab closed at once", async () => {
    // tall enough that all 51 tasks are on screen
    const tall = { width: WIDE.width, height: 2600 };
    const context = await browser.newContext({ viewport: tall, locale: "en-US" });
    contexts.push(context);
    const page = await newPage(tall, context);
    const warnings: string[] = [];
    context.on("console", (message) => {
      if (/IndexedDB/.test(message.text())) warnings.push(message.text());
    });
    await page.goto(`${server.url}/#/login`);
    await register(page, newEmail("copies"));
    const composer = page.getByPlaceholder("Add a task and press Enter…");
    for (let i = 1; i <= 50; i++) {
      await composer.fill(`Task ${i}`);
      await composer.press("Enter");
      await todoPane(page).getByText(`Task ${i}`, { exact: true }).waitFor();
    }
    await context.setOffline(true);
    await composer.fill("Written before the tab closed");
    await composer.press("Enter");
    await todoPane(page).getByText("Written before the tab closed", { exact: true }).waitFor();
    await page.close();
    // the server never saw it: only the copy in IndexedDB can bring it back
    await context.setOffline(false);
    const again = await newPage(tall, context);
    await again.goto(`${server.url}/#/todo`);
    await todoPane(again).getByText("Written before the tab closed", { exact: true }).waitFor(SLOW);
    await todoPane(again).getByText("Task 50", { exact: true }).waitFor();
    expect(warnings).toEqual([]);
    expect(errors, errors.join("\n")).toEqual([]);
  });

  it("shows the offline text while the network is gone, then idles again", async () => {
    const page = await newPage(NARROW);
    await page.goto(`${server.url}/#/login`);
    if (shotsDir) await page.screenshot({ path: join(shotsDir, "web-sign-in-700.png") });
    await register(page, newEmail("offline"));
    await page.context().setOffline(true);
    const composer = page.getByPlaceholder("Add a task and press Enter…");
    await composer.fill("Written offline");
    await composer.press("Enter");
    await todoPane(page).getByText("Written offline", { exact: true }).waitFor();
    if (shotsDir) await page.screenshot({ path: join(shotsDir, "web-todo-700.png") });
    await page.getByRole("button", { name: "Open menu" }).click();
    const line = page.getByTestId("sync-line");
    await line.getByText("Offline").waitFor(SLOW);
    await page.context().setOffline(false);
    await line.getByText("Idle").waitFor(SLOW);
    expect(errors, errors.join("\n")).toEqual([]);
  });
});

// The product's own origins check every answer's signature. A second build of
// the interface names the HTTPS stand-in's origin as one of them, with the
// key the stand-in signs with.
describe.skipIf(engineLeftOut)("the web edition on a signing server", { timeout: ROAD_TIMEOUT * 4 }, () => {
  beforeAll(requireEngine);
  let server: StandInServer;
  let browser: Browser;
  let origin: string;
  const webDir = mkdtempSync(join(tmpdir(), "qiro-web-signed-"));

  beforeAll(async () => {
    server = await startStandIn({ web: webDir, https: true });
    const config = JSON.parse(readFileSync(join(server.folder, "client.json"), "utf8")) as {
      base_url: string;
      pinned_host: string;
      signing_pubkey_b64: string;
    };
    origin = config.base_url;
    await promisify(execFile)("npx", ["vite", "build", "--outDir", webDir, "--emptyOutDir", "--logLevel", "error"], {
      cwd: frontendDir,
      env: { ...process.env, VITE_QIRO_WEB_ORIGINS: origin, VITE_QIRO_API_SIGNING_KEY: config.signing_pubkey_b64 },
    });
    // the stand-in's certificate comes from a root of its own
    browser = await launchChromium([...CHROMIUM_FLAGS, `--host-resolver-rules=MAP ${config.pinned_host} 127.0.0.1`, "--ignore-certificate-errors"]);
    // a second build of the interface takes its time on a busy machine
  }, 300_000);
  afterAll(async () => {
    await browser?.close();
    await server?.stop();
    rmSync(webDir, { recursive: true, force: true });
  });

  it("checks the signatures: signed answers pass, a bad one blocks the sync with its text", async () => {
    const context = await browser.newContext({ viewport: WIDE, locale: "en-US", ignoreHTTPSErrors: true });
    const errors: string[] = [];
    const warnings: string[] = [];
    const page = await context.newPage();
    page.on("pageerror", (e) => errors.push(e.message));
    page.on("console", (m) => void (m.type() === "warning" && warnings.push(m.text())));
    const nonces: (string | null)[] = [];
    page.on("request", (r) => void (r.url().includes("/api/") && nonces.push(r.headers()["x-qiro-nonce"] ?? null)));
    await page.goto(`${origin}/#/login`);
    await register(page, newEmail("signed"));
    expect(nonces.length).toBeGreaterThan(0);
    expect(nonces.every((n) => n !== null && /^[A-Za-z0-9_-]{22}$/.test(n))).toBe(true);
    expect(warnings.filter((w) => w.includes("WebCrypto Ed25519"))).toEqual([]);

    // the stand-in's name resolves only inside this browser, so its switches are set from the page
    const signature = (mode: string) =>
      page.evaluate(async (body) => {
        await fetch("/_dev/signature", { method: "POST", headers: { "content-type": "application/json" }, body });
      }, JSON.stringify({ mode }));
    const line = page.getByTestId("sync-line");
    const composer = page.getByPlaceholder("Add a task and press Enter…");
    await signature("bad");
    await composer.fill("Blocked");
    await composer.press("Enter");
    await line.getByText("Security check failed").waitFor(SLOW);
    expect(await line.locator("[title]").getAttribute("title")).toBe(
      "Sync blocked: the server's identity could not be verified. This can indicate network interception — check your network.",
    );
    await signature("good");
    await composer.fill("Let through");
    await composer.press("Enter");
    await line.getByText("Idle").waitFor(SLOW);
    expect(errors, errors.join("\n")).toEqual([]);
    await context.close();
  });
});
