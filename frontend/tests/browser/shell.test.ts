import type { Browser, Page } from "playwright-core";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { openApp, signedIn } from "./support/app";
import { launchChromium } from "./support/browser";
import { NARROW, POLL_MS, ROAD_TIMEOUT, realRoad } from "./support/realRoad";
import { serveDist, type DistServer } from "./support/server";

let server: DistServer;
let browser: Browser;

beforeAll(async () => {
  [server, browser] = await Promise.all([serveDist(), launchChromium()]);
});
afterAll(async () => {
  await browser?.close();
  await server?.close();
});

const WITH_EMAIL = `${signedIn()} mock.respond("feature_flags", ["email"]);`;
// The rail's module menu; module screens have buttons with the same names (a "Todo" filter, "Search notes").
const moduleMenu = (page: Page) => page.getByRole("navigation", { name: "Navigation" }).locator('button[aria-haspopup="menu"]').first();
const LABELS = ["Agenda", "Todo", "Reading", "Calendar", "Projects", "Notes", "Email", "History"];

describe("application shell, wide", () => {
  it("reaches all eight modules through the menu with the email flag", async () => {
    const app = await openApp(browser, server.origin, "/", WITH_EMAIL);
    const { page } = app;
    await page.getByRole("region", { name: "Todo pane (active)" }).waitFor();
    for (const label of LABELS) {
      await moduleMenu(page).click();
      await page.getByRole("menuitem", { name: label }).click();
      await page.getByRole("region", { name: `${label} pane (active)` }).waitFor();
    }
    expect(await page.evaluate(() => localStorage.getItem("qiro_active_module"))).toBe("history");
    expect(app.errors).toEqual([]);
    await app.close();
  });

  it("sends /email to /todo without the flag", async () => {
    const app = await openApp(browser, server.origin, "/#/email", signedIn());
    await app.page.waitForFunction(() => location.hash === "#/todo");
    await app.page.getByRole("region", { name: "Todo pane (active)" }).waitFor();
    await app.close();
  });

  it("opens the module named on the command line at the start", async () => {
    const app = await openApp(browser, server.origin, "/", `${signedIn()} mock.respond("cli_module", "notes");`);
    await app.page.waitForFunction(() => location.hash === "#/notes");
    await app.close();
  });

  it("keeps a split across a reload, closes the active pane and drags the separator", async () => {
    const app = await openApp(browser, server.origin, "/#/notes", signedIn());
    const { page } = app;
    await page.getByRole("region", { name: "Notes pane (active)" }).waitFor();
    await moduleMenu(page).click();
    await page.getByRole("menuitem", { name: "Split view" }).click();
    await page.getByRole("region", { name: "Notes pane (active)" }).waitFor();
    await page.getByRole("region", { name: "Notes pane", exact: true }).waitFor();
    // choosing a module changes only the active pane
    await moduleMenu(page).click();
    await page.getByRole("menuitem", { name: "Agenda" }).click();
    await page.getByRole("region", { name: "Agenda pane (active)" }).waitFor();
    await page.reload();
    await page.getByRole("region", { name: "Agenda pane (active)" }).waitFor();
    await page.getByRole("region", { name: "Notes pane", exact: true }).waitFor();

    const separator = page.getByRole("separator");
    const row = await separator.evaluate((el) => el.parentElement!.getBoundingClientRect().toJSON());
    const handle = (await separator.boundingBox())!;
    await page.mouse.move(handle.x + handle.width / 2, handle.y + 50);
    await page.mouse.down();
    await page.mouse.move(row.x + row.width * 0.3, handle.y + 50, { steps: 4 });
    await page.mouse.up();
    await expect
      .poll(async () => JSON.parse((await page.evaluate(() => localStorage.getItem("qiro_workspace")))!).ratio)
      .toBeCloseTo(0.3, 1);

    await page.getByRole("button", { name: "Close Agenda pane" }).click();
    await page.getByRole("region", { name: "Notes pane (active)" }).waitFor();
    await page.waitForFunction(() => location.hash === "#/notes");
    expect(await page.getByRole("separator").count()).toBe(0);
    await app.close();
  });

  it("follows sync-status events on the sync line", async () => {
    const app = await openApp(browser, server.origin, "/#/todo", signedIn());
    const { page } = app;
    const line = page.getByTestId("sync-line");
    await line.getByText("Idle").waitFor();
    await app.mock(`mock.emit("sync-status", { status: "syncing", warning: null });`);
    await line.getByText("Syncing").waitFor();
    await app.mock(`mock.emit("sync-status", { status: "idle", warning: "3 changes could not be applied" });`);
    await line.getByText("Warning").waitFor();
    expect(await line.getByText("Warning").getAttribute("title")).toBe("3 changes could not be applied");
    expect(await line.textContent()).toContain("v1.0.10");
    await app.close();
  });

  it("offers a found update in the footer", async () => {
    const app = await openApp(browser, server.origin, "/#/todo", `${signedIn()} mock.respond("check_update", "1.0.11");`);
    await app.page.getByRole("button", { name: "Update to v1.0.11 — restart" }).click();
    await expect.poll(async () => (await app.callsOf("install_update")).length).toBe(1);
    await app.close();
  });
});

describe("application shell, narrow", () => {
  it("shows the drawer and the tab bar at 700 px", async () => {
    const app = await openApp(browser, server.origin, "/#/todo", WITH_EMAIL, { width: 700, height: 800 });
    const { page } = app;
    const tabs = page.getByRole("navigation", { name: "Apps" });
    await tabs.waitFor();
    await tabs.getByText("More").waitFor();
    expect(await tabs.locator("a").allTextContents()).toEqual(["Agenda", "Todo", "Reading", "Calendar"]);
    await page.getByRole("button", { name: "Open menu" }).click();
    await page.getByTestId("drawer-backdrop").waitFor();
    await page.getByTestId("drawer-backdrop").click({ position: { x: 650, y: 400 } });
    await expect.poll(() => page.getByTestId("drawer-backdrop").count()).toBe(0);
    await tabs.getByText("More").click();
    const sheet = page.getByRole("dialog", { name: "More" });
    await sheet.getByRole("button", { name: "Email" }).click();
    await page.waitForFunction(() => location.hash === "#/email");
    await page.getByRole("region", { name: "Email pane (active)" }).waitFor();
    await app.close();
  });

  it("opens the drawer as an opaque panel listing the modules; choosing one navigates and closes it", async () => {
    const app = await openApp(browser, server.origin, "/#/todo", WITH_EMAIL, { width: 700, height: 800 });
    const { page } = app;
    await page.getByRole("button", { name: "Open menu" }).click();
    await page.getByTestId("drawer-backdrop").waitFor();
    const drawer = page.getByRole("navigation", { name: "Navigation" });
    await expect.poll(() => drawer.evaluate((n) => n.getBoundingClientRect().left)).toBe(0);
    // opaque: the panel's own colour has no transparency
    const alpha = await drawer.evaluate((n) => {
      const probe = document.createElement("canvas").getContext("2d")!;
      probe.fillStyle = getComputedStyle(n).backgroundColor;
      probe.fillRect(0, 0, 1, 1);
      return probe.getImageData(0, 0, 1, 1).data[3];
    });
    expect(alpha).toBe(255);
    expect(await drawer.locator("a").allTextContents()).toEqual(LABELS);
    if (process.env.QIRO_SHOTS) await page.screenshot({ path: `${process.env.QIRO_SHOTS}/drawer-700.png` });

    await drawer.getByRole("link", { name: "Notes" }).click();
    await page.waitForFunction(() => location.hash === "#/notes");
    await page.getByRole("region", { name: "Notes pane (active)" }).waitFor();
    await expect.poll(() => page.getByTestId("drawer-backdrop").count()).toBe(0);
    await expect.poll(() => drawer.evaluate((n) => n.getBoundingClientRect().right)).toBeLessThanOrEqual(0);
    expect(app.errors).toEqual([]);
    await app.close();
  });
});

describe("application shell on the real road", { timeout: ROAD_TIMEOUT }, () => {
  const road = realRoad({ flags: ["email"] });

  it("opens every module of a new account through the menu, without an error screen", async () => {
    const device = await road.device();
    await device.signUp();
    const page = await device.open("/");
    await page.getByRole("region", { name: "Todo pane (active)" }).waitFor();
    for (const label of LABELS) {
      await moduleMenu(page).click();
      await page.getByRole("menuitem", { name: label }).click();
      await page.getByRole("region", { name: `${label} pane (active)` }).waitFor();
      expect(await page.getByText("Something went wrong").count()).toBe(0);
    }
    expect(await page.evaluate(() => localStorage.getItem("qiro_active_module"))).toBe("history");
    expect(device.errors, device.errors.join("\n")).toEqual([]);
  });

  it("shows the sync loop's status on the sync line", async () => {
    const device = await road.device();
    await device.signUp();
    const page = await device.open("/#/todo");
    const line = page.getByTestId("sync-line");
    await line.getByText("Idle").waitFor();
    // every pull is refused from now on: the next pass of the loop reports it
    await road.server.control("/_dev/status", { route: "POST /api/sync/pull", status: 500, count: 1000 });
    await line.getByText(/Error|Warning|Offline/).waitFor({ timeout: POLL_MS });
    await fetch(`${road.server.url}/_dev/status`, { method: "DELETE" });
    await line.getByText("Idle").waitFor({ timeout: POLL_MS });
  });

  it("shows the drawer and the tab bar at 700 px", async () => {
    const device = await road.device();
    await device.signUp();
    const page = await device.open("/#/todo", NARROW);
    const tabs = page.getByRole("navigation", { name: "Apps" });
    await tabs.waitFor();
    expect(await tabs.locator("a").allTextContents()).toEqual(["Agenda", "Todo", "Reading", "Calendar"]);
    await tabs.getByText("More").click();
    await page.getByRole("dialog", { name: "More" }).getByRole("button", { name: "Email" }).click();
    await page.getByRole("region", { name: "Email pane (active)" }).waitFor();
  });
});
